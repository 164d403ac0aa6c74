// The users overview.
//
// Against each user's own report and calendar: for every request of
// tests/data/reports, the overview of its database, period, scope and flag
// (every user at once) is compared row by row with the report and the
// calendar of that user for the same request, computed here one user at a
// time; with and without a daily goal and rest days; and the overview's
// statements are at most a fixed twelve, however many users the file has
// (seven where its answers hold whole numbers: edge.db takes the other way).
//
// On a small database built here: a user without sessions, a name that CSV
// must quote, two users of the same name (told apart by their ids), and the
// CSV and JSON forms read back.
//
// Questions hard for everyone, on a small file of three learners and one
// who never studied: the users who met each question, those at or below
// 90 % at the end, the joint rate and the order (most users low first, then
// the lowest joint rate).
//
// orvtamo-report --all-users: for every fixture request, the CSV is the
// library's and the JSON validates against docs/users-overview.schema.json
// (python3-jsonschema); "-" is standard output, which then carries nothing
// else; the options it does not take are usage errors.
#include "report/overview.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "db/sqliteplus.h"
#include "in_process.h"
#include "model/model.h"
#include "report/calendar.h"
#include "report/hard_questions.h"
#include "report/period.h"
#include "report/report.h"
#include "support.h"
#include "support/host_file.h"
#include "support/host_script.h"

