// The study calendar.
//
// Against the report: for every request of tests/data/reports with a
// length, the days' study seconds add up to the report's 学習時間, in total
// and per mode; once through the library and once through orvtamo-report
// --calendar, whose report on standard output stays the golden one.
//
// On a small database built here, in a zone with daylight saving: a session
// across midnight, a streak begun before the period, one broken by an empty
// day, today without study yet, a goal met by exactly its seconds, a day of
// 23 hours, the weeks' Sunday; and that the number of statements does not
// grow with the number of days.  The same year as drawn: its squares, their
// tooltips, the summary's lines, the period of a run of days.  Then the
// command line's bad input.
#include "report/calendar.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "db/sqliteplus.h"
#include "in_process.h"
#include "report/calendar_year.h"
#include "report/period.h"
#include "report/report.h"
#include "support.h"
#include "support/host_script.h"

namespace {

using namespace testsupport;

// The modes of the report's "mode list : " diagnostic line.
std::vector<int32_t> ModeList(const std::string& diagnostics) {
    std::vector<int32_t> modes;
    for (const std::string& line : Lines(diagnostics)) {
        if (line.rfind("mode list : ", 0) != 0) continue;
        std::istringstream in(line.substr(12));
        for (int mid; in >> mid;) modes.push_back(mid);
    }
    return modes;
}

// What a calendar's rows add up to, and the dates they name.
struct Sums {
    std::vector<int32_t> modes;
    std::vector<std::string> dates;
    double total = 0;
    std::vector<double> perMode;
};

Sums FromCalendar(const report::Calendar& calendar) {
    Sums s;
    s.modes = calendar.modes;
    s.perMode.assign(s.modes.size(), 0.0);
    for (const report::CalendarDay& day : calendar.days) {
        s.dates.push_back(report::DateText(day.date));
        s.total += day.studySeconds;
        for (std::size_t m = 0; m < s.modes.size(); ++m) s.perMode[m] += day.modeSeconds[m];
    }
    return s;
}

// The CSV of --calendar read back; its header must name the columns in order.
Sums FromCsv(const std::string& csv) {
    Sums s;
    auto lines = Lines(csv);
    if (lines.empty()) throw std::runtime_error("empty calendar");
    auto header = SplitCsv(lines[0]);
    const std::size_t fixed = 6, after = 2;  // day_kind and avg7_sec follow the modes
    if (header.size() < fixed + after) throw std::runtime_error("header: " + lines[0]);
    for (std::size_t m = fixed; m < header.size() - after; ++m)
        s.modes.push_back(std::stoi(header[m].substr(11)));
    std::string expected = "date,study_sec,streak,sessions,answers,goal_met";
    for (int32_t mid : s.modes) expected += fmt::format(",study_sec_m{}", mid);
    expected += ",day_kind,avg7_sec";
    if (lines[0] != expected) throw std::runtime_error("header: " + lines[0]);
    s.perMode.assign(s.modes.size(), 0.0);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        auto cells = SplitCsv(lines[i]);
        if (cells.size() != header.size()) throw std::runtime_error("row: " + lines[i]);
        s.dates.push_back(cells[0]);
        s.total += std::stod(cells[1]);
        for (std::size_t m = 0; m < s.modes.size(); ++m)
            s.perMode[m] += std::stod(cells[fixed + m]);
    }
    return s;
}

// Every local date from the start's to the one just before the end, in order.
std::vector<std::string> DatesTouched(int64_t start, int64_t end) {
    std::vector<std::string> dates;
    for (int64_t t = start;; t += 3600) {
        if (t >= end) t = end - 1;
        std::string date = report::DateText(report::LocalDate(t));
        if (dates.empty() || dates.back() != date) dates.push_back(date);
        if (t == end - 1) break;
    }
    return dates;
}

