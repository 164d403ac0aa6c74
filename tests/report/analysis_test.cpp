// Behaviours of the analysis the golden reports do not pin, on small host
// databases built here: which sessions belong to a period, periods that end
// before they start or have no length, modes used only outside the scope,
// the scopes that do not restrict, the progress of an unresolved set, the
// caption callback, and the one failure the analysis cannot absorb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>

#include "db/sqliteplus.h"
#include "model/schema.h"
#include "report/report.h"
#include "support.h"
#include "support/fixtures.h"
#include "support/host_file.h"

namespace {

using namespace testsupport;
using report::AnalysisRequest;
using report::ScopeKind;

constexpr int64_t k0900 = 1141948800;  // 2006-03-10 09:00 in Asia/Tokyo
constexpr int64_t kMinute = 60;

// One user; folder F with the sets A (questions 1-4) and B (5, 6).  Mode 3
// is studied in A, mode 5 in B, both from 09:00 to 09:30; a session of
// mode 3 in A has no length at 11:00.  Question 1 climbed to level 2 at
// 09:15.
const char* kStudySql = R"(
INSERT INTO user_info(uid,name) VALUES(1,'alice');
INSERT INTO element_info(eid,type,name) VALUES(200,0,'F');
INSERT INTO folder(eid,fid) VALUES(200,0);
INSERT INTO element_info(eid,type,name) VALUES(201,2,'A');
INSERT INTO folder(eid,fid) VALUES(201,200);
INSERT INTO element_info(eid,type,name) VALUES(202,2,'B');
INSERT INTO folder(eid,fid) VALUES(202,200);
INSERT INTO question(qid,question,answer) VALUES(1,'q','a');
INSERT INTO question(qid,question,answer) VALUES(2,'q','a');
INSERT INTO question(qid,question,answer) VALUES(3,'q','a');
INSERT INTO question(qid,question,answer) VALUES(4,'q','');
INSERT INTO question(qid,question,answer) VALUES(5,'q','a');
INSERT INTO question(qid,question,answer) VALUES(6,'q','a');
INSERT INTO section(sid,qid) VALUES(201,1);
INSERT INTO section(sid,qid) VALUES(201,2);
INSERT INTO section(sid,qid) VALUES(201,3);
INSERT INTO section(sid,qid) VALUES(201,4);
INSERT INTO section(sid,qid) VALUES(202,5);
INSERT INTO section(sid,qid) VALUES(202,6);
INSERT INTO log_id(lid,uid,eid,mid) VALUES(10,1,201,3);
INSERT INTO log_id(lid,uid,eid,mid) VALUES(11,1,202,5);
INSERT INTO element_log(lid,nAccomplish) VALUES(10,2);
INSERT INTO looped_questions(lid,qid) VALUES(10,1);
INSERT INTO looped_questions(lid,qid) VALUES(10,2);
INSERT INTO looped_questions(lid,qid) VALUES(10,2);
INSERT INTO daily_log(did,lid,StartTime,EndTime) VALUES(100,10,1141948800,1141950600);
INSERT INTO daily_log(did,lid,StartTime,EndTime) VALUES(101,11,1141948800,1141950600);
INSERT INTO daily_log(did,lid,StartTime,EndTime) VALUES(102,10,1141956000,1141956000);
INSERT INTO daily_question_log(did,qid,ReplySec,nc1,ni1) VALUES(100,1,60,1,0);
INSERT INTO daily_question_log(did,qid,ReplySec,nc1,ni1) VALUES(100,2,30,0,1);
INSERT INTO daily_question_log(did,qid,ReplySec,nc1,ni1) VALUES(101,5,45,1,0);
INSERT INTO daily_question_log(did,qid,ReplySec,nc1,ni1) VALUES(102,3,20,1,0);
INSERT INTO memory_rate(uid,qid,level,l1_time,l2_time) VALUES(1,1,2,1141945200,1141949700);
)";

