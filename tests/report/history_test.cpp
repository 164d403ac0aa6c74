// The study history between a report's two moments.
//
// Against the report: for every request of tests/data/reports with a
// length, the first and last rows hold the report's low-rate counts and
// memory grades at the start and the end (read from its golden diagnostic
// lines), and the study seconds add up to the report's time per mode; a
// moment inside the period holds what the report says when it ends there.
// Once through the library and once through orvtamo-report --series.
//
// On a small database built here: a session that ends exactly at a moment,
// one across a bucket boundary, one starting at Sunday 00:00, the 0.9
// threshold itself, never-studied questions; the steps' moments, across
// daylight-saving changes; and that the number of statements does not grow
// with the number of moments.
#include "report/history.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "db/sqliteplus.h"
#include "in_process.h"
#include "report/period.h"
#include "report/report.h"
#include "support.h"
#include "support/host_file.h"
#include "support/host_script.h"

namespace {

using namespace testsupport;
using report::SeriesStep;
using Grades = GoldenFigures::Grades;

// --- What the report says --------------------------------------------------

using ReportFigures = GoldenFigures;

// The report and its diagnostics for `request` (prepared).
ReportFigures RunReport(const report::AnalysisRequest& request,
                        const sqliteplus::StatementPtr& db) {
    // The stream owns this buffer and may move it as it grows, so neither `buffer` nor `size` is
    // settled until the stream is flushed or closed.
    char* buffer = nullptr;
    std::size_t size = 0;
    FILE* diag = open_memstream(&buffer, &size);
    report::ReportGenerator generator;
    generator.diagnostics = diag;
    std::string text;
    generator.Generate(request, db, text);
    // Closing comes before the copy into `lines`, because it writes out what is still held back
    // and sets the final address and length. The buffer then belongs to this function, which frees
    // it once it is copied.
    std::fclose(diag);
    std::string lines(buffer, size);
    std::free(buffer);
    return ParseGoldenFigures(lines, text);
}

// The end is replaced before PrepareRequest runs, so the preparation sees the period that will be
// analysed. That lets one fixture give both its own report and one that ends at an earlier moment.
report::AnalysisRequest Prepare(const FixtureRequest& fixture, const sqliteplus::StatementPtr& db,
                                int64_t end) {
    report::AnalysisRequest request = AnalysisRequestOf(fixture);
    request.end = end;
    report::PrepareRequest(request, db, fixture.sid, nullptr);
    return request;
}

// A history reduced to what the report can be compared with.
struct Series {
    // The position of a mode here is its index in each row of `seconds` and `lowRate`.
    std::vector<int32_t> modes;
    std::vector<int64_t> times;
    // One entry per moment, in step with `times`, `lowRate` and `grades`. A row holds the study
    // seconds since the moment before it, not a running total.
    std::vector<std::vector<double>> seconds;
    std::vector<std::vector<int64_t>> lowRate;
    std::vector<Grades> grades;
};

// Copies row by row, so the four per-moment vectors come out with equal lengths and in the
// history's order.
Series FromHistory(const report::History& h) {
    Series s;
    s.modes = h.modes;
    for (const auto& row : h.rows) {
        s.times.push_back(row.time);
        s.seconds.push_back(row.studySeconds);
        s.lowRate.push_back(row.lowRate);
        s.grades.push_back(row.grades);
    }
    return s;
}

// The CSV of orvtamo-report --series, read back; its header must name the
// columns in their order.
Series FromCsv(const std::string& csv) {
    Series s;
    auto lines = Lines(csv);
    if (lines.empty()) throw std::runtime_error("empty series");
    auto header = SplitCsv(lines[0]);
    // Nine columns do not depend on the modes: time, date and the seven grades. Each mode adds two
    // more, so a header of 13 columns means (13 - 9) / 2 = 2 modes.
    std::size_t modes = (header.size() - 9) / 2;
    // "study_sec_m" is 11 characters long, so what follows it is the mode number: "study_sec_m3"
    // gives 3.
    for (std::size_t m = 0; m < modes; ++m) s.modes.push_back(std::stoi(header[2 + m].substr(11)));
    // The whole header is built again from the modes just read and compared as one string. This
    // catches low-rate columns in another order than the study columns, a missing grade, and an
    // odd column that the division above dropped.
    std::string expected = "time,date";
    for (int32_t mid : s.modes) expected += fmt::format(",study_sec_m{}", mid);
    for (int32_t mid : s.modes) expected += fmt::format(",lowrate_m{}", mid);
    expected += ",S,A,B,C,D,E,F";
    if (lines[0] != expected) throw std::runtime_error("header: " + lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        auto cells = SplitCsv(lines[i]);
        if (cells.size() != header.size()) throw std::runtime_error("row: " + lines[i]);
        s.times.push_back(std::stoll(cells[0]));
        std::time_t t = static_cast<std::time_t>(s.times.back());
        std::tm local{};
        char date[32] = "";
        // The date must be the local time of the first cell, in the time zone of this test
        // process. When the time cannot be converted, `date` stays empty and the cell has to be
        // empty too.
        if (localtime_r(&t, &local)) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
        if (cells[1] != date) throw std::runtime_error("date: " + lines[i]);
        std::vector<double> seconds;
        std::vector<int64_t> low;
        // With two modes the study seconds are in cells 2 and 3, the low-rate counts in 4 and 5,
        // and the grades start at 2 + 2 * 2 = 6.
        for (std::size_t m = 0; m < modes; ++m) {
            seconds.push_back(std::stod(cells[2 + m]));
            low.push_back(std::stoll(cells[2 + modes + m]));
        }
        s.seconds.push_back(seconds);
        s.lowRate.push_back(low);
        Grades g{};
        for (std::size_t k = 0; k < 7; ++k) g[k] = std::stoll(cells[2 + 2 * modes + k]);
        s.grades.push_back(g);
    }
    return s;
}

// Only the first and last rows are compared with the report's counts, since a report knows just
// its two ends. The rows between them matter here only through the sum of their seconds. A failed
// ASSERT leaves this function but not the test that called it.
void ExpectAgrees(const Series& s, const ReportFigures& r, int64_t start, int64_t end) {
    ASSERT_EQ(s.modes, r.modes);
    ASSERT_GE(s.times.size(), 2u);
    EXPECT_EQ(s.times.front(), start);
    EXPECT_EQ(s.times.back(), end);
    EXPECT_EQ(s.lowRate.front(), r.lowAtStart) << "low-rate counts at the start";
    EXPECT_EQ(s.lowRate.back(), r.lowAtEnd) << "low-rate counts at the end";
    EXPECT_EQ(s.grades.front(), r.gradesAtStart) << "grades at the start";
    EXPECT_EQ(s.grades.back(), r.gradesAtEnd) << "grades at the end";
    for (std::size_t m = 0; m < s.modes.size(); ++m) {
        // No interval comes before the first moment, so its row must hold no study time. A value
        // here would be study from before the period.
        EXPECT_EQ(s.seconds.front()[m], 0.0);
        double sum = 0;
        for (const auto& row : s.seconds) sum += row[m];
        // The sum is passed through AsReportReadsIt first, because the figure it is compared with
        // was parsed from the report and not computed from the answers.
        EXPECT_EQ(AsReportReadsIt(sum), r.seconds.at(m)) << "study time of mode " << s.modes[m];
    }
}

// The expected figures come from the golden files, so setting up runs no analysis. A failed
// assertion in SetUp keeps the test body from running on a half-filled fixture.
class FixtureHistory : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        fixture = LoadFixtureRequest(GetParam());
        // SeriesMoments is given no time zone, so the library test cannot pass on the one the
        // fixture names. A fixture from another zone stops here instead of failing later on
        // shifted day boundaries.
        ASSERT_EQ(fixture.tz, "Asia/Tokyo");
        std::string base = std::string(ORV_TEST_DATA) + "/reports/" + GetParam();
        golden = ParseGoldenFigures(readFile(base + ".diag"), readFile(base + ".txt"));
    }
    FixtureRequest fixture;
    ReportFigures golden;
};

