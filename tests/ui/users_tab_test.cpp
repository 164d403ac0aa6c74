// The ユーザー tab of 詳細分析: one row per user of the file with the figures
// of each user's own report for the window's request, sortable; a
// double-click analyses that user in the analysis window; CSV に保存...
// writes what orvtamo-report --all-users writes, and says in one line when
// it cannot; below, the questions hard for everyone, saved as
// --hard-questions writes them.
#include "ui/users_tab.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include "harness.h"
#include "report/hard_questions.h"
#include "report/overview.h"
#include "report/report.h"
#include "support/fixtures.h"
#include "ui/detail_analysis_wnd.h"
#include "ui/detail_tab.h"
#include "ui/resources.h"

namespace {

using namespace testsupport;

// The analysis window on basic.db, 山田太郎 chosen, over three weeks of March
// 2006, and its 詳細分析 window opened on the ユーザー tab.
struct UsersTabOnFixture {
    explicit UsersTabOnFixture(int goal = 0, int restDays = 0)
        : env(Local("2006-03-27 23:59:59")), w("basic", "山田", "") {
        w.dailyGoal = [goal] { return goal; };
        w.restDays = [restDays] { return restDays; };
        ui::CAnalysisDlg& dlg = w.open();
        ui::CAnalysisDlg::SetPickers(dlg.m_fromDate, dlg.m_fromTime, Local("2006-03-07 00:00:00"));
        ui::CAnalysisDlg::SetPickers(dlg.m_toDate, dlg.m_toTime, Local("2006-03-27 23:59:59"));
        dlg.FindCommand(ui::ID_TOOL_DETAIL)->trigger();
        const auto windows = dlg.findChildren<ui::CDetailAnalysisWnd*>();
        if (windows.size() == 1) tab = qobject_cast<ui::CUsersTab*>(windows[0]->showTab("users"));
        QCoreApplication::processEvents();
        if (tab) WaitForTab(*tab);
    }
    ui::CAnalysisDlg& dlg() { return *w.dlg; }
    // The column whose header is `label`.
    int Column(const QString& label) const {
        for (int c = 0; c < tab->m_users->columnCount(); ++c)
            if (tab->m_users->horizontalHeaderItem(c)->text() == label) return c;
        return -1;
    }
    std::string Cell(int row, const QString& label) const {
        const QTableWidgetItem* item = tab->m_users->item(row, Column(label));
        return item ? item->text().toStdString() : std::string();
    }

