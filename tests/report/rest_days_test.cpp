// Rest days and the seven days' average of the study calendar.
//
// On a small host file built here (New York, June 2024): weeks of one, two
// and four days below a five-minute goal, under 0, 1 and 2 rest days a
// week: each day's kind and streak, the current and longest streak, the
// rest days left, the summary's lines, the average; then the same through
// orvtamo-report --calendar's CSV, with the count from --rest-days or from
// the settings file.
//
// Against every fixture request: with no rest days the streaks, goal flags
// and summary figures are the plain runs of studied days, worked out here
// from the whole history's days.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "db/sqliteplus.h"
#include "in_process.h"
#include "report/calendar.h"
#include "report/calendar_year.h"
#include "report/period.h"
#include "report/report.h"
#include "support.h"
#include "support/host_script.h"

namespace {

using namespace testsupport;

int64_t Jun(int day, int hour = 0, int minute = 0) {
    return report::MakeLocalTime(2024, 6, day, hour, minute, 0);
}

// User 1 studies at 10:00, 600 seconds a day, from Saturday 1 June to
// Sunday 23 June 2024, except on these days (a goal of 5 minutes):
//   week of 2 June:  5 (120 seconds: below the goal)
//   week of 9 June:  11, 13
//   week of 16 June: 17, 18, 19, 21
// Monday 24 June is not studied either.
const int kUnstudied[] = {5, 11, 13, 17, 18, 19, 21, 24};

std::string RestDaysSql() {
    testsupport::HostScript db;
    db.user(1, "alice").log(10, 1, 103, 3);
    int did = 1;
    for (int day = 1; day <= 24; ++day) {
        const bool unstudied =
            std::find(std::begin(kUnstudied), std::end(kUnstudied), day) != std::end(kUnstudied);
        const int seconds = day == 5 ? 120 : unstudied ? 0 : 600;
        if (seconds == 0) continue;
        db.session(did, 10, Jun(day, 10), Jun(day, 10, 30)).answer(did, 1, seconds, 1, 0);
        ++did;
    }
    return db.sql();
}

class RestDays : public ::testing::Test {
  protected:
    void SetUp() override {
        path = ScratchPath("rest-days.db");
        db = OpenScratchDatabase(connection, "rest-days.db", RestDaysSql());
    }
    ScopedTimeZone zone{"America/New_York"};
    std::string path;
    sqliteplus::SqliteConnection connection;
    sqliteplus::StatementPtr db;
};

// The days 1 to 24 June as "kind streak" words: S studied, R rest, M
// missed, F future.
std::string KindsAndStreaks(const report::Calendar& calendar) {
    std::string out;
    for (const report::CalendarDay& day : calendar.days) {
        if (!out.empty()) out += ' ';
        out += fmt::format(
            "{}{}", static_cast<char>(std::toupper(report::DayKindName(day.kind)[0])), day.streak);
    }
    return out;
}

TEST_F(RestDays, WeeksOfOneTwoAndFourMissedDays) {
    const struct {
        int restDays;
        const char* days;  // 1 to 24 June
        int64_t longest;
        const char *longestFrom, *longestTo;
        int restLeft;
        const char* restLine;  // "" : none
    } cases[] = {
        {0, "S1 S2 S3 S4 M0 S1 S2 S3 S4 S5 M0 S1 M0 S1 S2 S3 M0 M0 M0 S1 M0 S1 S2 F0", 5,
         "2024-06-06", "2024-06-10", 0, ""},
        // One rest day a week: the week of four keeps the streak one day only.
        {1, "S1 S2 S3 S4 R4 S5 S6 S7 S8 S9 R9 S10 M0 S1 S2 S3 R3 M0 M0 S1 M0 S1 S2 F0", 10,
         "2024-06-01", "2024-06-12", 1, "今週の休息日 : 残り 1 日 (週 1 日まで)"},
        // Two: the week of two is bridged whole, the week of four is not; a
        // week's count starts again on Sunday (21 June gets none).
        {2, "S1 S2 S3 S4 R4 S5 S6 S7 S8 S9 R9 S10 R10 S11 S12 S13 R13 R13 M0 S1 M0 S1 S2 F0", 13,
         "2024-06-01", "2024-06-16", 2, "今週の休息日 : 残り 2 日 (週 2 日まで)"},
    };
    const auto request = PreparedRequest(db, Jun(1), Jun(25));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.restDays);
        const report::Calendar calendar =
            report::ComputeCalendar(request, db, 5, Jun(24, 12), c.restDays);
        ASSERT_EQ(calendar.days.size(), 24u);
        EXPECT_EQ(KindsAndStreaks(calendar), c.days);
        for (const report::CalendarDay& day : calendar.days) {
            // Goal flags and figures do not depend on the rest days.
            EXPECT_EQ(day.goalMet, day.kind == report::DayKind::Studied) << day.date.day;
            EXPECT_EQ(day.studySeconds, day.date.day == 5 ? 120 : day.goalMet ? 600 : 0);
        }
        const report::CalendarSummary& s = calendar.summary;
        EXPECT_EQ(s.currentStreak, 2);
        EXPECT_EQ(s.longestStreak, c.longest);
        EXPECT_EQ(report::DateText(s.longestFrom), c.longestFrom);
        EXPECT_EQ(report::DateText(s.longestTo), c.longestTo);
        EXPECT_EQ(s.restDaysLeft, c.restLeft);
        EXPECT_EQ(s.days, 24);
        EXPECT_EQ(s.studiedDays, 17);
        EXPECT_EQ(s.goalDays, 16);
        EXPECT_EQ(s.totalSeconds, 16 * 600 + 120);