TEST_P(FixtureHistory, LibraryAgreesWithTheReport) {
    sqliteplus::SqliteConnection connection;
    connection.open(GoldenDatabase(fixture.database));
    auto db = connection.createStatement();
    auto request = Prepare(fixture, db, fixture.end);
    // The first and last moments are the fixture's own start and end, even when they are not
    // midnight, and this is what lets the outer rows be held against the golden report.
    auto moments = report::SeriesMoments(fixture.start, fixture.end, SeriesStep::Day);
    Series series = FromHistory(report::ComputeHistory(request, db, moments));
    ExpectAgrees(series, golden, fixture.start, fixture.end);

    // A moment inside: the counts of the report that ends there.
    if (moments.size() < 3) return;
    // With two moments the middle index would be 1, the end itself, which is why at least three
    // are needed. Three moments give index 1 and eight give index 4.
    std::size_t k = moments.size() / 2;
    // The same request is analysed again with its end moved to the chosen moment. The end counts
    // of that report must equal the history's row there.
    ReportFigures inside = RunReport(Prepare(fixture, db, moments[k]), db);
    EXPECT_EQ(series.grades[k], inside.gradesAtEnd);
    for (std::size_t m = 0; m < inside.modes.size(); ++m) {
        // Modes are matched by number and not by index, because the shorter period may contain
        // fewer of them. A mode of the shorter report must be in the history, while one studied
        // only later has no counterpart and is passed over.
        auto at = std::find(series.modes.begin(), series.modes.end(), inside.modes[m]);
        ASSERT_NE(at, series.modes.end());
        EXPECT_EQ(series.lowRate[k][static_cast<std::size_t>(at - series.modes.begin())],
                  inside.lowAtEnd[m])
            << "mode " << inside.modes[m] << " at " << moments[k];
    }
}