namespace {

using namespace testsupport;

// Every figure of `row` against the report and calendar of its user for
// `request` (prepared), as the user's own analysis computes them.
void ExpectAgreesWithOwnReport(const report::UserOverview& row, report::AnalysisRequest request,
                               const sqliteplus::StatementPtr& db, int goal, int64_t now,
                               int restDays) {
    SCOPED_TRACE(fmt::format("uid {} goal {} rest days {}", row.uid, goal, restDays));
    request.uid = row.uid;
    report::BuildSqlFragments(request);
    report::ReportGenerator generator;
    generator.diagnostics = nullptr;
    const report::ReportFigures figures = generator.Compute(request, db);
    const report::Calendar calendar = report::ComputeCalendar(request, db, goal, now, restDays);

    EXPECT_EQ(row.studySeconds, figures.studySeconds) << "study time";
    EXPECT_EQ(row.studySecondsPerDay, figures.studySecondsPerDay) << "per day";
    ASSERT_EQ(row.modes.size(), figures.modes.size()) << "mode list";
    int64_t lowAtStart = 0, lowAtEnd = 0;
    for (std::size_t m = 0; m < row.modes.size(); ++m) {
        const auto& mine = row.modes[m];
        const auto& theirs = figures.modes[m];
        EXPECT_EQ(mine.mid, theirs.mid);
        EXPECT_EQ(mine.studySeconds, theirs.studySeconds) << "mode " << theirs.mid;
        EXPECT_EQ(mine.lowRateAtStart, theirs.lowRateAtStart) << "mode " << theirs.mid;
        EXPECT_EQ(mine.lowRateAtEnd, theirs.lowRateAtEnd) << "mode " << theirs.mid;
        lowAtStart += theirs.lowRateAtStart;
        lowAtEnd += theirs.lowRateAtEnd;
    }
    EXPECT_EQ(row.lowRateAtStart, lowAtStart);
    EXPECT_EQ(row.lowRateAtEnd, lowAtEnd);
    for (std::size_t g = 0; g < row.grades.size(); ++g) {
        EXPECT_EQ(row.grades[g].name, figures.grades[g].name);
        EXPECT_EQ(row.grades[g].atStart, figures.grades[g].atStart) << figures.grades[g].name;
        EXPECT_EQ(row.grades[g].atEnd, figures.grades[g].atEnd) << figures.grades[g].name;
        EXPECT_EQ(row.grades[g].shown, figures.grades[g].shown) << figures.grades[g].name;
    }

    const report::CalendarSummary& summary = calendar.summary;
    EXPECT_EQ(row.daysStudied, summary.studiedDays);
    EXPECT_EQ(row.goalDays, summary.goalDays);
    EXPECT_EQ(row.currentStreak, summary.currentStreak);
    EXPECT_EQ(row.longestStreak, summary.longestStreak);
    EXPECT_EQ(row.lastStudied, summary.lastStudied);
    int64_t sessions = 0, answers = 0, correct = 0;
    for (const report::CalendarDay& day : calendar.days) {
        sessions += day.sessions;
        answers += day.answers;
        correct += day.correct;
    }
    EXPECT_EQ(row.sessions, sessions);
    EXPECT_EQ(row.answers, answers);
    EXPECT_EQ(row.correct, correct);
}

// The overview of `request` (prepared), each row checked against its
// user's own analysis, with the statements it ran counted.
report::UsersOverview CheckOverview(sqliteplus::SqliteConnection& connection,
                                    const report::AnalysisRequest& request, int goal, int64_t now,
                                    int restDays = 0, int* statementCount = nullptr) {
    auto db = connection.createStatement();
    int statements = 0;
    connection.setStatementObserver([&](std::string_view) { ++statements; });
    report::UsersOverview overview = report::ComputeUsersOverview(request, db, goal, now, restDays);
    connection.setStatementObserver({});
    // Seven where every value the answers' reading meets is a whole number
    // (the sums then come from one reading), twelve otherwise.
    EXPECT_LE(statements, 12) << "a fixed number of statements for every user at once";
    if (statementCount) *statementCount = statements;

    const std::vector<model::User> users = model::listUsers(db);
    EXPECT_EQ(overview.users.size(), users.size()) << "one row per user";
    for (std::size_t u = 0; u < std::min(users.size(), overview.users.size()); ++u) {
        EXPECT_EQ(overview.users[u].uid, users[u].uid) << "the file's order";
        EXPECT_EQ(overview.users[u].name, users[u].name);
        ExpectAgreesWithOwnReport(overview.users[u], request, db, goal, now, restDays);
    }
    std::vector<int32_t> modes;
    for (const report::UserOverview& row : overview.users)
        for (const auto& mode : row.modes) modes.push_back(mode.mid);
    std::sort(modes.begin(), modes.end());
    modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
    EXPECT_EQ(overview.modes, modes) << "the per-mode columns: every user's modes";
    return overview;
}

class FixtureOverview : public ::testing::TestWithParam<std::string> {};

TEST_P(FixtureOverview, EveryRowIsItsUsersOwnReportAndCalendar) {
    const FixtureRequest fixture = LoadFixtureRequest(GetParam());
    ASSERT_EQ(fixture.tz, "Asia/Tokyo");
    sqliteplus::SqliteConnection connection;
    auto [db, request] = OpenPreparedFixture(connection, fixture);
    // Without and with a daily goal and rest days; "today" at the period's
    // end, and long after it (no current streak).
    for (auto [goal, restDays] : {std::pair{0, 0}, std::pair{10, 0}, std::pair{0, 2}}) {
        CheckOverview(connection, request, goal, fixture.end, restDays);
        CheckOverview(connection, request, goal, fixture.end + 400 * 86400, restDays);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureOverview, ::testing::ValuesIn(FixtureRequestNames()),
                         FixtureTestName());

// --- A small database ------------------------------------------------------------

int64_t Day(int day, int hour = 9) { return report::MakeLocalTime(2024, 3, day, hour, 0, 0); }

// Five users: alice (modes 3 and 5), a name with a comma and double
// quotes, two called "twin" (one studies, one not in the period), and
// nobody, who never studied.  Questions 1 to 4 in set 103.
std::string UsersSql() {
    testsupport::HostScript db;
    db.user(1, "alice").user(2, "Smith, \"Jo\"").user(3, "twin").user(4, "twin").user(5, "nobody");
    db.log(10, 1, 103, 3).log(11, 1, 103, 5).log(20, 2, 103, 3).log(30, 3, 103, 5);
    db.log(40, 4, 103, 3);
    for (int qid : {1, 2, 3, 4}) db.inSet(103, qid);
    db.add(
        R"(INSERT INTO memory_rate(uid,qid,level,l1_time,l2_time) VALUES(1,1,2,1709251200,1709600000);
INSERT INTO memory_rate(uid,qid,level,l1_time) VALUES(3,2,1,1709251200);)");
    // Each answer: question, seconds, correct, incorrect.
    struct Answer {
        int qid, seconds, correct, incorrect;
    };
    auto session = [&](int did, int lid, int64_t start, std::vector<Answer> answers) {
        db.session(did, lid, start, start + 1200);
        for (const Answer& a : answers) db.answer(did, a.qid, a.seconds, a.correct, a.incorrect);
    };
    session(1, 10, Day(4), {{1, 300, 1, 0}, {2, 200, 0, 1}});
    session(2, 11, Day(5), {{1, 100, 2, 0}});
    session(3, 10, Day(6), {{3, 400, 1, 1}});
    session(4, 20, Day(5), {{1, 60, 0, 1}});
    session(5, 30, Day(1), {{2, 500, 3, 0}});  // before the period
    session(6, 30, Day(6), {{2, 50, 1, 0}});
    session(7, 40, Day(2), {{4, 90, 0, 2}});  // before the period
    return db.sql();
}

class SmallOverview : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string path = ScratchPath("overview.db");
        if (!std::filesystem::exists(path)) testsupport::buildHostFile(UsersSql(), path);
        connection.open(path);
        db = connection.createStatement();
        request.start = Day(3, 0);
        request.end = Day(10, 0);
        report::PrepareRequest(request, db, 0, nullptr);
    }
    ScopedTimeZone zone{"Asia/Tokyo"};
    sqliteplus::SqliteConnection connection;
    sqliteplus::StatementPtr db;
    report::AnalysisRequest request;
};

