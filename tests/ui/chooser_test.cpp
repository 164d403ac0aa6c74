// The question-set chooser, on its own and through the "選択" button of the
// analysis window: the window opens on the current choice, OK takes the
// selected element (a set, a folder, the root, or none) and the path box
// shows its path, Cancel and Escape change nothing, and the chosen set is
// the one the report covers.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "harness.h"
#include "support/fixtures.h"
#include "ui/resources.h"
#include "ui/select_section_dlg.h"

namespace {

using namespace testsupport;
using ui::CSelectSectionDlg;

// The item reached from the root item through the children of these texts.
QTreeWidgetItem* ItemAt(QTreeWidget* tree, const std::vector<const char*>& texts) {
    QTreeWidgetItem* item = tree->topLevelItem(0);
    for (const char* text : texts) {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; item && i < item->childCount() && !next; ++i)
            if (item->child(i)->text(0) == QString::fromUtf8(text)) next = item->child(i);
        item = next;
    }
    return item;
}

// Clicks an item as the user does: opening its folders first.
void ClickItem(QTreeWidget* tree, QTreeWidgetItem* item) {
    ASSERT_NE(item, nullptr);
    for (QTreeWidgetItem* up = item->parent(); up; up = up->parent()) up->setExpanded(true);
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// Presses the window's "選択" button and runs `act` on the chooser once it
// is open; answers whether the chooser was seen.  The chooser is closed
// afterwards in case `act` left it open.
bool WithChooser(ui::CAnalysisDlg& dlg, const std::function<void(CSelectSectionDlg&)>& act) {
    bool seen = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* chooser = qobject_cast<CSelectSectionDlg*>(QApplication::activeModalWidget());
        if (!chooser) return;
        poll.stop();
        seen = true;
        act(*chooser);
        if (chooser->isVisible()) chooser->reject();
    });
    poll.start();
    QTest::mouseClick(dlg.GetDlgItem(ui::IDC_SELECT_SECTION), Qt::LeftButton);
    return seen;
}

std::string PathBox(ui::CAnalysisDlg& dlg) {
    return dlg.item<QLineEdit>(ui::IDC_SECTION_PATH)->text().toStdString();
}