void ExpectAgrees(const Sums& s, const std::vector<int32_t>& modes, const ReportStudyTime& time,
                  const FixtureRequest& fixture) {
    ASSERT_EQ(s.modes, modes);
    EXPECT_EQ(s.dates, DatesTouched(fixture.start, fixture.end));
    EXPECT_EQ(AsReportReadsIt(s.total), time.total) << "study time";
    for (std::size_t m = 0; m < modes.size(); ++m)
        EXPECT_EQ(AsReportReadsIt(s.perMode[m]), time.perMode.at(m))
            << "study time of mode " << modes[m];
}

class FixtureCalendar : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        fixture = LoadFixtureRequest(GetParam());
        ASSERT_EQ(fixture.tz, "Asia/Tokyo");
        const std::string base = std::string(ORV_TEST_DATA) + "/reports/" + GetParam();
        text = readFile(base + ".txt");
        modes = ModeList(readFile(base + ".diag"));
        time = StudyTimeOfReport(text, modes.size());
    }
    FixtureRequest fixture;
    std::string text;
    std::vector<int32_t> modes;
    ReportStudyTime time;
};

TEST_P(FixtureCalendar, LibraryAgreesWithTheReport) {
    sqliteplus::SqliteConnection connection;
    auto [db, request] = OpenPreparedFixture(connection, fixture);
    ExpectAgrees(FromCalendar(report::ComputeCalendar(request, db, 0, fixture.end)), modes, time,
                 fixture);
}

TEST_P(FixtureCalendar, CommandLineAgreesWithTheReport) {
    const std::string csv = ScratchPath(GetParam() + "-calendar.csv");
    std::vector<std::string> args = CliArguments(fixture);
    args.insert(args.end(), {"--crlf", "--calendar", csv, "--goal", "10"});
    RunResult run = RunReportCli(args);
    if (testsupport::RefusedOnTheCommandLine(fixture)) {
        EXPECT_EQ(run.status, 2) << "a user the database does not list is a usage error";
        return;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, text);
    ExpectAgrees(FromCsv(readFile(csv)), modes, time, fixture);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureCalendar,
                         ::testing::ValuesIn(FixtureRequestNamesWithLength()), FixtureTestName());

// --- A small database, in New York ---------------------------------------------

int64_t Mar(int day, int hour = 0, int minute = 0) {
    return report::MakeLocalTime(2024, 3, day, hour, minute, 0);
}

// User 1 studies mode 3 (log 10) and mode 5 (log 11).  One session a day
// from 3 to 11 March 2024, 7 March left empty (only user 2 studies then):
//   3   600 s          6   1800 s (exactly a 30-minute goal)
//   4   300 s          8   1799 s
//   5   700 + 500 s, mode 5, 23:50 to 00:20 the next day
//   9   100 s         10   200 s, mode 5, 23:30 (a day of 23 hours)
//  11   400 s
// Answers: nc1 + ni1 of each answer row.  An answer with ReplySec 0 counts
// for nothing.
std::string CalendarSql() {
    testsupport::HostScript db = testsupport::HostScript::AliceAndBob();
    auto session = [&](int did, int lid, int64_t start, int64_t end,
                       std::vector<std::pair<int, int>> answers) {
        db.session(did, lid, start, end);
        int qid = 1;
        for (auto [seconds, count] : answers) db.answer(did, qid++, seconds, count - 1, 1);
    };
    session(1, 10, Mar(3, 10), Mar(3, 10, 20), {{600, 2}});
    session(2, 10, Mar(4, 10), Mar(4, 10, 10), {{300, 1}, {0, 4}});
    session(3, 11, Mar(5, 23, 50), Mar(6, 0, 20), {{700, 3}, {500, 2}});
    session(4, 10, Mar(6, 9), Mar(6, 9, 30), {{1800, 1}});
    session(5, 20, Mar(7, 9), Mar(7, 9, 30), {{900, 1}});
    session(6, 10, Mar(8, 9), Mar(8, 9, 30), {{1799, 1}});
    session(7, 10, Mar(9, 9), Mar(9, 9, 30), {{100, 1}});
    session(8, 11, Mar(10, 23, 30), Mar(10, 23, 50), {{200, 1}});
    session(9, 10, Mar(11, 8), Mar(11, 8, 10), {{400, 1}});
    return db.sql();
}