TEST_P(FixtureHistory, CommandLineAgreesWithTheReport) {
    std::string csv = ScratchPath(GetParam() + ".csv");
    std::vector<std::string> args = CliArguments(fixture);
    args.insert(args.end(), {"--crlf", "--series", csv, "--step", "auto"});
    RunResult run = RunReportCli(args);
    if (RefusedOnTheCommandLine(fixture)) {  // the history above has covered it
        EXPECT_EQ(run.status, 2) << run.err;
        return;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    // Asking for the series must not change the report on standard output, which still has to
    // match the golden text byte for byte.
    EXPECT_EQ(run.out, readFile(std::string(ORV_TEST_DATA) + "/reports/" + GetParam() + ".txt"));
    ExpectAgrees(FromCsv(readFile(csv)), golden, fixture.start, fixture.end);
}

// Only requests with a length are used: an empty period gives a single moment, and ExpectAgrees
// requires at least two.
INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureHistory,
                         ::testing::ValuesIn(FixtureRequestNamesWithLength()), FixtureTestName());

// --- A small database --------------------------------------------------------

int64_t Jan(int day, int hour = 0, int minute = 0) {
    // Local time, so a bare day means local midnight, the same boundary at which the daily and
    // weekly steps fall.
    return report::MakeLocalTime(2024, 1, day, hour, minute, 0);
}