TEST(Chooser, OpensOnTheCurrentChoiceWithItsFoldersOpenAndTheFocusOnOk) {
    sqliteplus::SqliteConnection connection;
    OpenFixture(connection, "basic");
    const struct {
        int32_t current;
        int32_t selected;
        bool levelOpen;
    } cases[] = {
        {107, 107, true}, {104, 104, false}, {0, 0, false}, {-1, -1, false}, {999, -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        sqliteplus::StatementPtr db = connection.createStatement();
        CSelectSectionDlg chooser(db);
        chooser.m_message = "解析する問題集を選択してください";
        chooser.m_sectionId = c.current;
        chooser.show();
        EXPECT_EQ(chooser.windowTitle().toStdString(), "問題集の選択");
        EXPECT_EQ(chooser.item<QLabel>(ui::IDC_SELECT_MESSAGE)->text().toStdString(),
                  "解析する問題集を選択してください");
        ASSERT_EQ(chooser.m_tree, chooser.GetDlgItem(ui::IDC_FOLDER_TREE));
        EXPECT_EQ(chooser.m_tree->GetSelectedElementId(), c.selected);
        EXPECT_TRUE(chooser.m_tree->topLevelItem(0)->isExpanded());
        EXPECT_EQ(ItemAt(chooser.m_tree, {"Level 1"})->isExpanded(), c.levelOpen);
        EXPECT_EQ(ItemAt(chooser.m_tree, {"Level 1", "Unit 1"})->isExpanded(), c.levelOpen);
        EXPECT_FALSE(ItemAt(chooser.m_tree, {"SmartLearning"})->isExpanded());
        EXPECT_EQ(chooser.focusWidget(), chooser.GetDlgItem(ui::IDOK));
        EXPECT_EQ(chooser.m_sectionId, c.current);  // only OK changes it
    }
}

// How the chooser is closed: its buttons, Escape, the close box, Enter
// while the tree has the focus (the default button, OK), or a double-click
// on the item (on a set: OK; on a folder the chooser stays open, and is
// then cancelled).
enum class Closing { Ok, Cancel, Escape, CloseBox, EnterInTree, DoubleClick };

TEST(Chooser, OkTakesTheSelectedElementAndItsPathCancelChangesNothing) {
    using enum Closing;
    const struct {
        const char* name;
        const char* lastSection;         // the window's choice when it opens
        std::vector<const char*> click;  // the item clicked; none: nothing
        Closing close;
        int32_t id;
        const char* path;
    } cases[] = {
        {"set in sub-folders",
         "問題集/例題セットA",
         {"Level 1", "Unit 1", "Words 1"},
         Ok,
         107,
         "Level 1/Unit 1/Words 1"},
        {"folder", "問題集/例題セットA", {"Level 1", "Unit 1"}, Ok, 106, "Level 1/Unit 1"},
        {"root", "問題集/例題セットA", {}, Ok, 0, ""},
        {"unchanged",
         "問題集/例題セットA",
         {"SmartLearning", "1"},
         Cancel,
         103,
         "問題集/例題セットA"},
        {"escape", "問題集/例題セットA", {"SmartLearning", "1"}, Escape, 103, "問題集/例題セットA"},
        {"close box",
         "問題集/例題セットA",
         {"SmartLearning", "1"},
         CloseBox,
         103,
         "問題集/例題セットA"},
        {"nothing selected", "Level 1/None", {}, Ok, -1, ""},
        // A path that did not resolve stays in the box.
        {"unresolved unchanged",
         "Level 1/None",
         {"SmartLearning", "1"},
         Cancel,
         -1,
         "Level 1/None"},
        {"set at first level", "", {"SmartLearning", "1"}, Ok, 101, "SmartLearning/1"},
        {"enter in the tree",
         "",
         {"問題集", "例題セットB"},
         EnterInTree,
         104,
         "問題集/例題セットB"},
        {"double-click on a set",
         "問題集/例題セットA",
         {"Level 1", "Unit 1", "Words 1"},
         DoubleClick,
         107,
         "Level 1/Unit 1/Words 1"},
        {"double-click on a folder",
         "問題集/例題セットA",
         {"Level 1", "Unit 1"},
         DoubleClick,
         103,
         "問題集/例題セットA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowOnFixture w("basic", "suzuki", c.lastSection);
        ui::CAnalysisDlg& dlg = w.open();
        const int32_t before = dlg.m_sectionId;
        ASSERT_EQ(PathBox(dlg), c.lastSection);
        dlg.item<QRadioButton>(ui::IDC_SCOPE_ALL)->setChecked(true);
        std::string message;
        const bool seen = WithChooser(dlg, [&](CSelectSectionDlg& chooser) {
            message = chooser.item<QLabel>(ui::IDC_SELECT_MESSAGE)->text().toStdString();
            EXPECT_EQ(chooser.m_sectionId, before);
            EXPECT_EQ(chooser.m_tree->GetSelectedElementId(), before == 103 ? 103 : -1);
            if (c.click.empty() && c.id == 0)
                ClickItem(chooser.m_tree, chooser.m_tree->topLevelItem(0));
            else if (!c.click.empty())
                ClickItem(chooser.m_tree, ItemAt(chooser.m_tree, c.click));
            switch (c.close) {
                case Ok:
                    QTest::mouseClick(chooser.GetDlgItem(ui::IDOK), Qt::LeftButton);
                    break;
                case Cancel:
                    QTest::mouseClick(chooser.GetDlgItem(ui::IDCANCEL), Qt::LeftButton);
                    break;
                case Escape:
                    QTest::keyClick(&chooser, Qt::Key_Escape);
                    break;
                case CloseBox:
                    chooser.close();
                    break;
                case EnterInTree:
                    chooser.m_tree->setFocus();
                    QTest::keyClick(chooser.m_tree, Qt::Key_Return);
                    break;
                case DoubleClick: {
                    QTreeWidgetItem* item = ItemAt(chooser.m_tree, c.click);
                    QTest::mouseDClick(chooser.m_tree->viewport(), Qt::LeftButton, {},
                                       chooser.m_tree->visualItemRect(item).center());
                    if (c.id == before) {
                        EXPECT_TRUE(chooser.isVisible()) << "a folder is not a choice";
                        chooser.reject();
                    }
                    break;
                }
            }
            EXPECT_FALSE(chooser.isVisible());
        });
        ASSERT_TRUE(seen);
        EXPECT_EQ(message, "解析する問題集を選択してください");
        EXPECT_EQ(dlg.m_sectionId, c.id);
        EXPECT_EQ(dlg.m_sectionPath, c.path);
        EXPECT_EQ(PathBox(dlg), c.path);
        // The scope stays as the user set it.
        EXPECT_TRUE(dlg.item<QRadioButton>(ui::IDC_SCOPE_ALL)->isChecked());
    }
}

TEST(Chooser, OpensAgainOnTheLastChoice) {
    WindowOnFixture w("basic", "suzuki", "");
    ui::CAnalysisDlg& dlg = w.open();
    ASSERT_TRUE(WithChooser(dlg, [](CSelectSectionDlg& chooser) {
        EXPECT_EQ(chooser.m_tree->GetSelectedElementId(), -1);
        ClickItem(chooser.m_tree, ItemAt(chooser.m_tree, {"Level 1", "Unit 1", "Words 1"}));
        QTest::mouseClick(chooser.GetDlgItem(ui::IDOK), Qt::LeftButton);
    }));
    ASSERT_EQ(dlg.m_sectionId, 107);
    ASSERT_TRUE(WithChooser(dlg, [](CSelectSectionDlg& chooser) {
        // A fresh tree, the choice selected in its opened folders, the rest closed.
        EXPECT_EQ(chooser.m_tree->GetSelectedElementId(), 107);
        EXPECT_TRUE(ItemAt(chooser.m_tree, {"Level 1"})->isExpanded());
        EXPECT_TRUE(ItemAt(chooser.m_tree, {"Level 1", "Unit 1"})->isExpanded());
        EXPECT_FALSE(ItemAt(chooser.m_tree, {"問題集"})->isExpanded());
        // OK at once keeps the choice.
        QTest::mouseClick(chooser.GetDlgItem(ui::IDOK), Qt::LeftButton);
    }));
    EXPECT_EQ(dlg.m_sectionId, 107);
    EXPECT_EQ(PathBox(dlg), "Level 1/Unit 1/Words 1");
}

// The request of tests/data/reports/basic-06.json, its set chosen in the tree.
TEST(Chooser, ReportOnTheChosenSetIsTheGoldenReport) {
    WindowOnFixture w("basic", "", "問題集/例題セットA");
    ui::CAnalysisDlg& dlg = w.open();
    ASSERT_TRUE(WithChooser(dlg, [](CSelectSectionDlg& chooser) {
        ClickItem(chooser.m_tree, ItemAt(chooser.m_tree, {"Level 1", "Unit 1", "Words 1"}));
        QTest::mouseClick(chooser.GetDlgItem(ui::IDOK), Qt::LeftButton);
    }));
    ASSERT_EQ(PathBox(dlg), "Level 1/Unit 1/Words 1");
    const int user = dlg.m_userCombo->findData(2);
    ASSERT_GE(user, 0);
    dlg.m_userCombo->setCurrentIndex(user);
    ui::CAnalysisDlg::SetPickers(dlg.m_fromDate, dlg.m_fromTime, 1141916400);
    ui::CAnalysisDlg::SetPickers(dlg.m_toDate, dlg.m_toTime, 1142524800);
    dlg.item<QRadioButton>(ui::IDC_SCOPE_ONE)->setChecked(true);
    dlg.item<QCheckBox>(ui::IDC_INCLUDE_UNLEARNED)->setChecked(true);

    testing::internal::CaptureStdout();
    QTest::mouseClick(dlg.GetDlgItem(ui::IDC_ANALYZE), Qt::LeftButton);
    const std::string diagnostics = testing::internal::GetCapturedStdout();
    EXPECT_EQ(diagnostics.rfind("sid : 107\n期間 : 1141916400 to 1142524800\n", 0), 0u)
        << diagnostics;
    dlg.UpdateData(true);
    EXPECT_EQ(dlg.m_report, readFile(std::string(ORV_TEST_DATA) + "/reports/basic-06.txt"));
}

}  // namespace
