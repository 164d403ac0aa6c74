// The windows made from their templates: every control present, where the
// template puts it, reachable (not covered by a group box), in tab order, and
// a font in which the report's columns line up.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>

#include "harness.h"
#include "ui/about_dlg.h"
#include "ui/resources.h"
#include "ui/select_section_dlg.h"

namespace {

QString ShownText(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    return {};
}

void CheckTemplate(ui::TemplateDialog& dlg) {
    const ui::DialogTemplate& t = dlg.dialogTemplate();
    const ui::DialogUnits& u = dlg.units();
    EXPECT_EQ(dlg.client()->size(), QSize(u.toX(t.cx), u.toY(t.cy)));
    const auto children = dlg.client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    std::vector<QWidget*> focusable;
    for (const ui::ControlTemplate& c : t.controls) {
        SCOPED_TRACE(std::string("control ") + std::to_string(c.id) + " " + c.text);
        // The control of this template entry: by id, or by its text for labels.
        QWidget* w = nullptr;
        if (c.id != ui::kNoId) {
            w = dlg.GetDlgItem(c.id);
        } else {
            for (QWidget* child : children)
                if (child->property("controlId").toInt() == ui::kNoId &&
                    ShownText(child) == QString::fromUtf8(c.text))
                    w = child;
        }
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget(), dlg.client());
        if (c.kind != ui::ControlKind::Icon && c.kind != ui::ControlKind::Edit &&
            c.kind != ui::ControlKind::DateTimePicker && c.kind != ui::ControlKind::DropDownList &&
            *c.text) {
            EXPECT_EQ(ShownText(w), QString::fromUtf8(c.text));
        }
        EXPECT_EQ(w->x(), u.toX(c.x));
        EXPECT_EQ(w->y(), u.toY(c.y));
        EXPECT_EQ(w->width(), u.toX(c.cx));
        if (c.kind != ui::ControlKind::DropDownList) {
            EXPECT_EQ(w->height(), u.toY(c.cy));
        }
        if (c.kind != ui::ControlKind::GroupBox) {
            // What the user clicks at the control's centre is the control.
            QWidget* hit = dlg.client()->childAt(w->geometry().center());
            while (hit && hit->parentWidget() != dlg.client()) hit = hit->parentWidget();
            EXPECT_EQ(hit, w);
        }
        if (c.style & ui::kTabStop) focusable.push_back(w);
    }
    // Tab moves through the tab stops in template order.
    if (focusable.size() > 1) {
        focusable.front()->setFocus();
        for (size_t i = 1; i < focusable.size(); ++i) {
            // The next widget in the focus chain that is another control.
            auto control = [&](QWidget* x) {
                while (x && x->parentWidget() != dlg.client()) x = x->parentWidget();
                return x;
            };
            QWidget* next = focusable[i - 1]->nextInFocusChain();
            while (next && (!(next->focusPolicy() & Qt::TabFocus) ||
                            control(next) == focusable[i - 1] || !control(next)))
                next = next->nextInFocusChain();
            EXPECT_EQ(control(next), focusable[i]) << "after tab stop " << i - 1;
        }
    }
}

TEST(TemplateBuilder, AnalysisWindowHasEveryControlWhereTheTemplatePutsIt) {
    testsupport::WindowOnFixture w;
    ui::CAnalysisDlg& dlg = w.open();
    CheckTemplate(dlg);
    // The menu sits above the controls.
    EXPECT_EQ(dlg.client()->y(), dlg.menuBar()->height());
}

TEST(TemplateBuilder, AboutBoxHasEveryControlWhereTheTemplatePutsIt) {
    ui::CAboutDlg about;
    about.show();
    CheckTemplate(about);
}

TEST(TemplateBuilder, ChooserHasEveryControlWhereTheTemplatePutsIt) {
    testsupport::WindowOnFixture w;
    sqliteplus::StatementPtr db = w.connection.createStatement();
    ui::CSelectSectionDlg chooser(db);
    chooser.show();
    CheckTemplate(chooser);
    // The tree is the chooser's own kind of tree.
    EXPECT_NE(chooser.item<ui::CMyFolderTreeCtrl>(ui::IDC_FOLDER_TREE), nullptr);
}

TEST(TemplateBuilder, ReportFontHasFullWidthCharactersOfTwoColumns) {
    testsupport::WindowOnFixture w;
    ui::CAnalysisDlg& dlg = w.open();
    const QFont font = dlg.GetDlgItem(ui::IDC_REPORT)->font();
    EXPECT_TRUE(font.family() == "IPAGothic" || font.family() == "Noto Sans Mono CJK JP")
        << font.family().toStdString();
    const QFontMetrics m(font);
    const int column = m.horizontalAdvance(QLatin1Char('0'));
    for (const char* half : {" ", "1", "L", "(", "[", ":", "/", "%"})
        EXPECT_EQ(m.horizontalAdvance(QString::fromUtf8(half)), column) << half;
    for (const char* full : {"学", "ル", "＋", "－", "４", "（", "　"})
        EXPECT_EQ(m.horizontalAdvance(QString::fromUtf8(full)), 2 * column) << full;
}

}  // namespace