class SmallCalendar : public ::testing::Test {
  protected:
    void SetUp() override { db = OpenScratchDatabase(connection, "calendar.db", CalendarSql()); }
    ScopedTimeZone zone{"America/New_York"};
    sqliteplus::SqliteConnection connection;
    sqliteplus::StatementPtr db;
};

TEST_F(SmallCalendar, DaysStreaksAndGoal) {
    struct Row {
        const char* date;
        int weekday;
        double seconds;
        std::vector<double> modes;  // 3, 5
        int64_t sessions, answers, streak;
        bool goalMet;
    };
    struct Case {
        const char* name;
        int goal;
        int64_t now;
        std::vector<Row> rows;
        int64_t current, longest;
        const char *longestFrom, *longestTo;
        int64_t studiedDays, goalDays;
    };
    const Case cases[] = {
        {"no goal, today without study yet",
         0,
         Mar(12, 15),
         {{"2024-03-05", 2, 1200, {0, 1200}, 1, 5, 3, true},
          {"2024-03-06", 3, 1800, {1800, 0}, 1, 1, 4, true},
          {"2024-03-07", 4, 0, {0, 0}, 0, 0, 0, false},
          {"2024-03-08", 5, 1799, {1799, 0}, 1, 1, 1, true},
          {"2024-03-09", 6, 100, {100, 0}, 1, 1, 2, true},
          {"2024-03-10", 0, 200, {0, 200}, 1, 1, 3, true},
          {"2024-03-11", 1, 400, {400, 0}, 1, 1, 4, true}},
         4,
         4,
         "2024-03-03",
         "2024-03-06",
         6,
         6},
        {"a goal of 30 minutes, met by exactly 1800 seconds",
         30,
         Mar(11, 12),
         {{"2024-03-05", 2, 1200, {0, 1200}, 1, 5, 0, false},
          {"2024-03-06", 3, 1800, {1800, 0}, 1, 1, 1, true},
          {"2024-03-07", 4, 0, {0, 0}, 0, 0, 0, false},
          {"2024-03-08", 5, 1799, {1799, 0}, 1, 1, 0, false},
          {"2024-03-09", 6, 100, {100, 0}, 1, 1, 0, false},
          {"2024-03-10", 0, 200, {0, 200}, 1, 1, 0, false},
          {"2024-03-11", 1, 400, {400, 0}, 1, 1, 0, false}},
         0,
         1,
         "2024-03-06",
         "2024-03-06",
         6,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 5 March 00:00 to 12 March 00:00: 167 hours, seven days.
        auto request = PreparedRequest(db, Mar(5), Mar(12));
        ASSERT_EQ(request.end - request.start, 167 * 3600);
        report::Calendar calendar = report::ComputeCalendar(request, db, c.goal, c.now);
        EXPECT_EQ(calendar.modes, (std::vector<int32_t>{3, 5}));
        ASSERT_EQ(calendar.days.size(), c.rows.size());
        for (std::size_t k = 0; k < c.rows.size(); ++k) {
            const Row& want = c.rows[k];
            const report::CalendarDay& got = calendar.days[k];
            SCOPED_TRACE(want.date);
            EXPECT_EQ(report::DateText(got.date), want.date);
            EXPECT_EQ(got.weekday, want.weekday);
            EXPECT_EQ(got.studySeconds, want.seconds);
            EXPECT_EQ(got.modeSeconds, want.modes);
            EXPECT_EQ(got.sessions, want.sessions);
            EXPECT_EQ(got.answers, want.answers);
            EXPECT_EQ(got.streak, want.streak);
            EXPECT_EQ(got.goalMet, want.goalMet);
        }
        const report::CalendarSummary& s = calendar.summary;
        EXPECT_EQ(s.currentStreak, c.current);
        EXPECT_EQ(s.longestStreak, c.longest);
        EXPECT_EQ(report::DateText(s.longestFrom), c.longestFrom);
        EXPECT_EQ(report::DateText(s.longestTo), c.longestTo);
        EXPECT_EQ(s.days, 7);
        EXPECT_EQ(s.studiedDays, c.studiedDays);
        EXPECT_EQ(s.goalDays, c.goalDays);
        EXPECT_EQ(s.totalSeconds, 5499);
        EXPECT_DOUBLE_EQ(s.averagePerStudiedDay, 5499.0 / 6);
        EXPECT_DOUBLE_EQ(s.averagePerDay, 5499.0 / 7);
    }
}

// The shares and averages are of the days up to today: a period that runs
// on past it (the year shown in the window) counts no day still to come.
TEST_F(SmallCalendar, SummaryCountsTheDaysUpToToday) {
    auto request = PreparedRequest(db, Mar(5), Mar(12));
    const struct {
        const char* name;
        int64_t now;
        int64_t days, studiedDays;
        double seconds;
    } cases[] = {
        {"after the period", Mar(20), 7, 6, 5499},
        {"on its last day", Mar(11, 8), 7, 6, 5499},
        {"inside it", Mar(8, 12), 4, 3, 1200 + 1800 + 1799},
        {"before it", Mar(4, 12), 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const report::CalendarSummary s = report::ComputeCalendar(request, db, 0, c.now).summary;
        EXPECT_EQ(s.days, c.days);
        EXPECT_EQ(s.studiedDays, c.studiedDays);
        EXPECT_EQ(s.goalDays, c.studiedDays);
        EXPECT_EQ(s.totalSeconds, c.seconds);
        EXPECT_DOUBLE_EQ(s.averagePerDay, c.days ? c.seconds / static_cast<double>(c.days) : 0);
    }
}

TEST_F(SmallCalendar, CurrentStreakEndsTodayOrYesterday) {
    auto request = PreparedRequest(db, Mar(1), Mar(15));
    const struct {
        int64_t now;
        int64_t current;
    } cases[] = {
        {Mar(11, 23, 59), 4},  // today studied
        {Mar(12, 0, 1), 4},    // today not yet: through yesterday
        {Mar(13, 9), 0},       // yesterday empty
        {Mar(7, 12), 4},       // an empty today after four days
        {Mar(8, 0), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        EXPECT_EQ(report::ComputeCalendar(request, db, 0, c.now).summary.currentStreak, c.current);
    }
}

TEST_F(SmallCalendar, RowsAgreeWithTheReportOnEdgeDays) {
    // A period from 5 March 23:55 to 11 March 08:05: the first and last days
    // are touched in part.  The sessions across its ends (from 23:50, and
    // 08:00 to 08:10) stay out, as they do in the report, though they still
    // carry the streaks.
    auto request = PreparedRequest(db, Mar(5, 23, 55), Mar(11, 8, 5));
    report::Calendar calendar = report::ComputeCalendar(request, db, 0, Mar(20));
    ASSERT_EQ(calendar.days.size(), 7u);
    EXPECT_EQ(report::DateText(calendar.days.front().date), "2024-03-05");
    EXPECT_EQ(calendar.days.front().studySeconds, 0);
    EXPECT_EQ(calendar.days.front().streak, 3);
    EXPECT_EQ(report::DateText(calendar.days.back().date), "2024-03-11");
    EXPECT_EQ(calendar.days.back().studySeconds, 0);
    EXPECT_EQ(calendar.days.back().streak, 4);

    report::ReportGenerator generator;
    generator.diagnostics = nullptr;
    std::string text;
    generator.Generate(request, db, text);
    ReportStudyTime time = StudyTimeOfReport(text, calendar.modes.size());
    Sums sums = FromCalendar(calendar);
    EXPECT_EQ(AsReportReadsIt(sums.total), time.total);
    EXPECT_EQ(time.total, 1800 + 1799 + 100 + 200);
    for (std::size_t m = 0; m < calendar.modes.size(); ++m)
        EXPECT_EQ(AsReportReadsIt(sums.perMode[m]), time.perMode[m]);
}

TEST_F(SmallCalendar, StatementsDoNotGrowWithTheDays) {
    auto count = [&](int64_t end) {
        int statements = 0;
        connection.setStatementObserver([&](std::string_view) { ++statements; });
        auto calendar = report::ComputeCalendar(PreparedRequest(db, Mar(5), end), db, 0, end);
        connection.setStatementObserver({});
        return std::make_pair(statements, calendar.days.size());
    };
    auto week = count(Mar(12));
    auto decade = count(report::MakeLocalTime(2034, 3, 5, 0, 0, 0));
    EXPECT_EQ(week.second, 7u);
    EXPECT_EQ(decade.second, 3652u);
    EXPECT_GT(week.first, 0);
    EXPECT_EQ(decade.first, week.first);
}

// 2024 as drawn, today being 12 March just after midnight: a leap year
// beginning on a Monday, so 1 January is the second square of the first
// column and 31 December (a Tuesday) the third of the 53rd.
TEST_F(SmallCalendar, TheYearAsDrawn) {
    const std::optional<report::Period> year = report::YearPeriod(2024);
    ASSERT_TRUE(year);
    EXPECT_EQ(year->start, report::MakeLocalTime(2024, 1, 1, 0, 0, 0));
    EXPECT_EQ(year->end, report::MakeLocalTime(2025, 1, 1, 0, 0, 0));
    const auto request = PreparedRequest(db, year->start, year->end);
    const int64_t now = Mar(12, 0, 1);

    const report::CalendarYear drawn =
        report::CalendarYearOf(report::ComputeCalendar(request, db, 0, now), 2024, now);
    ASSERT_EQ(drawn.squares.size(), 366u);
    EXPECT_EQ(drawn.columns, 53);
    ASSERT_EQ(drawn.months.size(), 12u);
    EXPECT_EQ(drawn.months[2].column, 8);  // 1 March, a Friday, in the ninth week
    const struct {
        std::size_t index;
        int column, row;
        bool today;
    } places[] = {{0, 0, 1, false},
                  {69, 10, 0, false},  // 10 March, a Sunday of 23 hours
                  {71, 10, 2, true},
                  {365, 52, 2, false}};
    for (const auto& p : places) {
        const report::CalendarSquare& square = drawn.squares.at(p.index);
        EXPECT_EQ(square.column, p.column) << p.index;
        EXPECT_EQ(square.row, p.row) << p.index;
        EXPECT_EQ(square.today, p.today) << p.index;
    }
    // Across midnight, in mode 5, the third day in a row; an empty day.
    EXPECT_EQ(drawn.squares.at(64).toolTip,
              "2024/03/05(火)\n学習時間 : 20分00秒\n  カードモード : 20分00秒\n"
              "セッション : 1 回\n解答 : 5 問\n連続 3 日目");
    EXPECT_EQ(drawn.squares.at(64).shade, 4);
    EXPECT_EQ(drawn.squares.at(66).toolTip,
              "2024/03/07(木)\n学習時間 :  0秒\nセッション : 0 回\n解答 : 0 問");
    EXPECT_EQ(drawn.squares.at(66).shade, 0);
    // 6399 seconds on 8 days: 799.9 a studied day, 88.9 a day over the 72
    // days up to today (12 March); the days still to come count for nothing.
    EXPECT_EQ(drawn.summary,
              std::vector<std::string>({
                  "現在の連続学習日数 : 4 日",
                  "最長の連続学習日数 : 4 日 (2024/03/03 〜 2024/03/06)",
                  "学習日数 : 8 日 / 72 日 (11.1 %)",
                  "平均学習時間 : 学習日 1 日あたり 13分19秒、全日 1 日あたり 1分28秒",
                  // 6 to 12 March: 4299 seconds, 614 a day.
                  "今週の平均 10 分",
              }));

    // A goal of 30 minutes: only 6 March, of exactly 1800 seconds, meets it.
    const report::CalendarYear goal =
        report::CalendarYearOf(report::ComputeCalendar(request, db, 30, now), 2024, now);
    EXPECT_EQ(goal.goalMinutes, 30);
    std::vector<std::size_t> outlined;
    for (std::size_t i = 0; i < goal.squares.size(); ++i)
        if (goal.squares[i].goalMet) outlined.push_back(i);
    EXPECT_EQ(outlined, std::vector<std::size_t>({65}));
    EXPECT_NE(goal.squares[65].toolTip.find("\n目標達成"), std::string::npos);
    EXPECT_EQ(goal.summary,
              std::vector<std::string>({
                  "現在の連続学習日数 : 0 日",
                  "最長の連続学習日数 : 1 日 (2024/03/06 〜 2024/03/06)",
                  "学習日数 : 8 日 / 72 日 (11.1 %)",
                  "平均学習時間 : 学習日 1 日あたり 13分19秒、全日 1 日あたり 1分28秒",
                  "1 日の目標 : 30 分 (達成 1 日)",
                  "今週の平均 10 分／目標 30 分",
              }));

    // A run of days is from the first one's midnight to the midnight after
    // the last, however long the days.
    const std::optional<report::Period> sunday = report::DaysPeriod({2024, 3, 10}, {2024, 3, 10});
    ASSERT_TRUE(sunday);
    EXPECT_EQ(sunday->end - sunday->start, 23 * 3600);
    const std::optional<report::Period> days = report::DaysPeriod({2024, 2, 28}, {2024, 3, 1});
    ASSERT_TRUE(days);
    EXPECT_EQ(days->start, report::MakeLocalTime(2024, 2, 28, 0, 0, 0));
    EXPECT_EQ(days->end, Mar(2));
    // Years the host's 32-bit times cannot hold.
    EXPECT_FALSE(report::YearPeriod(1901));
    EXPECT_FALSE(report::YearPeriod(2038));
    EXPECT_TRUE(report::YearPeriod(2037));
}

// --- The command line's errors ------------------------------------------------

// The day a period's calendar shows first (the window's focus, the picture's
// and the page's year): the local day of the period's last moment.
TEST(CalendarYear, TheLastDayOfAPeriod) {
    using report::MakeLocalTime;
    const struct {
        int64_t start, end;
        report::CivilDate day;
    } cases[] = {
        {MakeLocalTime(2006, 3, 7, 0, 0, 0), MakeLocalTime(2006, 3, 27, 23, 59, 59), {2006, 3, 27}},
        // Ending at midnight: the day before; at a new year's midnight, the old year.
        {MakeLocalTime(2006, 3, 7, 0, 0, 0), MakeLocalTime(2006, 3, 28, 0, 0, 0), {2006, 3, 27}},
        {MakeLocalTime(2005, 12, 31, 23, 59, 59),
         MakeLocalTime(2006, 1, 1, 0, 0, 0),
         {2005, 12, 31}},
        {MakeLocalTime(2005, 12, 1, 0, 0, 0), MakeLocalTime(2006, 1, 1, 0, 0, 1), {2006, 1, 1}},
        // A moment alone is its own day, midnight included.
        {MakeLocalTime(2006, 1, 1, 0, 0, 0), MakeLocalTime(2006, 1, 1, 0, 0, 0), {2006, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end));
        EXPECT_EQ(report::LastDayOf(c.start, c.end), c.day);
    }
}

// The picture's year is the period's last day's: a period ending at the
// last new year's midnight the host's times hold draws 2037; one second later
// it would be 2038, which they cannot hold whole.
TEST(CalendarCommandLine, ThePicturesYearIsThePeriodsLastDays) {
    const std::string folder = ScratchPath("calendar-year");
    std::filesystem::create_directories(folder);
    const std::vector<std::string> args = {
        "--database", GoldenDatabase("basic"), "--uid", "1", "--from", "2037-12-01",
        "--calendar", folder + "/year.svg",    "--to"};
    std::vector<std::string> oldYear = args, newYear = args;
    oldYear.push_back("2038-01-01 00:00:00");
    newYear.push_back("2038-01-01 00:00:01");
    const RunResult inOldYear = RunReportCli(oldYear);
    EXPECT_EQ(inOldYear.err.find("the year"), std::string::npos) << inOldYear.err;
    const RunResult inNewYear = RunReportCli(newYear);
    EXPECT_EQ(inNewYear.status, 2);
    EXPECT_EQ(inNewYear.err.rfind("orvtamo-report: --calendar: the year 2038 reaches outside", 0),
              0u)
        << inNewYear.err;
}

TEST(CalendarCommandLine, BadInputLeavesNoFile) {
    const std::string folder = ScratchPath("calendar-folder");
    std::filesystem::create_directories(folder);
    const struct {
        std::vector<std::string> args;
        int status;
        std::string file;  // must not exist afterwards ("" : nothing to check)
    } cases[] = {
        {{"--calendar", folder + "/a.txt"}, 2, folder + "/a.txt"},
        {{"--calendar", folder + "/b.csv", "--goal", "1441"}, 2, folder + "/b.csv"},
        {{"--calendar", folder + "/c.csv", "--goal", "-1"}, 2, folder + "/c.csv"},
        {{"--calendar", folder + "/d.csv", "--goal", "30.5"}, 2, folder + "/d.csv"},
        {{"--calendar", folder + "/e.csv", "--goal", "abc"}, 2, folder + "/e.csv"},
        {{"--goal", "30"}, 2, ""},
        {{"--calendar", folder + "/missing/f.csv"}, 1, folder + "/missing/f.csv"},
        {{"--calendar", folder + "/g.csv/"}, 2, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {
            "--database", GoldenDatabase("basic"), "--uid", "1", "--from", "2006-03-07", "--to",
            "2006-03-27"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult run = RunReportCli(args);
        SCOPED_TRACE(fmt::format("{}", fmt::join(c.args, " ")));
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        if (!c.file.empty()) {
            EXPECT_FALSE(std::filesystem::exists(c.file));
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a temporary file was left behind";
}

TEST(CalendarCommandLine, GoalFromTheSettingsUnlessGiven) {
    const std::string settings = ScratchPath("calendar-option.ini");
    const std::string csv = ScratchPath("calendar-goal.csv");
    const struct {
        const char* stored;  // the settings file's goal line
        std::vector<std::string> goal;
        int metDays;
    } cases[] = {
        // 16 of the 20 days have study; 5 of them 300 seconds or more, 2 of
        // them 360 or more.
        {"daily-goal-minutes=0", {}, 16},
        {"daily-goal-minutes=5", {}, 5},
        {"daily-goal-minutes=five", {}, 16},
        {"daily-goal-minutes=5", {"--goal", "0"}, 16},
        {"daily-goal-minutes=0", {"--goal", "6"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::string ini = std::string("[Tamo]\n") + c.stored + "\n";
        {
            std::FILE* f = std::fopen(settings.c_str(), "w");
            ASSERT_TRUE(f);
            std::fputs(ini.c_str(), f);
            std::fclose(f);
        }
        std::vector<std::string> args = {"--database", GoldenDatabase("basic"),
                                         "--uid",      "1",
                                         "--from",     "2006-03-07",
                                         "--to",       "2006-03-27 00:00",
                                         "--settings", settings,
                                         "--calendar", csv};
        args.insert(args.end(), c.goal.begin(), c.goal.end());
        RunResult run = RunReportCli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        int met = 0;
        auto lines = Lines(readFile(csv));
        for (std::size_t i = 1; i < lines.size(); ++i) met += SplitCsv(lines[i]).at(5) == "1";
        EXPECT_EQ(met, c.metDays);
        EXPECT_EQ(readFile(settings), ini) << "the settings file is only read";
    }
}

}  // namespace