// User 1 studies mode 3 (log 10) and mode 5 (log 11) in set 103 (questions
// 1 to 4; question 4 is also in set 104).  Before the period question 3
// stands at 9 of 10 correct, exactly the threshold, and question 4 has rows
// without answers.  Session 2 ends exactly at Jan 6 00:00, session 3 runs
// across Jan 7 00:00, session 4 starts at Sunday Jan 7 00:00, session 5 ends
// after the period, session 7 is another user's.  Question 1 reached level 1
// exactly at Jan 6 00:00 and level 2 on Jan 8 at noon.
std::string StudySql() {
    testsupport::HostScript db = testsupport::HostScript::AliceAndBob();
    for (int qid : {1, 2, 3, 4}) db.inSet(103, qid);
    // Question 4 is now in two sets, and the low-rate counts take it once for each. That makes
    // five places to count from four questions, while the grades count it once.
    db.inSet(104, 4);
    // The arguments are session, question, seconds, right answers and wrong answers. Question 3
    // gets 9 right and 1 wrong, a rate of exactly 0.9, which does not count as low.
    db.answer(6, 3, 10, 9, 1).answer(6, 4, 10, 0, 0);
    // The negative seconds of question 4 must add nothing: the first day expects 100 + 50 = 150,
    // not 145. Its wrong answer still counts.
    db.answer(1, 1, 100, 1, 1).answer(1, 2, 50, 3, 0).answer(1, 4, -5, 0, 1);
    // Session 2 takes question 2 from 3 of 3 right to 3 of 6, so it becomes low again. Session 3
    // is the only one in mode 5, where question 1 then stands at 1 of 1.
    db.answer(2, 2, 40, 0, 3).answer(3, 1, 70, 1, 0).answer(4, 1, 30, 1, 0);
    db.answer(5, 2, 25, 0, 5).answer(7, 1, 999, 0, 9);
    db.session(6, 10, Jan(1, 10), Jan(1, 10, 10));
    db.session(1, 10, Jan(4, 10), Jan(4, 10, 30));
    db.session(2, 10, Jan(5, 23, 50), Jan(6));
    db.session(3, 11, Jan(6, 23, 30), Jan(7, 0, 30));
    db.session(4, 10, Jan(7), Jan(7, 0, 20));
    // It starts inside the period but ends ten minutes into Jan 11, so neither its 25 seconds nor
    // its five wrong answers may show in any row.
    db.session(5, 10, Jan(10, 23, 50), Jan(11, 0, 10));
    db.session(7, 20, Jan(5, 10), Jan(5, 10, 30));
    // The list holds one time for each level reached, so its length equals the level given before
    // it. Question 1 has two: level 1 at Jan 6 00:00 and level 2 at noon on Jan 8.
    db.memory(1, 1, 2, {Jan(6), Jan(8, 12)});
    db.memory(1, 2, 1, {Jan(1)});
    db.memory(1, 3, 9, {Jan(1), Jan(1), Jan(1), Jan(1), Jan(1), Jan(1), Jan(1), Jan(1), Jan(1)});
    db.memory(1, 4, 0, {});
    // User 2's level for question 1 would change the grades if the count were not limited to the
    // requested user.
    db.memory(2, 1, 5, {Jan(1), Jan(1), Jan(1), Jan(1), Jan(1)});
    return db.sql();
}

class SmallHistory : public ::testing::Test {
  protected:
    void SetUp() override {
        // The file is built on first use and then shared by the tests of this fixture in the same
        // process, each of which opens its own connection. A test that wrote to it would change
        // what the later ones read.
        static const std::string path = [] {
            std::string p = ScratchPath("history.db");
            testsupport::buildHostFile(StudySql(), p);
            return p;
        }();
        connection.open(path);
        db = connection.createStatement();
    }
    report::AnalysisRequest Request(bool includeUnlearned) {
        report::AnalysisRequest request;
        request.start = Jan(4);
        // The last second of Jan 10, so the final moment is not a midnight and session 5 ends
        // after it.
        request.end = report::MakeLocalTime(2024, 1, 10, 23, 59, 59);
        request.uid = 1;
        request.includeUnlearned = includeUnlearned;
        report::PrepareRequest(request, db, 0, nullptr);
        return request;
    }
    // Declared before `db` because members are destroyed in reverse order, so this test's
    // statement pointer is released before the connection.
    sqliteplus::SqliteConnection connection;
    sqliteplus::StatementPtr db;
};