class Host {
  public:
    explicit Host(const std::string& name, const std::string& extraSql = kStudySql,
                  const std::string& schemaSql = HostSchemaSql())
        : path_(ScratchPath(name + ".db")) {
        testsupport::buildHostFile(schemaSql + extraSql, path_);
        connection_.open(path_);
        db = connection_.createStatement();
    }
    ~Host() {
        connection_.close();
        std::remove(path_.c_str());
    }
    const std::string& path() const { return path_; }

    sqliteplus::StatementPtr db;

  private:
    std::string path_;
    sqliteplus::SqliteConnection connection_{schema::importPlan()};
};

struct Outcome {
    std::string report;
    std::string diagnostics;
    int32_t sid = 0;
};

Outcome Analyse(Host& host, int64_t start, int64_t end, ScopeKind scope, int32_t chosen = 0,
                bool includeUnlearned = true) {
    AnalysisRequest request;
    request.start = start;
    request.end = end;
    request.uid = 1;
    request.scope = scope;
    request.includeUnlearned = includeUnlearned;
    char* buffer = nullptr;
    std::size_t size = 0;
    std::unique_ptr<FILE, int (*)(FILE*)> sink(open_memstream(&buffer, &size), &std::fclose);
    Outcome outcome;
    report::PrepareRequest(request, host.db, chosen, sink.get());
    report::ReportGenerator generator;
    generator.diagnostics = sink.get();
    generator.Generate(request, host.db, outcome.report);
    sink.reset();
    outcome.diagnostics.assign(buffer, size);
    std::free(buffer);
    outcome.sid = request.sid;
    return outcome;
}

// The line of the report that begins with `head`, without its line end.
std::string LineStarting(const std::string& report, const std::string& head) {
    std::size_t at = report.rfind("\r\n" + head);
    if (at == std::string::npos) return "<missing " + head + ">";
    at += 2;
    return report.substr(at, report.find("\r\n", at) - at);
}

struct PeriodCase {
    const char* name;
    int64_t start;
    int64_t end;
    const char* timeLine;
    const char* modesLine;
};

class SessionsInPeriod : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(SessionsInPeriod, OnlyWhollyInsideSessionsCount) {
    Host host(std::string("period-") + GetParam().name);
    Outcome out = Analyse(host, GetParam().start, GetParam().end, ScopeKind::AllSets);
    EXPECT_EQ(LineStarting(out.report, "学習時間 : "), GetParam().timeLine);
    EXPECT_EQ(LineStarting(out.report, "学習モード : "), GetParam().modesLine);
}