    MessageBoxScript boxes;
    PinnedEnvironment env;
    WindowOnFixture w;
    ui::CUsersTab* tab = nullptr;
};

TEST(UsersTab, OneRowPerUserWithTheirOwnReportsFigures) {
    UsersTabOnFixture f;
    ASSERT_TRUE(f.tab) << "the window has a ユーザー tab";
    EXPECT_EQ(f.tab->Message(), "");
    ASSERT_EQ(f.tab->m_users->rowCount(), 3);
    EXPECT_EQ(f.Cell(0, "名前"), "山田太郎");
    EXPECT_EQ(f.Cell(1, "名前"), "suzuki");
    EXPECT_EQ(f.Cell(2, "名前"), "Suzuki Hanako");
    // 山田太郎's report for these three weeks: 1時間01分05秒, 61 + 75 low-rate
    // questions at the end (README's example); Suzuki Hanako never studied.
    EXPECT_EQ(f.Cell(0, "学習時間"), "1時間01分05秒");
    EXPECT_EQ(f.Cell(0, "正答率 90 %以下"), "136");
    EXPECT_EQ(f.Cell(2, "学習時間"), " 0秒");
    EXPECT_EQ(f.Cell(2, "正答率"), "");
    EXPECT_EQ(f.Cell(2, "最終学習日"), "");
    EXPECT_TRUE(f.tab->m_saveUsers->isEnabled());
}

// The streaks take the settings' daily goal and rest days, as the calendar
// window's do.
TEST(UsersTab, StreaksFollowTheDailyGoalOfTheSettings) {
    int64_t longestWithoutGoal = 0;
    {
        UsersTabOnFixture f;
        ASSERT_TRUE(f.tab && f.tab->overview());
        EXPECT_EQ(f.tab->overview()->goalMinutes, 0);
        longestWithoutGoal = f.tab->overview()->users[0].longestStreak;
    }
    UsersTabOnFixture f(10, 1);
    ASSERT_TRUE(f.tab && f.tab->overview());
    EXPECT_EQ(f.tab->overview()->goalMinutes, 10);
    EXPECT_EQ(f.tab->overview()->restDaysPerWeek, 1);
    EXPECT_LT(f.tab->overview()->users[0].longestStreak, longestWithoutGoal)
        << "fewer days reach 10 minutes";
    EXPECT_EQ(f.Cell(0, "最長の連続"), std::to_string(f.tab->overview()->users[0].longestStreak));
}

TEST(UsersTab, SortsByAColumnAndADoubleClickAnalysesThatUser) {
    UsersTabOnFixture f;
    ASSERT_TRUE(f.tab);
    ASSERT_EQ(f.tab->m_users->rowCount(), 3);
    // By study time, least first: Suzuki Hanako (0), suzuki, 山田太郎 (3665 s).
    f.tab->m_users->sortItems(f.Column("学習時間"), Qt::AscendingOrder);
    EXPECT_EQ(f.Cell(0, "名前"), "Suzuki Hanako");
    EXPECT_EQ(f.Cell(1, "名前"), "suzuki");
    EXPECT_EQ(f.Cell(2, "名前"), "山田太郎");

    testing::internal::CaptureStdout();
    QSignalSpy asked(f.tab, &ui::CDetailTab::analyseUser);
    emit f.tab->m_users->cellDoubleClicked(1, 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked[0][0].toInt(), 2);
    EXPECT_EQ(f.dlg().m_userCombo->currentData().toInt(), 2) << "suzuki chosen";
    const std::string report =
        f.dlg().item<QPlainTextEdit>(ui::IDC_REPORT)->toPlainText().toStdString();
    EXPECT_NE(report.find("学習時間 : 18分15秒"), std::string::npos) << report;
    EXPECT_TRUE(f.boxes.shown.empty());
}

TEST(UsersTab, SavesTheCsvOfOrvtamoReportAndSaysWhenItCannot) {
    UsersTabOnFixture f;
    ASSERT_TRUE(f.tab && f.tab->overview());
    testsupport::TempDir dir;
    const std::string folder = dir.path().string();
    const std::string path = folder + "/users.csv";
    f.tab->setCsvPathChooser(
        [&](QWidget*, const QString&) { return QString::fromStdString(path); });
    f.tab->m_saveUsers->click();
    EXPECT_EQ(f.tab->Message(), "");
    EXPECT_EQ(testsupport::readFile(path), report::UsersOverviewCsv(*f.tab->overview()));

    // The questions hard for everyone, below, with a CSV of their own.
    ASSERT_TRUE(f.tab->hardQuestions());
    EXPECT_EQ(f.tab->m_questions->rowCount(),
              static_cast<int>(f.tab->hardQuestions()->rows.size()));
    EXPECT_GT(f.tab->m_questions->rowCount(), 0);
    QString suggested;
    const std::string questions = folder + "/questions.csv";
    f.tab->setCsvPathChooser([&](QWidget*, const QString& name) {
        suggested = name;
        return QString::fromStdString(questions);
    });
    f.tab->m_saveQuestions->click();
    EXPECT_EQ(suggested, "みんなに難しい問題.csv");
    EXPECT_EQ(testsupport::readFile(questions), report::HardQuestionsCsv(*f.tab->hardQuestions()));

    // A folder is not a file to write.
    const std::string aFolder = folder + "/folder.csv";
    std::filesystem::create_directory(aFolder);
    f.tab->setCsvPathChooser(
        [&](QWidget*, const QString&) { return QString::fromStdString(aFolder); });
    f.tab->m_saveUsers->click();
    EXPECT_TRUE(f.tab->Message().startsWith("CSV を保存できませんでした"))
        << f.tab->Message().toStdString();
    EXPECT_FALSE(f.tab->Message().contains('\n'));
    EXPECT_TRUE(f.boxes.shown.empty());
}

}  // namespace