TEST_F(SmallHistory, CountsAtEveryMoment) {
    // Seven counts from S to F, adding up to the four questions. At first question 3 at level 9 is
    // the S, question 2 at level 1 the E, and questions 1 and 4 the two F. Question 1 then moves
    // to E with level 1 and to D with level 2.
    const Grades before{1, 0, 0, 0, 0, 1, 2}, levelOne{1, 0, 0, 0, 0, 2, 1},
        levelTwo{1, 0, 0, 0, 1, 1, 1};
    struct Case {
        const char* name;
        SeriesStep step;
        bool includeUnlearned;
        std::vector<int64_t> times;
        std::vector<std::vector<double>> seconds;  // per row: mode 3, mode 5
        // Per row, mode 3 then mode 5. The highest possible count is 5: four questions in set 103
        // and question 4 again in set 104.
        std::vector<std::vector<int64_t>> lowRate;
        std::vector<Grades> grades;
    };
    const int64_t end = report::MakeLocalTime(2024, 1, 10, 23, 59, 59);
    const std::vector<int64_t> days{Jan(4), Jan(5), Jan(6), Jan(7), Jan(8), Jan(9), Jan(10), end};
    // Study time goes to the interval in which its session starts. Session 3 starts on Jan 6 at
    // 23:30, so its 70 seconds are in the row of Jan 7 although it ends after that moment. Session
    // 4 starts exactly at Jan 7 00:00, so its 30 seconds are in the row of Jan 8.
    const std::vector<std::vector<double>> daySeconds{{0, 0},  {150, 0}, {40, 0}, {0, 70},
                                                      {30, 0}, {0, 0},   {0, 0},  {0, 0}};
    // A level counts only when it was reached before the moment. Question 1 reached level 1
    // exactly at Jan 6 00:00, so the row of Jan 6 still shows the old grades and Jan 7 is the
    // first to change.
    const std::vector<Grades> dayGrades{before,   before,   before,   levelOne,
                                        levelOne, levelTwo, levelTwo, levelTwo};
    // Low-rate counts take sessions that ended before the moment. In mode 3 on Jan 4, questions 1,
    // 2 and 4 (twice) give 4; session 1 lifts question 2, giving 3. Session 2 ends exactly at Jan
    // 6 00:00, so its wrong answers first show on Jan 7, giving 4 again. Without never-studied
    // questions Jan 4 gives 2: questions 1 and 2 have no rows and drop out, while question 4 has
    // rows without answers and stays in both sets.
    const Case cases[] = {
        {"days",
         SeriesStep::Day,
         true,
         days,
         daySeconds,
         {{4, 5}, {3, 5}, {3, 5}, {4, 5}, {4, 4}, {4, 4}, {4, 4}, {4, 4}},
         dayGrades},
        {"weeks from Sunday",
         SeriesStep::Week,
         true,
         {Jan(4), Jan(7), end},
         {{0, 0}, {190, 70}, {30, 0}},
         {{4, 5}, {4, 5}, {4, 4}},
         {before, levelOne, levelTwo}},
        {"days without never-studied questions",
         SeriesStep::Day,
         false,
         days,
         daySeconds,
         {{2, 0}, {3, 0}, {3, 0}, {4, 0}, {4, 0}, {4, 0}, {4, 0}, {4, 0}},
         dayGrades},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = Request(c.includeUnlearned);
        auto moments = report::SeriesMoments(request.start, request.end, c.step);
        ASSERT_EQ(moments, c.times);
        Series s = FromHistory(report::ComputeHistory(request, db, moments));
        EXPECT_EQ(s.modes, (std::vector<int32_t>{3, 5}));
        EXPECT_EQ(s.seconds, c.seconds);
        EXPECT_EQ(s.lowRate, c.lowRate);
        EXPECT_EQ(s.grades, c.grades);
        // The same request is also run as a report, so the expected numbers written above are held
        // against the analysis as well as against the history.
        ExpectAgrees(s, RunReport(request, db), request.start, request.end);
    }
}

TEST_F(SmallHistory, StatementsDoNotGrowWithTheMoments) {
    auto request = Request(true);
    // Spreads `n` moments evenly from the start to the end, both included; `n` must be at least 2,
    // as the step divides by n - 1. The product is formed before the division, so the last moment
    // falls exactly on the end.
    auto count = [&](std::size_t n) {
        std::vector<int64_t> moments;
        for (std::size_t k = 0; k < n; ++k)
            moments.push_back(request.start + static_cast<int64_t>(k) *
                                                  (request.end - request.start) /
                                                  static_cast<int64_t>(n - 1));
        int statements = 0;
        connection.setStatementObserver([&](std::string_view) { ++statements; });
        auto history = report::ComputeHistory(request, db, moments);
        // The observer holds a reference to the local counter, so it is removed before the counter
        // goes out of scope.
        connection.setStatementObserver({});
        EXPECT_EQ(history.rows.size(), n);
        return statements;
    };
    int two = count(2);
    // Without this check an observer that was never called would give 0 for both sizes, and the
    // comparison below would pass without proving anything.
    EXPECT_GT(two, 0);
    EXPECT_EQ(count(1000), two);
}