TEST_F(SmallOverview, EveryUserARowOfHisOwn) {
    int statements = 0;
    const report::UsersOverview overview =
        CheckOverview(connection, request, 0, Day(6, 12), 0, &statements);
    EXPECT_EQ(statements, 7) << "whole numbers: the answers read once";
    ASSERT_EQ(overview.users.size(), 5u);
    struct Expected {
        int32_t uid;
        const char* name;
        int32_t seconds;
        int64_t sessions, answers, correct, days, current;
        const char* last;  // "" for none
    };
    const Expected expected[] = {
        {1, "alice", 1000, 3, 6, 4, 3, 3, "2024-03-06"},
        {2, "Smith, \"Jo\"", 60, 1, 1, 0, 1, 1, "2024-03-05"},
        {3, "twin", 50, 1, 1, 1, 1, 1, "2024-03-06"},
        {4, "twin", 0, 0, 0, 0, 0, 0, "2024-03-02"},
        {5, "nobody", 0, 0, 0, 0, 0, 0, ""},
    };
    for (std::size_t u = 0; u < 5; ++u) {
        const report::UserOverview& row = overview.users[u];
        SCOPED_TRACE(row.uid);
        EXPECT_EQ(row.uid, expected[u].uid);
        EXPECT_EQ(row.name, expected[u].name);
        EXPECT_EQ(row.studySeconds, expected[u].seconds);
        EXPECT_EQ(row.sessions, expected[u].sessions);
        EXPECT_EQ(row.answers, expected[u].answers);
        EXPECT_EQ(row.correct, expected[u].correct);
        EXPECT_EQ(row.daysStudied, expected[u].days);
        EXPECT_EQ(row.currentStreak, expected[u].current);
        EXPECT_EQ(row.lastStudied ? report::DateText(*row.lastStudied) : "", expected[u].last);
    }
    EXPECT_EQ(overview.users[4].modes.size(), 0u);
    EXPECT_FALSE(overview.users[4].CorrectRate());
    EXPECT_EQ(overview.modes, (std::vector<int32_t>{3, 5}));
    // Never-studied questions count: alice met nothing in mode 3 at the
    // start (the set's 4 questions), and 1, 2 and 3 by the end, 2 of them
    // at or below 90 % (plus question 4).
    ASSERT_EQ(overview.users[0].modes.size(), 2u);
    EXPECT_EQ(overview.users[0].modes[0].lowRateAtStart, 4);
    EXPECT_EQ(overview.users[0].modes[0].lowRateAtEnd, 3);
}

