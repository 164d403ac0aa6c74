// Qt's own texts follow the desktop's language once the program has loaded
// Qt's catalogue at start-up: the Yes/No box of the clipboard export and the
// report box's context menu.
//
// Qt reads the desktop's language from the environment once, so ctest runs
// this program once per language: `--lang=VALUE` becomes LANG (LC_ALL,
// LC_MESSAGES and LANGUAGE cleared) before the QApplication exists.
#include "ui/translations.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <QApplication>
#include <QDateTimeEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "harness.h"
#include "ui/fonts.h"
#include "ui/resources.h"

namespace {

using namespace testsupport;

struct Language {
    const char* lang;
    bool catalogue;  // whether a Qt catalogue is installed for it
    const char* yes;
    const char* no;
    const char* selectAll;  // the report box's context menu
};

const Language kLanguages[] = {
    {"ja_JP.UTF-8", true, "はい(&Y)", "いいえ(&N)", "すべてを選択"},
    {"C", false, "&Yes", "&No", "Select All"},
};

bool g_installed = false;

const Language& Current() {
    const QByteArray lang = qgetenv("LANG");
    for (const Language& l : kLanguages)
        if (lang == l.lang) return l;
    throw std::runtime_error("no expectations for LANG=" + lang.toStdString());
}

TEST(QtTranslations, TheCopyBoxAndTheContextMenuSpeakTheDesktopsLanguage) {
    const Language& language = Current();
    EXPECT_EQ(g_installed, language.catalogue);

    PinnedEnvironment env(Local("2006-03-27 10:15:30"));
    WindowOnFixture w;
    ui::CAnalysisDlg& dlg = w.open();

    // The real box (no answerer): read its buttons and answer No.
    QString yes, no;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->buttons().size(), 2);
        yes = box->button(QMessageBox::Yes)->text();
        no = box->button(QMessageBox::No)->text();
        box->button(QMessageBox::No)->click();
    });
    dlg.item<QPushButton>(ui::IDC_COPY)->click();
    EXPECT_EQ(yes.toStdString(), language.yes);
    EXPECT_EQ(no.toStdString(), language.no);
    EXPECT_TRUE(dlg.m_copyHistory.empty());

    const std::unique_ptr<QMenu> menu(
        dlg.item<QPlainTextEdit>(ui::IDC_REPORT)->createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text().section(QLatin1Char('\t'), 0, 0);
    EXPECT_TRUE(texts.contains(QString::fromUtf8(language.selectAll)))
        << texts.join(u'|').toStdString();
}

// The date fields write a date as the report and the history box do, and
// the time fields hours and minutes, whatever the desktop's language (its
// own short date would be "3/27/06" beside Japanese labels in C).
TEST(DateFields, ShowYearMonthDayAndHoursMinutesInEveryLanguage) {
    PinnedEnvironment env(Local("2006-03-27 10:15:30"));
    WindowOnFixture w;
    ui::CAnalysisDlg& dlg = w.open();
    EXPECT_EQ(dlg.m_fromDate->text().toStdString(), "2006/03/26");
    EXPECT_EQ(dlg.m_fromTime->text().toStdString(), "10:15");
    EXPECT_EQ(dlg.m_toDate->text().toStdString(), "2006/03/27");
    EXPECT_EQ(dlg.m_toTime->text().toStdString(), "10:15");
    dlg.m_toDate->setDate(QDate(2024, 12, 5));
    EXPECT_EQ(dlg.m_toDate->text().toStdString(), "2024/12/05");
}

// The report box's font is the Japanese one whatever the desktop's language
// (its family may be listed under its Japanese name there).
TEST(DialogFont, IsTheJapaneseFontInEveryLanguage) {
    EXPECT_TRUE(ui::DialogFont(10).family().startsWith(QStringLiteral("IPA")))
        << ui::DialogFont(10).family().toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const char* prefix = "--lang=";
    if (argc != 2 || std::strncmp(argv[1], prefix, std::strlen(prefix)) != 0) {
        std::fprintf(stderr, "usage: %s [gtest options] --lang=LANG\n", argv[0]);
        return 2;
    }
    qputenv("LANG", argv[1] + std::strlen(prefix));
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) qunsetenv(name);
    // Run by hand, no display is needed either (ctest names the platform).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_installed = ui::InstallQtTranslations(app);
    return RUN_ALL_TESTS();
}