        // 18 to 24 June: three days of 600 seconds, 257 a day: 4 minutes.
        const auto yearPeriod = report::YearPeriod(2024);
        const report::CalendarYear year = report::CalendarYearOf(
            report::ComputeCalendar(PreparedRequest(db, yearPeriod->start, yearPeriod->end), db, 5,
                                    Jun(24, 12), c.restDays),
            2024, Jun(24, 12));
        std::vector<std::string> tail(year.summary.end() - (c.restDays > 0 ? 2 : 1),
                                      year.summary.end());
        std::vector<std::string> want = {"今週の平均 4 分／目標 5 分"};
        if (c.restDays > 0) want.push_back(c.restLine);
        EXPECT_EQ(tail, want);
        EXPECT_EQ(year.restDaysPerWeek, c.restDays);
        const report::CalendarSquare& fifth = year.squares.at(156);  // 5 June
        ASSERT_EQ(fifth.date, (report::CivilDate{2024, 6, 5}));
        EXPECT_EQ(fifth.rest, c.restDays > 0);
        EXPECT_EQ(fifth.toolTip.find("休息日 (連続 4 日を維持)") != std::string::npos,
                  c.restDays > 0)
            << fifth.toolTip;
    }
}

// Today, not yet studied, is still to come: it takes no rest day and
// breaks nothing; the streak stands on yesterday's.
TEST_F(RestDays, TodayWithoutStudyTakesNoRestDay) {
    const auto request = PreparedRequest(db, Jun(1), Jun(25));
    const struct {
        int restDays;
        int64_t now;
        int64_t current;
        int restLeft;
    } cases[] = {
        {0, Jun(13, 12), 1, 0},  // Thursday 13 June: 11 June was missed
        {1, Jun(13, 12), 10, 0},     {2, Jun(13, 12), 10, 1},
        {2, Jun(12, 23, 59), 10, 1},  // studied today: its streak
        {2, Jun(9, 0, 1), 8, 2},      // Sunday: a new week
        {1, Jun(18, 8), 3, 0},        // 17 June was the week's rest day
        {1, Jun(19, 8), 0, 0},        // and 18 June was missed
        {3, Jun(20, 8), 14, 0},       // 17 to 19 June kept it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} rest days, today {}", c.restDays,
                                 report::DateText(report::LocalDate(c.now))));
        const report::Calendar calendar =
            report::ComputeCalendar(request, db, 5, c.now, c.restDays);
        EXPECT_EQ(calendar.summary.currentStreak, c.current);
        EXPECT_EQ(calendar.summary.restDaysLeft, c.restLeft);
        const report::CalendarDay& today =
            calendar.days.at(static_cast<std::size_t>(report::LocalDate(c.now).day - 1));
        if (!today.goalMet) {
            EXPECT_EQ(today.kind, report::DayKind::Future);
        }
    }
}