TEST_F(SmallOverview, CsvQuotesNamesAndKeepsBothTwins) {
    const report::UsersOverview overview = report::ComputeUsersOverview(request, db, 0, Day(6, 12));
    const std::vector<std::string> lines = Lines(report::UsersOverviewCsv(overview));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0],
              "uid,name,study_sec,sessions,answers,correct,days_studied,current_streak,"
              "longest_streak,last_studied,lowrate_end,lowrate_change,S,A,B,C,D,E,F,"
              "study_sec_m3,study_sec_m5,lowrate_m3,lowrate_m5");
    EXPECT_EQ(lines[1], "1,alice,1000,3,6,4,3,3,3,2024-03-06,6,-2,0,0,0,0,1,0,0,900,100,3,3");
    EXPECT_EQ(lines[2],
              "2,\"Smith, \"\"Jo\"\"\",60,1,1,0,1,1,1,2024-03-05,4,0,0,0,0,0,0,0,0,60,,4,");
    EXPECT_EQ(lines[3].substr(0, 7), "3,twin,");
    EXPECT_EQ(lines[4].substr(0, 7), "4,twin,");
    EXPECT_EQ(lines[5], "5,nobody,0,0,0,0,0,0,0,,0,0,0,0,0,0,0,0,0,,,,");
}

TEST_F(SmallOverview, JsonNamesEveryFigure) {
    const report::UsersOverview overview =
        report::ComputeUsersOverview(request, db, 15, Day(6, 12));
    const auto json = nlohmann::json::parse(report::UsersOverviewJson(overview, false));
    EXPECT_EQ(json.at("schema"), 1);
    EXPECT_EQ(json.at("goal_minutes"), 15);
    ASSERT_EQ(json.at("users").size(), 5u);
    const auto& alice = json.at("users")[0];
    EXPECT_EQ(alice.at("study").at("total_sec"), 1000);
    EXPECT_DOUBLE_EQ(alice.at("correct_rate").get<double>(), 4.0 / 6.0);
    EXPECT_EQ(alice.at("modes")[1].at("mid"), 5);
    EXPECT_EQ(json.at("users")[1].at("name"), "Smith, \"Jo\"");
    EXPECT_TRUE(json.at("users")[4].at("last_studied").is_null());
    EXPECT_TRUE(json.at("users")[4].at("correct_rate").is_null());
    EXPECT_EQ(json.at("users")[4].at("modes").size(), 0u);
}

// --- Questions hard for everyone ---------------------------------------------

// Users 1 to 3 answer in mode 3 (one session each, inside the period); user
// 4 never studies.  Question: per user correct/incorrect.
//   q1: 1 0/1  2 1/1+0/1  3 3/0     two low, three met
//   q2: 1 0/2                       one low, rate 0
//   q3: 1 1/0  2 1/0                none low
//   q4: 2 1/2                       one low, rate 1/3
// q5 is in the set and nobody meets it.
std::string HardSql() {
    testsupport::HostScript db;
    db.user(1, "a").user(2, "b").user(3, "c").user(4, "d");
    db.log(10, 1, 103, 3).log(20, 2, 103, 3).log(30, 3, 103, 3);
    for (int qid = 1; qid <= 5; ++qid) db.inSet(103, qid);
    struct Answer {
        int did, qid, correct, incorrect;
    };
    const Answer answers[] = {{1, 1, 0, 1}, {1, 2, 0, 2}, {1, 3, 1, 0}, {2, 1, 1, 0},
                              {2, 1, 0, 1}, {2, 3, 1, 0}, {2, 4, 1, 2}, {3, 1, 3, 0}};
    for (int did = 1; did <= 3; ++did) db.session(did, did * 10, Day(5), Day(5) + 600);
    for (const Answer& a : answers) db.answer(a.did, a.qid, 10, a.correct, a.incorrect);
    return db.sql();
}