TEST_F(SmallHistory, MomentsPastTheWrapOfTheLow32Bits) {
    // Statements take a moment's low 32 bits: past 2038 they go back below
    // the earlier moments', and the counts must follow them back.
    auto request = Request(true);
    const int64_t late = (int64_t{1} << 32) + Jan(5);  // low 32 bits: Jan 5 00:00
    Series s = FromHistory(report::ComputeHistory(request, db, {request.start, Jan(9), late}));
    // The last row repeats the daily count of Jan 5, {3, 5}, after the later state {4, 4} of Jan
    // 9. Counts that were only ever carried forward from row to row would stay at {4, 4}.
    EXPECT_EQ(s.lowRate, (std::vector<std::vector<int64_t>>{{4, 5}, {4, 4}, {3, 5}}));
}

// Nothing studied in the period: no mode, so no study time or low-rate
// count, and their answers are not read; the grades are still counted.
TEST_F(SmallHistory, APeriodWithoutStudyReadsNoAnswers) {
    // Built by hand because the period of Request() contains study. The last session of the data
    // ends on Jan 11, well before this start.
    report::AnalysisRequest request;
    request.start = Jan(20);
    request.end = Jan(22);
    request.uid = 1;
    request.includeUnlearned = true;
    report::PrepareRequest(request, db, 0, nullptr);
    const std::vector<int64_t> moments =
        report::SeriesMoments(request.start, request.end, SeriesStep::Day);
    int answerStatements = 0;
    connection.setStatementObserver([&](std::string_view sql) {
        answerStatements += sql.find("daily_question_log") != std::string_view::npos;
    });
    const Series s = FromHistory(report::ComputeHistory(request, db, moments));
    // Removed before ExpectAgrees, whose report sends statements of its own that must not be
    // counted.
    connection.setStatementObserver({});
    EXPECT_EQ(answerStatements, 0);
    EXPECT_TRUE(s.modes.empty());
    // Jan 20, 21 and 22 at midnight: rows are made for each moment even when there is no mode to
    // fill them. The grades are those reached by Jan 8 at noon.
    ASSERT_EQ(s.grades.size(), 3u);
    EXPECT_EQ(s.grades[2], (Grades{1, 0, 0, 0, 1, 1, 1}));
    ExpectAgrees(s, RunReport(request, db), request.start, request.end);
}

// A history after a report of the same request takes the answers the report
// read, and comes out as it does alone; after a report of another period it
// reads them itself.
TEST_F(SmallHistory, TakesTheAnswersTheReportRead) {
    const struct {
        const char* name;
        bool includeUnlearned;
        // The third case starts its report a day after the history, on Jan 5, so the answers that
        // report leaves behind belong to another period and must not be used.
        int64_t reportStart = 0;  // 0: the history's start
        bool taken = true;
    } cases[] = {
        {"days", true},
        {"days without never-studied questions", false},
        {"a report of another period", true, Jan(5), false},
    };
    // Counts the statements that read answers, recognised by how their text begins. If that column
    // list changes, the count falls to 0 and the case that expects a fresh read fails.
    auto answersRead = [&](const std::function<void()>& run) {
        int statements = 0;
        connection.setStatementObserver(
            [&](std::string_view sql) { statements += sql.starts_with("SELECT lid, qid,"); });
        run();
        connection.setStatementObserver({});
        return statements;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const report::AnalysisRequest request = Request(c.includeUnlearned);
        const std::vector<int64_t> moments =
            report::SeriesMoments(request.start, request.end, SeriesStep::Day);
        // Computed first, without shared answers, as the reference for the comparison at the end
        // of the loop.
        const Series alone = FromHistory(report::ComputeHistory(request, db, moments));

        report::AnalysisRequest reported = request;
        if (c.reportStart) reported.start = c.reportStart;
        report::SharedAnswers shared;
        report::ReportGenerator generator;
        generator.diagnostics = nullptr;
        generator.sharedAnswers = &shared;
        generator.Compute(reported, db);
        // The report must have left its rows behind, otherwise the history would have nothing to
        // take and the case would test nothing.
        ASSERT_TRUE(shared.rows);

        report::History taken;
        const int read =
            answersRead([&] { taken = report::ComputeHistory(request, db, moments, &shared); });
        EXPECT_EQ(read == 0, c.taken) << read;
        // The shared rows are gone after the history in all three cases, including the one where
        // they did not fit and were not used. A second history from the same object would
        // therefore have to read the answers itself.
        EXPECT_FALSE(shared.rows);
        const Series s = FromHistory(taken);
        EXPECT_EQ(s.modes, alone.modes);
        EXPECT_EQ(s.seconds, alone.seconds);
        EXPECT_EQ(s.lowRate, alone.lowRate);
        EXPECT_EQ(s.grades, alone.grades);
    }
}