// The average of a day is of the seven days ending on it, from the whole
// history: a period that begins on 3 June still sees 1 and 2 June.
TEST_F(RestDays, SevenDaysAverage) {
    const report::Calendar calendar =
        report::ComputeCalendar(PreparedRequest(db, Jun(3), Jun(10)), db, 5, Jun(9, 12));
    ASSERT_EQ(calendar.days.size(), 7u);
    EXPECT_DOUBLE_EQ(calendar.days[0].average7Seconds, 3 * 600 / 7.0);          // 1 to 3 June
    EXPECT_DOUBLE_EQ(calendar.days[5].average7Seconds, (6 * 600 + 120) / 7.0);  // 2 to 8 June
    EXPECT_DOUBLE_EQ(calendar.days[6].average7Seconds, (6 * 600 + 120) / 7.0);  // 3 to 9 June
    EXPECT_DOUBLE_EQ(calendar.summary.averageLast7Seconds, calendar.days[6].average7Seconds);
    EXPECT_EQ(calendar.summary.todaySeconds, 600);
    EXPECT_EQ(report::AverageLine(calendar), "今週の平均 8 分／目標 5 分");
    report::Calendar noGoal = calendar;
    noGoal.goalMinutes = 0;
    EXPECT_EQ(report::AverageLine(noGoal), "今週の平均 8 分");
}