TEST(HardQuestions, MostUsersLowFirstThenTheLowestJointRate) {
    ScopedTimeZone zone{"Asia/Tokyo"};
    const std::string path = ScratchPath("hard.db");
    testsupport::buildHostFile(HardSql(), path);
    sqliteplus::SqliteConnection connection;
    connection.open(path);
    auto db = connection.createStatement();
    report::AnalysisRequest request;
    request.start = Day(3, 0);
    request.end = Day(10, 0);
    report::PrepareRequest(request, db, 0, nullptr);

    const report::HardQuestions hard = report::ComputeHardQuestions(request, db);
    EXPECT_EQ(hard.users, 4);
    struct Expected {
        int32_t qid;
        int64_t met, low;
        double answers, correct;
    };
    const Expected expected[] = {
        {1, 3, 2, 6, 4}, {2, 1, 1, 2, 0}, {4, 1, 1, 3, 1}, {3, 2, 0, 2, 2}};
    ASSERT_EQ(hard.rows.size(), 4u) << "q5, met by nobody, is not listed";
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hard.rows[i].qid, expected[i].qid);
        EXPECT_EQ(hard.rows[i].usersMet, expected[i].met);
        EXPECT_EQ(hard.rows[i].usersLow, expected[i].low);
        EXPECT_EQ(hard.rows[i].answers.answers(), expected[i].answers);
        EXPECT_EQ(hard.rows[i].answers.correct, expected[i].correct);
    }
    const std::vector<std::string> csv = Lines(report::HardQuestionsCsv(hard));
    ASSERT_EQ(csv.size(), 5u);
    EXPECT_EQ(csv[0], "qid,question,users_met,users_low,answers,correct,correct_rate");
    EXPECT_EQ(csv[1], "1,,3,2,6,4,0.6667");
    EXPECT_EQ(csv[4], "3,,2,0,2,2,1.0000");
}

// --- The command line ---------------------------------------------------------

// The request's arguments without its user.
std::vector<std::string> EveryUserArguments(const FixtureRequest& fixture) {
    std::vector<std::string> args = CliArguments(fixture);
    auto uid = std::find(args.begin(), args.end(), "--uid");
    args.erase(uid, uid + 2);
    // The streaks' rules given, so that no settings file decides them.
    args.insert(args.end(), {"--goal", "0", "--rest-days", "0"});
    return args;
}

// The validator's messages for the files, or nothing when all are valid.
std::string SchemaErrors(const std::vector<std::string>& files,
                         const char* schema = ORV_OVERVIEW_SCHEMA) {
    std::vector<std::string> argv = {ORV_PYTHON, ORV_JSON_VALIDATOR, schema};
    argv.insert(argv.end(), files.begin(), files.end());
    RunResult run = RunProgram(argv);
    return run.status == 0 ? "" : "exit " + std::to_string(run.status) + ": " + run.out + run.err;
}

// orvtamo-report with `args` and `option` naming `csv`, then `json`: both
// succeed, and neither prints a report.
void WriteCsvAndJson(std::vector<std::string> args, const char* option, const std::string& csv,
                     const std::string& json) {
    args.insert(args.end(), {option, csv});
    const RunResult run = RunReportCli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "") << "no report";
    args.back() = json;
    ASSERT_EQ(RunReportCli(args).status, 0);
}

TEST(OverviewCommandLine, EveryFixtureRequestWritesTheLibrarysOverview) {
    std::vector<std::string> jsonFiles;
    for (const std::string& name : FixtureRequestNames()) {
        SCOPED_TRACE(name);
        const FixtureRequest fixture = LoadFixtureRequest(name);
        if (fixture.end < fixture.start) continue;  // a usage error on the command line
        const std::string csv = ScratchPath(name + "-users.csv");
        const std::string json = ScratchPath(name + "-users.json");
        std::vector<std::string> args = EveryUserArguments(fixture);
        ASSERT_NO_FATAL_FAILURE(WriteCsvAndJson(args, "--all-users", csv, json));
        jsonFiles.push_back(json);

        sqliteplus::SqliteConnection connection;
        auto [db, request] = OpenPreparedFixture(connection, fixture);
        const auto overview =
            report::ComputeUsersOverview(request, db, 0, static_cast<int64_t>(std::time(nullptr)));
        EXPECT_EQ(readFile(csv), report::UsersOverviewCsv(overview));
        EXPECT_EQ(readFile(json), report::UsersOverviewJson(overview, false) + "\n");
    }
    ASSERT_FALSE(jsonFiles.empty());
    EXPECT_EQ(SchemaErrors(jsonFiles), "");
}

