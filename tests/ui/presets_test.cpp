// The period presets and "現在時刻", at pinned moments.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QPushButton>

#include "harness.h"
#include "report/period.h"
#include "ui/resources.h"

namespace {

using namespace testsupport;

// Opens the analysis window under a pinned clock, works its combos, button and date fields, and
// compares what the pickers then hold with local times written as text. The first test runs the
// whole table through one window, so each row has to overwrite what the row before it left in the
// pickers. The second mixes a preset, a stored history time and a button click to show which
// selections survive, and the last pushes the date fields past both limits. The clock must be set
// before the choice or click that reads it.
struct PresetCase {
    const char* now;
    int position;
    const char* label;
    const char* start;
    const char* end;
};

// Wednesday 2024-03-13 10:15:30 unless said otherwise.
const PresetCase kCases[] = {
    {"2024-03-13 10:15:30", 0, "２４時間以内", "2024-03-12 10:15:30", "2024-03-13 10:15:30"},
    {"2024-03-13 10:15:30", 1, "４８時間以内", "2024-03-11 10:15:30", "2024-03-13 10:15:30"},
    {"2024-03-13 10:15:30", 2, "過去１週間", "2024-03-06 10:15:30", "2024-03-13 10:15:30"},
    {"2024-03-13 10:15:30", 3, "過去２週間", "2024-02-28 10:15:30", "2024-03-13 10:15:30"},
    {"2024-03-13 10:15:30", 4, "今日", "2024-03-13 00:00:00", "2024-03-13 10:15:30"},
    {"2024-03-13 10:15:30", 5, "昨日", "2024-03-12 00:00:00", "2024-03-12 23:59:59"},
    {"2024-01-01 08:00:00", 5, "昨日", "2023-12-31 00:00:00", "2023-12-31 23:59:59"},
    {"2024-03-13 10:15:30", 6, "今週", "2024-03-10 00:00:00", "2024-03-13 10:15:30"},
    {"2024-03-10 10:15:30", 6, "今週", "2024-03-10 00:00:00", "2024-03-10 10:15:30"},
    {"2024-03-16 10:15:30", 6, "今週", "2024-03-10 00:00:00", "2024-03-16 10:15:30"},
    {"2024-03-13 10:15:30", 7, "先週", "2024-03-03 00:00:00", "2024-03-09 23:59:59"},
    {"2024-03-13 10:15:30", 8, "今月", "2024-03-01 00:00:00", "2024-03-13 10:15:30"},
    {"2024-03-13 10:15:30", 9, "先月", "2024-02-01 00:00:00", "2024-02-29 23:59:59"},
    {"2024-01-20 10:15:30", 9, "先月", "2023-12-01 00:00:00", "2023-12-31 23:59:59"},
    {"2024-03-13 10:15:30", 10, "今年", "2024-01-01 00:00:00", "2024-03-13 10:15:30"},
    {"2024-03-13 10:15:30", 11, "去年", "2023-01-01 00:00:00", "2023-12-31 23:59:59"},
};

TEST(Presets, EachSetsBothPickersOfEachEndWithTheSecondsKept) {
    PinnedEnvironment env(Local("2024-03-13 10:15:30"));
    WindowOnFixture w;
    // Stored before the window opens, so the history combo has an entry 0 to choose; its value is
    // not compared here.
    w.settings.copyTimeHistory[0] = 1000000000;
    ui::CAnalysisDlg& dlg = w.open();
    ASSERT_EQ(dlg.m_presetCombo->count(), 12);
    Choose(dlg.m_historyCombo, 0);
    for (const PresetCase& c : kCases) {
        SCOPED_TRACE(std::string(c.label) + " at " + c.now);
        // The clock moves while the window stays open, so a preset has to read the time when it is
        // chosen. With 2024-01-01 pinned, position 5 must land on 2023-12-31, across the year.
        env.now = Local(c.now);
        // Weeks start on Sunday: position 6 gives 2024-03-10 00:00:00 both on that Sunday and on
        // Saturday the 16th.
        Choose(dlg.m_presetCombo, c.position);
        EXPECT_EQ(dlg.m_presetCombo->currentText().toStdString(), c.label);
        EXPECT_EQ(PickerValue(dlg.m_fromDate), c.start);
        EXPECT_EQ(PickerValue(dlg.m_fromTime), c.start);
        EXPECT_EQ(PickerValue(dlg.m_toDate), c.end);
        EXPECT_EQ(PickerValue(dlg.m_toTime), c.end);
        // Characters 11 to 15 of "2024-03-13 10:15:30" are "10:15": the field shows no seconds,
        // though its value keeps them.
        EXPECT_EQ(dlg.m_toTime->text().toStdString(), std::string(c.end).substr(11, 5));
        EXPECT_EQ(LocalText(ui::CAnalysisDlg::CombineDateTime(dlg.m_fromDate, dlg.m_fromTime)),
                  c.start);
        EXPECT_EQ(LocalText(ui::CAnalysisDlg::CombineDateTime(dlg.m_toDate, dlg.m_toTime)), c.end);
        // A preset leaves the history alone.
        EXPECT_EQ(dlg.m_historyCombo->currentIndex(), 0);
    }
}

TEST(Presets, NowMovesOnlyTheEndAndClearsTheHistorySelection) {
    PinnedEnvironment env(Local("2024-03-13 10:15:30"));
    WindowOnFixture w;
    w.settings.copyTimeHistory[0] = int32_t(Local("2024-03-01 12:00:00"));
    ui::CAnalysisDlg& dlg = w.open();
    Choose(dlg.m_presetCombo, 7);  // 先週
    Choose(dlg.m_historyCombo, 0);
    // Moved after both choices, so the new end can only come from the click.
    env.now = Local("2024-03-14 07:08:09");
    dlg.item<QPushButton>(ui::IDC_NOW)->click();
    EXPECT_EQ(PickerValue(dlg.m_fromDate), "2024-03-01 12:00:00");
    EXPECT_EQ(PickerValue(dlg.m_fromTime), "2024-03-01 12:00:00");
    EXPECT_EQ(PickerValue(dlg.m_toDate), "2024-03-14 07:08:09");
    EXPECT_EQ(PickerValue(dlg.m_toTime), "2024-03-14 07:08:09");
    EXPECT_EQ(dlg.m_presetCombo->currentIndex(), 7);
    EXPECT_EQ(dlg.m_historyCombo->currentIndex(), -1);
    EXPECT_TRUE(dlg.m_historyCombo->currentText().isEmpty());
}

// The date fields reach no day the host's 32-bit times cannot hold: a date
// typed beyond is held at the first or the last whole day inside, and every
// time of those days combines into a moment inside.
TEST(Presets, DateFieldsStayInsideTheTimesAReportCanShow) {
    PinnedEnvironment env(Local("2024-03-13 10:15:30"));
    WindowOnFixture w;
    ui::CAnalysisDlg& dlg = w.open();
    dlg.m_fromDate->setDate(QDate(1800, 1, 1));
    dlg.m_toDate->setDate(QDate(2100, 1, 1));
    dlg.m_fromTime->setTime(QTime(0, 0, 0));
    dlg.m_toTime->setTime(QTime(23, 59, 59));
    // The epoch is 09:00 on 1 January 1970 in Tokyo, so 2 January is the first whole day; the
    // largest signed 32-bit time falls at 12:14:07 on 19 January 2038, so the 18th is the last.
    EXPECT_EQ(dlg.m_fromDate->date(), QDate(1970, 1, 2));  // in Asia/Tokyo
    EXPECT_EQ(dlg.m_toDate->date(), QDate(2038, 1, 18));
    const int64_t from = ui::CAnalysisDlg::CombineDateTime(dlg.m_fromDate, dlg.m_fromTime);
    const int64_t to = ui::CAnalysisDlg::CombineDateTime(dlg.m_toDate, dlg.m_toTime);
    EXPECT_TRUE(report::IsReportMoment(from)) << from;
    EXPECT_TRUE(report::IsReportMoment(to)) << to;
    // Keeps the limits from being too tight: each may lie less than two days inside the range.
    EXPECT_LT(from - report::kEarliestMoment, 2 * 86400);
    EXPECT_LT(report::kLatestMoment - to, 2 * 86400);
}

}  // namespace