// --- The command line's errors ------------------------------------------------

TEST(SeriesCommandLine, BadInputLeavesNoFile) {
    std::string folder = ScratchPath("series-folder");
    std::filesystem::create_directories(folder);
    // Arguments that make no sense together or by themselves end with status 2: an unknown step, a
    // step without a series, an empty file name. A target that cannot be written, in a missing
    // folder or being a folder itself, ends with status 1.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string file;  // must not exist afterwards ("" : nothing to check)
    } cases[] = {
        {{"--series", folder + "/a.csv", "--step", "year"}, 2, folder + "/a.csv"},
        {{"--step", "day"}, 2, ""},
        {{"--series", ""}, 2, ""},
        {{"--series", folder + "/missing/b.csv"}, 1, folder + "/missing/b.csv"},
        {{"--series", folder}, 1, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {
            "--database", GoldenDatabase("basic"), "--uid", "1", "--from", "2006-03-07", "--to",
            "2006-03-27"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult run = RunReportCli(args);
        SCOPED_TRACE(fmt::format("{}", fmt::join(c.args, " ")));
        EXPECT_EQ(run.status, c.status);
        // Nothing may reach standard output, so even when the request itself is good the report is
        // not written if its series cannot be.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        if (!c.file.empty()) {
            EXPECT_FALSE(std::filesystem::exists(c.file));
        }
    }
    // Looks at the folder as a whole, so it also finds a leftover under a name that the cases do
    // not list.
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a temporary file was left behind";
}

// --- Steps -------------------------------------------------------------------

int64_t Local(const char* text) {
    // The text is read as local time in the zone in force at the moment of the call, so a test
    // that changes the zone has to do so first. Fields that are not in the text stay 0.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &sec);
    return report::MakeLocalTime(y, mo, d, h, mi, sec);
}