TEST(OverviewCommandLine, HardQuestionsAreTheLibrarysAndValidate) {
    std::vector<std::string> jsonFiles;
    for (const char* name : {"basic-01", "ties-03", "edge-01", "empty-01"}) {
        SCOPED_TRACE(name);
        const FixtureRequest fixture = LoadFixtureRequest(name);
        const std::string csv = ScratchPath(std::string(name) + "-hard.csv");
        const std::string json = ScratchPath(std::string(name) + "-hard.json");
        std::vector<std::string> args = EveryUserArguments(fixture);
        args.erase(args.end() - 4, args.end());  // no --goal, --rest-days: no streaks here
        ASSERT_NO_FATAL_FAILURE(WriteCsvAndJson(args, "--hard-questions", csv, json));
        jsonFiles.push_back(json);

        sqliteplus::SqliteConnection connection;
        auto [db, request] = OpenPreparedFixture(connection, fixture);
        const report::HardQuestions hard = report::ComputeHardQuestions(request, db);
        EXPECT_EQ(readFile(csv), report::HardQuestionsCsv(hard));
        for (std::size_t i = 1; i < hard.rows.size(); ++i)
            EXPECT_GE(hard.rows[i - 1].usersLow, hard.rows[i].usersLow) << "most users low first";
    }
    EXPECT_EQ(SchemaErrors(jsonFiles, ORV_HARD_SCHEMA), "");
}

TEST(OverviewCommandLine, DashIsStandardOutputAndNothingElse) {
    const FixtureRequest fixture = LoadFixtureRequest("basic-01");
    std::vector<std::string> args = EveryUserArguments(fixture);
    args.insert(args.end(), {"--all-users", "-"});
    const RunResult run = RunReportCli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u) << "the header and three users";
    EXPECT_EQ(lines[0].rfind("uid,name,study_sec,", 0), 0u);
    EXPECT_EQ(lines[1].rfind("1,山田太郎,3665,", 0), 0u) << "the report's 学習時間 of user 1";
}

TEST(OverviewCommandLine, OptionsItDoesNotTakeAreUsageErrors) {
    const FixtureRequest fixture = LoadFixtureRequest("basic-01");
    const std::string csv = ScratchPath("refused-users.csv");
    struct Case {
        std::vector<std::string> extra;
        std::string message;
    };
    const Case cases[] = {
        {{"--all-users", csv, "--uid", "1"}, "--uid has no effect with --all-users"},
        {{"--all-users", csv, "--user", "suzuki"}, "--user has no effect with --all-users"},
        {{"--all-users", csv, "--json"}, "--json has no effect with --all-users"},
        {{"--all-users", csv, "--series", ScratchPath("s.csv")}, "--series has no effect"},
        {{"--all-users", csv, "--crlf"}, "--crlf has no effect"},
        {{"--all-users", ScratchPath("users.txt")}, "must end in .csv or .json"},
        {{"--all-users", "-", "--calendar", "-"}, "--calendar has no effect"},
        {{"--hard-questions", csv, "--uid", "1"}, "--uid has no effect with --hard-questions"},
        {{"--hard-questions", csv, "--goal", "5"}, "--goal needs"},
        {{"--all-users", "-", "--hard-questions", "-"}, "standard output"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = EveryUserArguments(fixture);
        args.erase(args.end() - 4, args.end());  // without --goal and --rest-days
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        SCOPED_TRACE(fmt::format("{}", fmt::join(c.extra, " ")));
        const RunResult run = RunReportCli(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(std::filesystem::exists(csv)) << "nothing written";
    }
}

}  // namespace