// The CSV's columns: day_kind and avg7_sec after the modes; the count of
// rest days from --rest-days, else from the settings file.  Today (the
// machine's) is long after June 2024, so 24 June is a past day.
TEST_F(RestDays, CsvColumnsFromTheOptionOrTheSettings) {
    const std::string settings = ScratchPath("rest-days-option.ini");
    const std::string csv = ScratchPath("rest-days.csv");
    const struct {
        const char* stored;
        std::vector<std::string> option;
        const char* kinds;  // 1 to 24 June, first letters
    } cases[] = {
        {"", {}, "SSSSMSSSSSMSMSSSMMMSMSSM"},
        {"rest-days-per-week=1\n", {}, "SSSSRSSSSSRSMSSSRMMSMSSR"},
        {"rest-days-per-week=1\n", {"--rest-days", "2"}, "SSSSRSSSSSRSRSSSRRMSMSSR"},
        {"rest-days-per-week=2\n", {"--rest-days", "0"}, "SSSSMSSSSSMSMSSSMMMSMSSM"},
        {"rest-days-per-week=9\n", {}, "SSSSMSSSSSMSMSSSMMMSMSSM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        {
            std::FILE* f = std::fopen(settings.c_str(), "w");
            ASSERT_TRUE(f);
            std::fprintf(f, "[Tamo]\ndaily-goal-minutes=5\n%s", c.stored);
            std::fclose(f);
        }
        std::vector<std::string> args = {"--database", path,         "--uid",      "1",
                                         "--from",     "2024-06-01", "--to",       "2024-06-24",
                                         "--settings", settings,     "--calendar", csv};
        args.insert(args.end(), c.option.begin(), c.option.end());
        const RunResult run = RunReportCli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto lines = Lines(readFile(csv));
        ASSERT_EQ(lines.size(), 25u);
        EXPECT_EQ(lines[0],
                  "date,study_sec,streak,sessions,answers,goal_met,study_sec_m3,day_kind,avg7_sec");
        std::string kinds;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const auto cells = SplitCsv(lines[i]);
            ASSERT_EQ(cells.size(), 9u);
            kinds += static_cast<char>(std::toupper(cells[7].at(0)));
        }
        EXPECT_EQ(kinds, c.kinds);
        const auto eighth = SplitCsv(lines[8]);
        EXPECT_EQ(eighth[0], "2024-06-08");
        EXPECT_EQ(eighth[1], "600");
        EXPECT_EQ(eighth[8], "531.428571428571") << "(6 x 600 + 120) / 7";
    }
    // A count outside 0 to 3, or without --calendar, is a usage error.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--calendar", csv, "--rest-days", "4"},
          {"--calendar", csv, "--rest-days", "-1"},
          {"--calendar", csv, "--rest-days", "one"},
          {"--rest-days", "1"}}) {
        std::vector<std::string> args = {"--database", path, "--uid", "1"};
        args.insert(args.end(), bad.begin(), bad.end());
        const RunResult run = RunReportCli(args);
        EXPECT_EQ(run.status, 2) << bad.back();
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

// --- With no rest days, the plain runs, on every fixture request ---------------

class FixtureRestDays : public ::testing::TestWithParam<std::string> {};

TEST_P(FixtureRestDays, NoRestDaysKeepThePlainRuns) {
    const FixtureRequest fixture = LoadFixtureRequest(GetParam());
    sqliteplus::SqliteConnection connection;
    auto [db, request] = OpenPreparedFixture(connection, fixture);
    // Every day of the user's history, as a calendar of every moment the
    // host's times hold.
    report::AnalysisRequest whole = AnalysisRequestOf(fixture);
    whole.start = std::numeric_limits<int32_t>::min();  // every time the host can hold
    whole.end = std::numeric_limits<int32_t>::max();
    report::PrepareRequest(whole, db, fixture.sid, nullptr);
    const int64_t now = fixture.end;
    const int64_t today = report::DayNumber(report::LocalDate(now));
    for (int goal : {0, 10}) {
        SCOPED_TRACE(goal);
        std::map<int64_t, int64_t> runs;  // the plain run of studied days ending on a day
        int64_t run = 0;
        for (const report::CalendarDay& day : report::ComputeCalendar(whole, db, goal, now).days) {
            const double goalSeconds = goal * 60.0;
            const bool studied =
                goalSeconds > 0 ? day.studySeconds >= goalSeconds : day.studySeconds > 0;
            run = studied ? run + 1 : 0;
            if (run > 0) runs[report::DayNumber(day.date)] = run;
        }
        auto runOn = [&](int64_t day) {
            auto it = runs.find(day);
            return it == runs.end() ? 0 : it->second;
        };

        const report::Calendar plain = report::ComputeCalendar(request, db, goal, now, 0);
        int64_t longest = 0, longestTo = 0;
        for (const report::CalendarDay& day : plain.days) {
            const int64_t n = report::DayNumber(day.date);
            SCOPED_TRACE(report::DateText(day.date));
            EXPECT_EQ(day.streak, runOn(n));
            const double goalSeconds = goal * 60.0;
            EXPECT_EQ(day.goalMet,
                      goalSeconds > 0 ? day.studySeconds >= goalSeconds : day.studySeconds > 0);
            EXPECT_NE(day.kind, report::DayKind::Rest);
            if (runOn(n) > longest) longest = runOn(n), longestTo = n;
        }
        const report::CalendarSummary& s = plain.summary;
        EXPECT_EQ(s.currentStreak, runOn(today) > 0 ? runOn(today) : runOn(today - 1));
        EXPECT_EQ(s.longestStreak, longest);
        if (longest > 0) {
            EXPECT_EQ(report::DayNumber(s.longestTo), longestTo);
            EXPECT_EQ(report::DayNumber(s.longestFrom), longestTo - longest + 1);
        }
        EXPECT_EQ(s.restDaysLeft, 0);

        // Rest days change the streaks only: the other figures stay.
        for (int restDays : {1, 3}) {
            const report::Calendar rested =
                report::ComputeCalendar(request, db, goal, now, restDays);
            ASSERT_EQ(rested.days.size(), plain.days.size());
            for (std::size_t k = 0; k < plain.days.size(); ++k) {
                EXPECT_EQ(rested.days[k].goalMet, plain.days[k].goalMet);
                EXPECT_EQ(rested.days[k].studySeconds, plain.days[k].studySeconds);
                EXPECT_EQ(rested.days[k].average7Seconds, plain.days[k].average7Seconds);
                EXPECT_GE(rested.days[k].streak, plain.days[k].streak);
            }
            EXPECT_GE(rested.summary.currentStreak, s.currentStreak);
            EXPECT_GE(rested.summary.longestStreak, s.longestStreak);
            EXPECT_EQ(rested.summary.days, s.days);
            EXPECT_EQ(rested.summary.studiedDays, s.studiedDays);
            EXPECT_EQ(rested.summary.goalDays, s.goalDays);
            EXPECT_EQ(rested.summary.totalSeconds, s.totalSeconds);
            EXPECT_EQ(rested.summary.averagePerDay, s.averagePerDay);
            EXPECT_EQ(rested.summary.averagePerStudiedDay, s.averagePerStudiedDay);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureRestDays,
                         ::testing::ValuesIn(FixtureRequestNamesWithLength()), FixtureTestName());

}  // namespace