TEST(SeriesMoments, LocalBoundariesOfEachStep) {
    struct Case {
        const char* tz;
        SeriesStep step;
        std::vector<const char*> moments;  // local times; the first is the start, the last the end
        std::vector<int> hours;            // between consecutive moments, when given
    };
    // The start and the end are always in the list, and one that falls on a boundary appears once:
    // a period ending on Jan 6 at 00:00 has that midnight only as its last moment. Weeks begin on
    // Sunday, which Jan 7, 2024 is. The hours show the clock changes: 23 for the New York day in
    // March, 25 for the one in November, and 7 * 24 - 1 = 167 for the Berlin week.
    const Case cases[] = {
        {"Asia/Tokyo",
         SeriesStep::Day,
         {"2024-01-04 00:00:00", "2024-01-05 00:00:00", "2024-01-06 00:00:00",
          "2024-01-06 12:00:00"},
         {}},
        {"Asia/Tokyo",
         SeriesStep::Day,
         {"2024-01-04 10:00:00", "2024-01-05 00:00:00", "2024-01-06 00:00:00"},
         {}},
        {"Asia/Tokyo",
         SeriesStep::Day,
         {"2023-12-31 23:00:00", "2024-01-01 00:00:00", "2024-01-01 00:00:01"},
         {}},
        {"Asia/Tokyo",
         SeriesStep::Week,
         {"2024-01-07 00:00:00", "2024-01-14 00:00:00", "2024-01-20 10:00:00"},
         {}},
        {"Asia/Tokyo",
         SeriesStep::Week,
         {"2024-01-06 23:59:59", "2024-01-07 00:00:00", "2024-01-08 00:00:00"},
         {}},
        {"Asia/Tokyo",
         SeriesStep::Month,
         {"2023-11-15 08:00:00", "2023-12-01 00:00:00", "2024-01-01 00:00:00",
          "2024-02-01 00:00:00"},
         {}},
        {"Asia/Tokyo",
         SeriesStep::Month,
         {"2024-01-31 00:00:00", "2024-02-01 00:00:00", "2024-03-01 00:00:00",
          "2024-03-02 00:00:00"},
         {}},
        {"America/New_York",
         SeriesStep::Day,
         {"2024-03-09 12:00:00", "2024-03-10 00:00:00", "2024-03-11 00:00:00",
          "2024-03-12 00:00:00", "2024-03-12 12:00:00"},
         {12, 23, 24, 12}},
        {"America/New_York",
         SeriesStep::Day,
         {"2024-11-02 12:00:00", "2024-11-03 00:00:00", "2024-11-04 00:00:00",
          "2024-11-04 06:00:00"},
         {12, 25, 6}},
        {"Europe/Berlin",
         SeriesStep::Week,
         {"2024-03-27 00:00:00", "2024-03-31 00:00:00", "2024-04-07 00:00:00",
          "2024-04-08 00:00:00"},
         {96, 167, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " from " + c.moments.front());
        // Must come before the calls to Local and SeriesMoments, since both depend on the zone in
        // force.
        ScopedTimeZone zone(c.tz);
        std::vector<int64_t> expected;
        for (const char* m : c.moments) expected.push_back(Local(m));
        auto got = report::SeriesMoments(expected.front(), expected.back(), c.step);
        EXPECT_EQ(got, expected);
        // The expected moments are made with the library's own MakeLocalTime, so the lengths
        // written in hours are the independent check. The second condition keeps a result that is
        // too short from being read past its end.
        for (std::size_t i = 0; i < c.hours.size() && i + 1 < got.size(); ++i)
            EXPECT_EQ(got[i + 1] - got[i], c.hours[i] * 3600)
                << "between moments " << i << " and " << i + 1;
    }
}

TEST(SeriesMoments, AutoStepAndEmptyPeriods) {
    const int64_t start = Local("2024-01-04 10:00:00");
    // Auto keeps days up to 62 days, weeks from 63 to 731, and months from 732. Both sides of each
    // limit are tested.
    const struct {
        int64_t days;
        SeriesStep as;
    } cases[] = {{1, SeriesStep::Day},
                 {62, SeriesStep::Day},
                 {63, SeriesStep::Week},
                 {731, SeriesStep::Week},
                 {732, SeriesStep::Month}};
    for (const auto& c : cases) {
        int64_t end = start + c.days * 86400;
        EXPECT_EQ(report::SeriesMoments(start, end, SeriesStep::Auto),
                  report::SeriesMoments(start, end, c.as))
            << c.days << " days";
    }
    // An empty or reversed period gives the start alone, without an error.
    EXPECT_EQ(report::SeriesMoments(start, start, SeriesStep::Day), std::vector<int64_t>{start});
    EXPECT_EQ(report::SeriesMoments(start, start - 86400 * 3, SeriesStep::Day),
              std::vector<int64_t>{start});
    // 400 years of days would be 146,000 moments; the request is refused with an exception instead
    // of returning such a list. The cast is needed because the product, about 12.6 billion
    // seconds, does not fit in 32 bits.
    EXPECT_THROW(report::SeriesMoments(0, int64_t{400} * 365 * 86400, SeriesStep::Day),
                 std::length_error);
}

TEST(SeriesMoments, StepNames) {
    EXPECT_EQ(report::ParseSeriesStep("day"), SeriesStep::Day);
    EXPECT_EQ(report::ParseSeriesStep("week"), SeriesStep::Week);
    EXPECT_EQ(report::ParseSeriesStep("month"), SeriesStep::Month);
    EXPECT_EQ(report::ParseSeriesStep("auto"), SeriesStep::Auto);
    // Names must match exactly: another case, a plural or a trailing space is refused and not
    // corrected, and the empty string does not stand for a default.
    for (const char* bad : {"", "Day", "days", "year", "day "})
        EXPECT_EQ(report::ParseSeriesStep(bad), std::nullopt) << bad;
}

}  // namespace