INSTANTIATE_TEST_SUITE_P(Bounds, SessionsInPeriod,
                         ::testing::Values(
                             // 135 s over 1800 s: 6480 s a day.
                             PeriodCase{"both_bounds", k0900, k0900 + 30 * kMinute,
                                        "学習時間 : 2分15秒 (1時間48分00秒/日)",
                                        "学習モード : ４択モード、カードモード"},
                             PeriodCase{"start_minute_late", k0900 + kMinute, k0900 + 60 * kMinute,
                                        "学習時間 :  0秒 ( 0秒/日)", "学習モード : "},
                             PeriodCase{"end_minute_early", k0900 - 60 * kMinute,
                                        k0900 + 29 * kMinute, "学習時間 :  0秒 ( 0秒/日)",
                                        "学習モード : "},
                             PeriodCase{"end_before_start", k0900 + 30 * kMinute, k0900,
                                        "学習時間 :  0秒 ( 0秒/日)", "学習モード : "},
                             // A session without length at 10:00 lies inside the period without
                             // length at 11:00; the per-day figure of such a period is 0.
                             PeriodCase{"zero_length", k0900 + 120 * kMinute, k0900 + 120 * kMinute,
                                        "学習時間 : 20秒 ( 0秒/日)", "学習モード : ４択モード"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sets A (201) and E (205) and two groups that name no set, a NULL and a
// text sid, each holding one of the questions 1-4 studied at 09:00: the host's
// engine groups a NULL and a text by their own keys, and those take places in
// its grouping hash that decide the order of the tied sets; neither is listed.
struct SetsCase {
    const char* name;
    const char* sids;  // of questions 1 to 4, in this order of rows
    const char* line;
    const char* qids = "1 2 3 4";  // their ids
};

class TiedSets : public ::testing::TestWithParam<SetsCase> {};

TEST_P(TiedSets, FollowTheHostEnginesKeysAndListOnlySets) {
    std::string sql = R"(
INSERT INTO user_info(uid,name) VALUES(1,'alice');
INSERT INTO element_info(eid,type,name) VALUES(200,0,'F');
INSERT INTO folder(eid,fid) VALUES(200,0);
INSERT INTO element_info(eid,type,name) VALUES(201,2,'A');
INSERT INTO folder(eid,fid) VALUES(201,200);
INSERT INTO element_info(eid,type,name) VALUES(205,2,'E');
INSERT INTO folder(eid,fid) VALUES(205,200);
INSERT INTO log_id(lid,uid,eid,mid) VALUES(10,1,201,3);
INSERT INTO daily_log(did,lid,StartTime,EndTime) VALUES(100,10,1141948800,1141950600);
)";
    std::istringstream sids(GetParam().sids), qids(GetParam().qids);
    std::string qid;
    for (std::string sid; sids >> sid && qids >> qid;) {
        if (sid == "-") continue;
        sql += "INSERT INTO section(sid,qid) VALUES(" + sid + "," + qid + ");\n";
        sql += "INSERT INTO daily_question_log(did,qid,ReplySec,nc1,ni1) VALUES(100," + qid +
               ",10,1,0);\n";
    }
    Host host(std::string("tied-") + GetParam().name, sql);
    Outcome out = Analyse(host, k0900, k0900 + 30 * kMinute, ScopeKind::AllSets);
    EXPECT_EQ(LineStarting(out.report, "使用問題集 : "), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TiedSets,
    ::testing::Values(SetsCase{"sets_alone", "- 201 - 205", "使用問題集 : F/A, F/E"},
                      SetsCase{"null_and_text", "NULL 201 'abc' 205", "使用問題集 : F/E, F/A"},
                      SetsCase{"null_only", "NULL 201 - 205", "使用問題集 : F/E, F/A"},
                      // Ids far from the usual ones, in the same order by row and by text.
                      SetsCase{"sets_alone_large_ids", "- 201 - 205", "使用問題集 : F/A, F/E",
                               "16777216 16777217 16777218 16777219"},
                      SetsCase{"sets_alone_negative_ids", "- 201 - 205", "使用問題集 : F/A, F/E",
                               "-1 -2 -3 -4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Analysis, EndBeforeStartStillComparesMemoryLevels) {
    Host host("reversed-levels");
    // Question 1 is at level 2 at 09:30 (start) and level 1 at 09:00 (end).
    Outcome out = Analyse(host, k0900 + 30 * kMinute, k0900, ScopeKind::AllSets);
    EXPECT_EQ(LineStarting(out.report, " Level D"), " Level D :    0 (－    1)↓");
    EXPECT_EQ(LineStarting(out.report, " Level E"), " Level E :    1 (＋    1)↑");
}

TEST(Analysis, ModeUsedOnlyOutsideTheScopeIsListedWithNoTime) {
    Host host("outside-scope");
    Outcome out = Analyse(host, k0900, k0900 + 30 * kMinute, ScopeKind::OneSet, 201);
    EXPECT_EQ(LineStarting(out.report, "使用問題集 : "), "使用問題集 : F/A");
    EXPECT_EQ(LineStarting(out.report, "学習モード : "), "学習モード : ４択モード、カードモード");
    EXPECT_EQ(LineStarting(out.report, "学習時間 : "), "学習時間 : 1分30秒 (1時間12分00秒/日)");
    // " %13s" over the CP932 width: " 0秒" is 4 bytes wide, "1分30秒" 7.
    EXPECT_NE(out.report.find("\r\n" + std::string(10, ' ') + " 0秒 [カードモード]\r\n"),
              std::string::npos)
        << out.report;
    EXPECT_NE(out.report.find("\r\n" + std::string(7, ' ') + "1分30秒 [４択モード]\r\n"),
              std::string::npos)
        << out.report;
    // Progress: the chosen set's log for mode 3 (pass 3, 2 distinct looped
    // questions, 3 questions with both texts), none for mode 5.
    EXPECT_NE(out.report.find("\r\n進行状況 : \r\n [3回目]    2/3 [４択モード]\r\n [1回目]    0/3 "
                              "[カードモード]\r\n"),
              std::string::npos)
        << out.report;
}

struct UnrestrictedCase {
    const char* name;
    const char* extraSql;
    ScopeKind scope;
    int32_t chosen;
    int32_t sid;
};

class UnrestrictedScope : public ::testing::TestWithParam<UnrestrictedCase> {};

// sid 0 and -1 do not restrict: the report's study figures equal those of
// the scope "all sets".
TEST_P(UnrestrictedScope, AnalysesEverySet) {
    const auto& c = GetParam();
    Host host(std::string("unrestricted-") + c.name, std::string(kStudySql) + c.extraSql);
    Outcome all = Analyse(host, k0900, k0900 + 30 * kMinute, ScopeKind::AllSets);
    Outcome out = Analyse(host, k0900, k0900 + 30 * kMinute, c.scope, c.chosen);
    EXPECT_EQ(out.sid, c.sid);
    EXPECT_EQ(out.diagnostics.substr(0, out.diagnostics.find('\n')),
              "sid : " + std::to_string(c.sid));
    if (c.scope == ScopeKind::OneSet) {
        // Everything before the progress section equals the unrestricted
        // report, except the sets line, which names the chosen element.
        std::string head = out.report.substr(0, out.report.find("\r\n進行状況"));
        EXPECT_EQ(head.substr(head.find("\r\n学習モード")),
                  all.report.substr(all.report.find("\r\n学習モード")));
        EXPECT_NE(out.report.find("進行状況 : \r\n [1回目]    0/0 [４択モード]\r\n [1回目]    0/0 "
                                  "[カードモード]\r\n"),
                  std::string::npos)
            << out.report;
    } else {
        EXPECT_EQ(out.report, all.report);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scopes, UnrestrictedScope,
    ::testing::Values(UnrestrictedCase{"smart_missing", "", ScopeKind::SmartLearningList, 0, -1},
                      UnrestrictedCase{
                          "smart_is_folder",
                          "INSERT INTO element_info(eid,type,name) VALUES(300,0,'SmartLearning');"
                          "INSERT INTO folder(eid,fid) VALUES(300,0);"
                          "INSERT INTO element_info(eid,type,name) VALUES(301,0,'1');"
                          "INSERT INTO folder(eid,fid) VALUES(301,300);",
                          ScopeKind::SmartLearningList, 0, -1},
                      UnrestrictedCase{"none_checked", "", ScopeKind::None, 201, 0},
                      UnrestrictedCase{"one_set_unresolved", "", ScopeKind::OneSet, -1, -1},
                      UnrestrictedCase{"one_set_root", "", ScopeKind::OneSet, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Analysis, SmartLearningSetRestrictsAndIsNeverListed) {
    // The smart-learning set holds question 1 only; the sets line names the
    // other set holding it.
    Host host("smart-present",
              std::string(kStudySql) +
                  "INSERT INTO element_info(eid,type,name) VALUES(300,0,'SmartLearning');"
                  "INSERT INTO folder(eid,fid) VALUES(300,0);"
                  "INSERT INTO element_info(eid,type,name) VALUES(301,2,'1');"
                  "INSERT INTO folder(eid,fid) VALUES(301,300);"
                  "INSERT INTO section(sid,qid) VALUES(301,1);");
    Outcome out = Analyse(host, k0900, k0900 + 30 * kMinute, ScopeKind::SmartLearningList);
    EXPECT_EQ(out.sid, 301);
    EXPECT_EQ(LineStarting(out.report, "使用問題集 : "), "使用問題集 : F/A");
    EXPECT_EQ(LineStarting(out.report, "学習時間 : "), "学習時間 : 1分00秒 (48分00秒/日)");
}

TEST(Analysis, FragmentsKeepTheirBlanks) {
    AnalysisRequest request;
    request.start = k0900;
    request.end = k0900 + 30 * kMinute;
    request.uid = 7;
    for (int32_t sid : {0, -1}) {
        request.sid = sid;
        report::BuildSqlFragments(request);
        EXPECT_EQ(request.scopeFilter, "");
        EXPECT_EQ(
            request.studiedQuestionsSql,
            "SELECT qid FROM daily_question_log WHERE did IN  (SELECT did FROM daily_log WHERE "
            "1141948800 <= StartTime AND EndTime <= 1141950600   AND lid IN (SELECT lid FROM "
            "log_id WHERE uid=7))  GROUP BY qid");
    }
    request.sid = 201;
    report::BuildSqlFragments(request);
    EXPECT_EQ(request.scopeFilter, " AND qid IN (SELECT qid FROM section WHERE sid=201)");
    EXPECT_EQ(request.userLogsSql, "SELECT lid FROM log_id WHERE uid=7");
    EXPECT_EQ(
        request.studiedQuestionsSql,
        "SELECT qid FROM daily_question_log WHERE did IN  (SELECT did FROM daily_log WHERE "
        "1141948800 <= StartTime AND EndTime <= 1141950600   AND lid IN (SELECT lid FROM "
        "log_id WHERE uid=7))  AND qid IN (SELECT qid FROM section WHERE sid=201) GROUP BY qid");
}

TEST(Analysis, CaptionComesOnceAfterThePreliminaryQueries) {
    Host host("caption");
    AnalysisRequest request;
    request.start = k0900;
    request.end = k0900 + 30 * kMinute;
    request.uid = 1;
    report::PrepareRequest(request, host.db, 0, nullptr);
    std::string text;
    std::vector<std::string> captions;
    std::size_t lengthAtCaption = 99;
    report::ReportGenerator generator;
    generator.diagnostics = nullptr;
    generator.onCaption = [&](const std::string& caption) {
        captions.push_back(caption);
        lengthAtCaption = text.size();
    };
    generator.Generate(request, host.db, text);
    EXPECT_EQ(captions, std::vector<std::string>{"生成中"});
    EXPECT_EQ(lengthAtCaption, 0u);
}

// Without a `section` table the never-studied count cannot be read: the
// analysis fails with an error its caller can show, and only then.
TEST(Analysis, NeverStudiedCountFailureIsReported) {
    Host broken("no-section-table", std::string(kStudySql) + "DROP TABLE section;");
    EXPECT_THROW(Analyse(broken, k0900, k0900 + 30 * kMinute, ScopeKind::AllSets, 0, true),
                 report::AnalysisError);
    Outcome out = Analyse(broken, k0900, k0900 + 30 * kMinute, ScopeKind::AllSets, 0, false);
    EXPECT_EQ(LineStarting(out.report, "学習モード : "), "学習モード : ４択モード、カードモード");
}

// The sets line where sets tie, on the golden files: the SQLite 2 file's
// copy gives the studied questions from the import's lists of answers by
// session and never reads the answers for them, neither to count the sets
// nor to order the tied ones; an SQLite 3 copy of the same script has no
// lists and runs the statements.  Both give the golden report.
TEST(Analysis, StudiedSetsFromListsOrAnswersGiveTheGoldenReport) {
    std::map<std::string, std::string> sqlite3Copies;
    int requests = 0, answersRead = 0;
    for (const std::string& name : FixtureRequestNames()) {
        FixtureRequest fixture = LoadFixtureRequest(name);
        if (!name.starts_with("ties") || fixture.scope == "one") continue;
        SCOPED_TRACE(name);
        ++requests;
        std::string& copy = sqlite3Copies[fixture.database];
        if (copy.empty()) {
            copy = ScratchPath(fixture.database + ".sqlite3");
            testsupport::buildSqlite3(
                "BEGIN;" + readFile(std::string(ORV_TEST_DATA) + "/" + fixture.database + ".sql") +
                    ";COMMIT;",
                copy);
        }
        for (const std::string& path : {GoldenDatabase(fixture.database), copy}) {
            const bool sqlite2 = path != copy;
            sqliteplus::SqliteConnection connection(schema::importPlan());
            connection.open(path);
            bool answers = false;
            bool setsCounted = false;
            connection.setStatementObserver([&](std::string_view sql) {
                answers |= sql.starts_with("SELECT qid FROM daily_question_log WHERE did IN");
                setsCounted |= sql.starts_with("SELECT sid, count(qid) FROM section");
            });
            sqliteplus::StatementPtr db = connection.createStatement();
            AnalysisRequest request = AnalysisRequestOf(fixture);
            report::PrepareRequest(request, db, fixture.sid, nullptr);
            report::ReportGenerator generator;
            generator.diagnostics = nullptr;
            std::string text;
            generator.Generate(request, db, text);
            EXPECT_EQ(text, readFile(std::string(ORV_TEST_DATA) + "/reports/" + name + ".txt"))
                << (sqlite2 ? "SQLite 2" : "SQLite 3");
            EXPECT_EQ(setsCounted, !sqlite2);
            if (sqlite2)
                EXPECT_FALSE(answers);
            else
                answersRead += answers;
        }
    }
    EXPECT_GT(requests, 20);
    EXPECT_GT(answersRead, 20);  // every request whose sets tie
}

// The report of user 1 from 09:00 to 09:30 on a connection of its own to
// `host`, its figures and text, and how many of the statements it ran begin
// with `head`.
struct Observed {
    report::ReportFigures figures;
    std::string text;
    int statements = 0;
};

Observed RunObserved(Host& host, std::string_view head,
                     report::FigurePath path = report::FigurePath::Sweep,
                     std::vector<std::string>* statements = nullptr) {
    AnalysisRequest request;
    request.start = k0900;
    request.end = k0900 + 30 * kMinute;
    request.uid = 1;
    report::PrepareRequest(request, host.db, 0, nullptr);
    sqliteplus::SqliteConnection connection(schema::importPlan());
    connection.open(host.path());
    Observed run;
    connection.setStatementObserver([&](std::string_view sql) {
        run.statements += sql.starts_with(head);
        if (statements) statements->emplace_back(sql);
    });
    report::ReportGenerator generator;
    generator.diagnostics = nullptr;
    generator.figurePath = path;
    run.figures = generator.Compute(request, connection.createStatement());
    run.text = report::FormatReport(run.figures);
    return run;
}

// The low-rate counts come from one reading of the answers for both
// moments; the per-mode statements run only when that reading fails (here:
// no ni1 column), so that the failure shows their own lines, and the report
// is still written.
TEST(Analysis, LowRateCountsReadTheAnswersOnceUnlessThatFails) {
    const struct {
        const char* name;
        std::string sql;
        bool perModeStatements;
    } cases[] = {
        {"whole", kStudySql, false},
        {"no-ni1", std::string(kStudySql) + "ALTER TABLE daily_question_log DROP COLUMN ni1;",
         true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host(std::string("low-rate-") + c.name, c.sql);
        const Observed run = RunObserved(host, "SELECT qid FROM daily_log AS dl");
        EXPECT_EQ(run.statements > 0, c.perModeStatements) << run.statements;
        EXPECT_NE(run.text.find("[カードモード]\r\n\r\n記憶レベル"), std::string::npos) << run.text;
    }
}

// The study time comes from one reading of the answers where every ReplySec
// summed is an integer (the statements' floating-point sums are exact then,
// in any order); otherwise the statements run, and their sums (here a real
// and a text that reads as a number) are what the report shows.
TEST(Analysis, StudyTimeReadsTheAnswersOnceWhereItsSumsAreExact) {
    const std::string kSessionsWithoutKey =
        "CREATE TABLE kept AS SELECT * FROM daily_log; DROP TABLE daily_log;"
        "CREATE TABLE daily_log (did INTEGER, lid INTEGER, StartTime INTEGER, EndTime INTEGER);"
        "CREATE INDEX daily_log_lid ON daily_log(lid);"
        "INSERT INTO daily_log SELECT * FROM kept; DROP TABLE kept;";
    const struct {
        const char* name;
        std::string change;
        bool statements;
        int32_t total, mode3, mode5;
    } cases[] = {
        {"integers", "", false, 135, 90, 45},
        {"a real", "UPDATE daily_question_log SET ReplySec=30.75 WHERE qid=2;", true, 135, 90, 45},
        {"a real that adds up", "UPDATE daily_question_log SET ReplySec=29.5 WHERE qid IN (2,5);",
         true, 119, 89, 29},
        {"a text", "UPDATE daily_question_log SET ReplySec='12abc' WHERE qid=5;", true, 102, 90,
         12},
        // A file whose did is not the table's key: session 101 under a log
        // of each mode is counted once in the whole and in each mode.
        {"a session in two modes",
         kSessionsWithoutKey + "INSERT INTO daily_log(did,lid,StartTime,EndTime) "
                               "VALUES(101,10,1141948800,1141950600);",
         true, 135, 135, 45},
        {"a session twice in one mode",
         kSessionsWithoutKey + "INSERT INTO daily_log(did,lid,StartTime,EndTime) "
                               "VALUES(100,10,1141948800,1141950600);",
         false, 135, 90, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host(std::string("study-time-") + c.name, std::string(kStudySql) + c.change);
        const Observed run = RunObserved(host, "SELECT sum(ReplySec) FROM daily_question_log");
        const report::ReportFigures& figures = run.figures;
        EXPECT_EQ(run.statements > 0, c.statements) << run.statements;
        EXPECT_EQ(figures.studySeconds, c.total);
        ASSERT_EQ(figures.modes.size(), 2u);
        EXPECT_EQ(figures.modes[0].studySeconds, c.mode3);
        EXPECT_EQ(figures.modes[1].studySeconds, c.mode5);
    }
}

// The switch of the figures' path: on the sweep path every figure that has
// both forms is read by its sweep's statements and none of its own; with
// FigurePath::Statements by its own statements and none of the sweep's, and
// the report is the same.  (The golden reports hold on both paths:
// golden_test.cpp.)
TEST(Analysis, TheStatementPathRunsEachFiguresOwnStatements) {
    const struct {
        const char* figure;
        const char* head;  // of the statements that read it on that path
        bool sweep;
    } statements[] = {
        {"low-rate count", "SELECT qid FROM daily_log AS dl", false},
        {"never-studied count", "SELECT count(*) FROM section WHERE qid NOT IN", false},
        {"study time", "SELECT sum(ReplySec) FROM daily_question_log", false},
        {"sets' counts", "SELECT sid, count(qid) FROM section", false},
        {"low-rate count", "SELECT lid, qid, sum(nc1), sum(ni1), max(EndTime)", true},
        {"study time", "SELECT did, ReplySec FROM daily_question_log", true},
        {"sets' counts", "SELECT sid, typeof(sid), qid, typeof(qid) FROM section", true},
    };
    Host host("figure-paths");
    std::vector<std::string> sweepRan, statementsRan;
    const Observed sweep = RunObserved(host, "", report::FigurePath::Sweep, &sweepRan);
    const Observed statement =
        RunObserved(host, "", report::FigurePath::Statements, &statementsRan);
    EXPECT_EQ(statement.text, sweep.text);
    ASSERT_EQ(sweep.figures.modes.size(), 2u);
    EXPECT_EQ(sweep.figures.studySeconds, 135);
    auto ran = [](const std::vector<std::string>& all, const char* head) {
        return std::count_if(all.begin(), all.end(),
                             [&](const std::string& sql) { return sql.starts_with(head); });
    };
    for (const auto& c : statements) {
        SCOPED_TRACE(std::string(c.figure) + ": " + c.head);
        EXPECT_EQ(ran(sweepRan, c.head) > 0, c.sweep);
        EXPECT_EQ(ran(statementsRan, c.head) > 0, !c.sweep);
    }
    // Per mode (two) and moment (two): the low-rate statement and the
    // questions met; the study time of the whole and of each mode.
    EXPECT_EQ(ran(statementsRan, "SELECT qid FROM daily_log AS dl"), 8);
    EXPECT_EQ(ran(statementsRan, "SELECT sum(ReplySec) FROM daily_question_log"), 3);
}

}  // namespace
