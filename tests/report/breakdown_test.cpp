// The breakdown by question set, folder and hour of the week.
//
// Against the report: for every request of tests/data/reports with a
// length, the sets' study seconds add up to the report's 学習時間 in total
// and per mode, and so do the week's cells; every set's low-rate counts,
// grades and progress are those of the report of the same request with
// that set as its scope.
//
// On a small database built here, in Berlin: a session from 23:59 into the
// next day, a week across the change to summer time, a set under two
// folders (and twice under one), a set whose sessions have no answer with
// ReplySec > 0, a set outside the folder tree.  Then rows handed in: a
// folder chain that comes back on itself, a session standing twice.
#include "report/breakdown.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "db/sqliteplus.h"
#include "in_process.h"
#include "report/period.h"
#include "report/report.h"
#include "support.h"
#include "support/host_script.h"

namespace {

using namespace testsupport;

// The fields of one CSV line, quoted fields unquoted, empty ones kept.
std::vector<std::string> CsvFields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

report::ReportFigures ReportOf(report::AnalysisRequest request, const sqliteplus::StatementPtr& db,
                               report::ScopeKind scope, int32_t sid) {
    request.scope = scope;
    report::PrepareRequest(request, db, sid, nullptr);
    report::ReportGenerator generator;
    generator.diagnostics = nullptr;
    return generator.Compute(request, db);
}

// The report's figures with one set as scope, as a set row carries them.
void ExpectSameSetFigures(const report::ReportFigures& row, const report::ReportFigures& report,
                          const std::string& what) {
    ASSERT_EQ(row.modes.size(), report.modes.size()) << what;
    for (std::size_t m = 0; m < report.modes.size(); ++m) {
        const auto& a = row.modes[m];
        const auto& b = report.modes[m];
        EXPECT_EQ(a.mid, b.mid) << what;
        EXPECT_EQ(a.lowRateAtStart, b.lowRateAtStart) << what << " mode " << b.mid;
        EXPECT_EQ(a.lowRateAtEnd, b.lowRateAtEnd) << what << " mode " << b.mid;
        EXPECT_EQ(a.progress.pass, b.progress.pass) << what << " mode " << b.mid;
        EXPECT_EQ(a.progress.done, b.progress.done) << what << " mode " << b.mid;
        EXPECT_EQ(a.progress.total, b.progress.total) << what << " mode " << b.mid;
    }
    for (std::size_t g = 0; g < report.grades.size(); ++g) {
        EXPECT_EQ(row.grades[g].atStart, report.grades[g].atStart) << what << " grade " << g;
        EXPECT_EQ(row.grades[g].atEnd, report.grades[g].atEnd) << what << " grade " << g;
    }
}

class FixtureBreakdown : public ::testing::TestWithParam<std::string> {};

TEST_P(FixtureBreakdown, AgreesWithTheReport) {
    const FixtureRequest fixture = LoadFixtureRequest(GetParam());
    ScopedTimeZone zone(fixture.tz.c_str());
    sqliteplus::SqliteConnection connection;
    connection.open(GoldenDatabase(fixture.database));
    auto db = connection.createStatement();
    report::AnalysisRequest request = AnalysisRequestOf(fixture);
    const report::ReportFigures whole = ReportOf(request, db, request.scope, fixture.sid);
    report::PrepareRequest(request, db, fixture.sid, nullptr);
    const report::Breakdown breakdown = report::ComputeBreakdown(request, db);

    std::vector<int32_t> modes;
    for (const auto& mode : whole.modes) modes.push_back(mode.mid);
    ASSERT_EQ(breakdown.modes, modes);
    auto expectSums = [&](const std::vector<const report::BreakdownSums*>& parts,
                          const char* what) {
        double total = 0;
        std::vector<double> perMode(modes.size(), 0.0);
        for (const report::BreakdownSums* sums : parts) {
            total += sums->studySeconds;
            for (std::size_t m = 0; m < modes.size(); ++m) perMode[m] += sums->modeSeconds.at(m);
        }
        EXPECT_EQ(AsReportReadsIt(total), whole.studySeconds) << what;
        for (std::size_t m = 0; m < modes.size(); ++m)
            EXPECT_EQ(AsReportReadsIt(perMode[m]), whole.modes[m].studySeconds)
                << what << " of mode " << modes[m];
    };
    std::vector<const report::BreakdownSums*> sets, cells;
    int64_t setSessions = 0, cellSessions = 0;
    for (const report::BreakdownEntry& entry : breakdown.entries) {
        if (entry.kind != report::BreakdownKind::Set) continue;
        sets.push_back(&entry.sums);
        setSessions += entry.sums.sessions;
        ExpectSameSetFigures(
            entry.report,
            ReportOf(AnalysisRequestOf(fixture), db, report::ScopeKind::OneSet, entry.eid),
            "set " + std::to_string(entry.eid));
    }
    for (const auto& day : breakdown.week)
        for (const report::BreakdownSums& cell : day) {
            cells.push_back(&cell);
            cellSessions += cell.sessions;
        }
    expectSums(sets, "the sets' study time");
    expectSums(cells, "the cells' study time");
    EXPECT_EQ(setSessions, cellSessions);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureBreakdown,
                         ::testing::ValuesIn(FixtureRequestNamesWithLength()), FixtureTestName());

// --- A small database, in Berlin ------------------------------------------------

int64_t Local(int month, int day, int hour, int minute) {
    return report::MakeLocalTime(2024, month, day, hour, minute, 0);
}

// Folders 100 問題集 and 101 Extra under the root, 102 Sub under 問題集.
// Set 200 A lies in Sub, in 問題集 itself and in Extra; 201 B in 問題集;
// 202 C in no folder.  User 1's logs: 10 (A, mode 3), 11 (A, mode 5),
// 12 (B, mode 3), 13 (C, mode 3); user 2's 20 (A, mode 3).
// Summer time begins on Sunday 31 March 2024 at 02:00.
std::string SmallSql() {
    testsupport::HostScript db;
    db.user(1, "alice").user(2, "bob");
    db.add(R"(INSERT INTO element_info(eid,type,name) VALUES(100,0,'問題集');
INSERT INTO element_info(eid,type,name) VALUES(101,0,'Extra');
INSERT INTO element_info(eid,type,name) VALUES(102,0,'Sub');
INSERT INTO element_info(eid,type,name) VALUES(200,2,'A');
INSERT INTO element_info(eid,type,name) VALUES(201,2,'B, "quoted"');
INSERT INTO element_info(eid,type,name) VALUES(202,2,'C');
INSERT INTO folder(eid,fid) VALUES(100,0);
INSERT INTO folder(eid,fid) VALUES(101,0);
INSERT INTO folder(eid,fid) VALUES(102,100);
INSERT INTO folder(eid,fid) VALUES(200,102);
INSERT INTO folder(eid,fid) VALUES(200,100);
INSERT INTO folder(eid,fid) VALUES(200,101);
INSERT INTO folder(eid,fid) VALUES(201,100);)");
    db.log(10, 1, 200, 3).log(11, 1, 200, 5).log(12, 1, 201, 3).log(13, 1, 202, 3);
    db.log(20, 2, 200, 3);
    db.add(R"(INSERT INTO element_log(lid,nAccomplish) VALUES(10,2);
INSERT INTO looped_questions(lid,qid) VALUES(10,1);)");
    db.inSet(200, 1).inSet(200, 2).inSet(201, 3).inSet(201, 4).inSet(202, 5);
    db.add(R"(INSERT INTO question(qid,question,answer) VALUES(1,'q','a');
INSERT INTO question(qid,question,answer) VALUES(2,'q','a');
INSERT INTO question(qid,question,answer) VALUES(3,'q','a');
INSERT INTO question(qid,question,answer) VALUES(4,'q','');
INSERT INTO question(qid,question,answer) VALUES(5,'q','a');)");
    auto session = [&](int did, int lid, int64_t start, int64_t end,
                       std::vector<std::array<int, 4>> answers) {
        db.session(did, lid, start, end);
        for (auto [qid, seconds, nc1, ni1] : answers) db.answer(did, qid, seconds, nc1, ni1);
    };
    session(1, 10, Local(3, 29, 23, 59), Local(3, 30, 0, 20), {{{1, 600, 2, 1}}, {{2, 300, 1, 0}}});
    session(2, 11, Local(3, 30, 10, 0), Local(3, 30, 10, 10), {{{1, 200, 1, 1}}});
    session(3, 12, Local(3, 31, 10, 0), Local(3, 31, 10, 5), {{{3, 0, 1, 2}}});
    session(4, 13, Local(4, 1, 9, 30), Local(4, 1, 9, 40), {{{5, 100, 3, 0}}});
    session(5, 20, Local(3, 30, 10, 0), Local(3, 30, 10, 10), {{{1, 999, 1, 0}}});
    session(6, 10, Local(4, 10, 9, 0), Local(4, 10, 9, 10), {{{1, 999, 1, 0}}});
    db.add(
        fmt::format("INSERT INTO memory_rate(uid,qid,level,l1_time,l2_time) VALUES(1,1,2,{},{});",
                    Local(3, 1, 0, 0), Local(3, 30, 0, 0)));
    return db.sql();
}

class SmallBreakdown : public ::testing::Test {
  protected:
    void SetUp() override {
        db = OpenScratchDatabase(connection, "breakdown.db", SmallSql());
        request = PreparedRequest(db, Local(3, 25, 0, 0), Local(4, 7, 0, 0));
    }
    const report::BreakdownEntry& Entry(const report::Breakdown& b, int32_t eid) {
        for (const report::BreakdownEntry& entry : b.entries)
            if (entry.eid == eid) return entry;
        throw std::runtime_error("no entry " + std::to_string(eid));
    }
    ScopedTimeZone zone{"Europe/Berlin"};
    sqliteplus::SqliteConnection connection;
    sqliteplus::StatementPtr db;
    report::AnalysisRequest request;
};

TEST_F(SmallBreakdown, SetsAndFolders) {
    const report::Breakdown b = report::ComputeBreakdown(request, db);
    ASSERT_EQ(b.modes, (std::vector<int32_t>{3, 5}));
    const struct Row {
        int32_t eid;
        report::BreakdownKind kind;
        const char* path;
        double seconds;
        std::vector<double> modes;
        int64_t sessions, answers, correct;
        int64_t first, last;
    } rows[] = {
        {200,
         report::BreakdownKind::Set,
         "問題集/Sub/A",
         1100,
         {900, 200},
         2,
         6,
         4,
         Local(3, 29, 23, 59),
         Local(3, 30, 10, 0)},
        // Sessions without an answer with ReplySec > 0: no time, but counted.
        {201,
         report::BreakdownKind::Set,
         "問題集/B, \"quoted\"",
         0,
         {0, 0},
         1,
         3,
         1,
         Local(3, 31, 10, 0),
         Local(3, 31, 10, 0)},
        {202,
         report::BreakdownKind::Set,
         "C",
         100,
         {100, 0},
         1,
         3,
         3,
         Local(4, 1, 9, 30),
         Local(4, 1, 9, 30)},
        // A once, though it lies in 問題集 both directly and through Sub.
        {100,
         report::BreakdownKind::Folder,
         "問題集",
         1100,
         {900, 200},
         3,
         9,
         5,
         Local(3, 29, 23, 59),
         Local(3, 31, 10, 0)},
        {101,
         report::BreakdownKind::Folder,
         "Extra",
         1100,
         {900, 200},
         2,
         6,
         4,
         Local(3, 29, 23, 59),
         Local(3, 30, 10, 0)},
        {102,
         report::BreakdownKind::Folder,
         "問題集/Sub",
         1100,
         {900, 200},
         2,
         6,
         4,
         Local(3, 29, 23, 59),
         Local(3, 30, 10, 0)},
    };
    ASSERT_EQ(b.entries.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const report::BreakdownEntry& e = b.entries[i];
        SCOPED_TRACE(row.eid);
        EXPECT_EQ(e.eid, row.eid);
        EXPECT_EQ(e.kind, row.kind);
        EXPECT_EQ(e.path, row.path);
        EXPECT_EQ(e.sums.studySeconds, row.seconds);
        EXPECT_EQ(e.sums.modeSeconds, row.modes);
        EXPECT_EQ(e.sums.sessions, row.sessions);
        EXPECT_EQ(e.sums.answers, row.answers);
        EXPECT_EQ(e.sums.correct, row.correct);
        EXPECT_EQ(e.sums.firstSession, row.first);
        EXPECT_EQ(e.sums.lastSession, row.last);
    }
    EXPECT_EQ(*Entry(b, 201).sums.CorrectRate(), 1.0 / 3);
    EXPECT_EQ(*Entry(b, 201).sums.SecondsPerAnswer(), 0.0);

    // The set's report figures: A is log 10's third pass with one question
    // done of its two; B has one question with both texts.
    const report::ReportFigures& a = Entry(b, 200).report;
    EXPECT_EQ(a.modes[0].progress.pass, 3);
    EXPECT_EQ(a.modes[0].progress.done, 1);
    EXPECT_EQ(a.modes[0].progress.total, 2);
    EXPECT_EQ(Entry(b, 201).report.modes[0].progress.total, 1);
    for (int32_t sid : {200, 201, 202}) {
        report::AnalysisRequest one = request;
        one.scope = report::ScopeKind::OneSet;
        ExpectSameSetFigures(Entry(b, sid).report, ReportOf(one, db, one.scope, sid),
                             "set " + std::to_string(sid));
    }

    // The tree as the chooser shows it: Extra{A}, 問題集{A, B, Sub{A}}, then C.
    std::function<std::string(const std::vector<report::BreakdownNode>&)> shape =
        [&](const std::vector<report::BreakdownNode>& nodes) {
            std::string out;
            for (const report::BreakdownNode& node : nodes) {
                out += std::to_string(b.entries[node.entry].eid);
                if (!node.children.empty()) out += "{" + shape(node.children) + "}";
                out += " ";
            }
            return out;
        };
    EXPECT_EQ(shape(b.tree), "101{200 } 100{200 201 102{200 } } 202 ");
}

TEST_F(SmallBreakdown, WeekByLocalStartTime) {
    const report::Breakdown b = report::ComputeBreakdown(request, db);
    const struct {
        int weekday, hour;
        double seconds;
        int64_t sessions, answers;
    } cells[] = {
        {5, 23, 900, 1, 4},  // Friday 23:59 to Saturday 00:20: Friday's hour 23
        {6, 10, 200, 1, 2},  // Saturday, winter time
        {0, 10, 0, 1, 3},    // Sunday, summer time since 02:00
        {1, 9, 100, 1, 3},   // Monday
    };
    double total = 0;
    int64_t sessions = 0;
    for (const auto& day : b.week)
        for (const report::BreakdownSums& cell : day) {
            total += cell.studySeconds;
            sessions += cell.sessions;
        }
    EXPECT_EQ(total, 1200);
    EXPECT_EQ(sessions, 4);
    for (const auto& c : cells) {
        const report::BreakdownSums& cell =
            b.week[static_cast<std::size_t>(c.weekday)][static_cast<std::size_t>(c.hour)];
        SCOPED_TRACE(fmt::format("{} {}", c.weekday, c.hour));
        EXPECT_EQ(cell.studySeconds, c.seconds);
        EXPECT_EQ(cell.sessions, c.sessions);
        EXPECT_EQ(cell.answers, c.answers);
    }
    EXPECT_EQ(ReportOf(request, db, report::ScopeKind::AllSets, 0).studySeconds, 1200);
}

TEST_F(SmallBreakdown, ScopeOfOneSetFiltersTheAnswers) {
    report::AnalysisRequest one = request;
    one.scope = report::ScopeKind::OneSet;
    report::PrepareRequest(one, db, 202, nullptr);
    const report::Breakdown b = report::ComputeBreakdown(one, db);
    // Only C's questions are in scope: the other sets' sessions have none.
    ASSERT_EQ(b.entries.size(), 1u);
    EXPECT_EQ(b.entries[0].eid, 202);
    EXPECT_EQ(b.entries[0].sums.studySeconds, 100);
    ASSERT_EQ(b.tree.size(), 1u);
}

TEST_F(SmallBreakdown, CsvQuotesPathsAndLeavesEmptyWhatIsNot) {
    const std::string csv = report::BreakdownSetsCsv(report::ComputeBreakdown(request, db));
    const std::vector<std::string> lines = Lines(csv);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].rfind("eid,path,kind,study_sec,sessions,answers,correct,", 0), 0u);
    EXPECT_NE(lines[0].find(",study_sec_m3,study_sec_m5,lowrate_m3,lowrate_m5,"),
              std::string::npos);
    EXPECT_EQ(lines[2].rfind("201,\"問題集/B, \"\"quoted\"\"\",set,0,1,3,1,", 0), 0u) << lines[2];
    const std::vector<std::string> header = CsvFields(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(CsvFields(lines[i]).size(), header.size()) << lines[i];
    EXPECT_EQ(CsvFields(lines[2])[1], "問題集/B, \"quoted\"");
    // A folder has no report of its own: its report columns are empty.
    const std::vector<std::string> folder = CsvFields(lines[4]);
    EXPECT_EQ(folder[2], "folder");
    EXPECT_EQ(folder.back(), "");
}

// --- The command line --------------------------------------------------------------

// For every golden request with a length: --sets (JSON) and --hours (CSV)
// beside the golden report, whose study time they add up to; each set's
// figures as orvtamo-report --sid of that set --json gives them.  Every JSON
// written is then validated against its schema, in one python3 run.
TEST(BreakdownCommandLine, EveryGoldenRequestAgreesWithTheReport) {
    std::vector<std::string> setsFiles, hoursFiles;
    for (const std::string& name : FixtureRequestNamesWithLength()) {
        SCOPED_TRACE(name);
        const FixtureRequest fixture = LoadFixtureRequest(name);
        ScopedTimeZone zone(fixture.tz.c_str());
        if (RefusedOnTheCommandLine(fixture)) continue;
        const std::string base = std::string(ORV_TEST_DATA) + "/reports/" + name;
        const std::string text = readFile(base + ".txt");
        const std::string sets = ScratchPath(name + "-sets.json");
        const std::string hoursJson = ScratchPath(name + "-hours.json");
        const std::string hours = ScratchPath(name + "-hours.csv");
        std::vector<std::string> args = CliArguments(fixture);
        args.insert(args.end(), {"--crlf", "--sets", sets, "--hours", hours});
        RunResult run = RunReportCli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, text);
        args = CliArguments(fixture);
        args.insert(args.end(), {"--hours", hoursJson});
        ASSERT_EQ(RunReportCli(args).status, 0);
        setsFiles.push_back(sets);
        hoursFiles.push_back(hoursJson);

        const auto json = nlohmann::json::parse(readFile(sets));
        const std::vector<int32_t> modes = json["request"]["modes"];
        const ReportStudyTime time = StudyTimeOfReport(text, modes.size());
        double total = 0;
        std::vector<double> perMode(modes.size(), 0.0);
        for (const auto& entry : json["entries"]) {
            if (entry["kind"] != "set") continue;
            total += entry["study_sec"].get<double>();
            for (std::size_t m = 0; m < modes.size(); ++m)
                perMode[m] += entry["modes"][m]["study_sec"].get<double>();
            FixtureRequest one = fixture;
            one.scope = "one";
            one.sid = entry["eid"];
            std::vector<std::string> oneArgs = CliArguments(one);
            oneArgs.push_back("--json");
            const RunResult report = RunReportCli(oneArgs);
            ASSERT_EQ(report.status, 0) << report.err;
            const auto expected = nlohmann::json::parse(report.out);
            const auto& figures = entry["report"];
            for (std::size_t m = 0; m < modes.size(); ++m) {
                EXPECT_EQ(figures["modes"][m]["lowrate"], expected["modes"][m]["lowrate"]);
                EXPECT_EQ(figures["modes"][m]["progress"], expected["modes"][m]["progress"]);
            }
            for (const auto& [grade, counts] : figures["grades"].items()) {
                const nlohmann::json none = {{"start", 0}, {"end", 0}};
                EXPECT_EQ(counts, expected["grades"].value(grade, none)) << grade;
            }
        }
        EXPECT_EQ(AsReportReadsIt(total), time.total);
        for (std::size_t m = 0; m < modes.size(); ++m)
            EXPECT_EQ(AsReportReadsIt(perMode[m]), time.perMode[m]) << "mode " << modes[m];

        const std::vector<std::string> lines = Lines(readFile(hours));
        ASSERT_EQ(lines.size(), 169u);
        EXPECT_EQ(lines[0].rfind("weekday,hour,study_sec,sessions,answers,correct,", 0), 0u);
        double cells = 0;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::vector<std::string> fields = CsvFields(lines[i]);
            EXPECT_EQ(fields[0], std::to_string((i - 1) / 24));
            EXPECT_EQ(fields[1], std::to_string((i - 1) % 24));
            cells += std::stod(fields[2]);
        }
        EXPECT_EQ(AsReportReadsIt(cells), time.total);
    }
    auto validate = [](const char* schema, const std::vector<std::string>& files) {
        std::vector<std::string> argv = {ORV_PYTHON, ORV_JSON_VALIDATOR, schema};
        argv.insert(argv.end(), files.begin(), files.end());
        const RunResult run = RunProgram(argv);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
    };
    ASSERT_FALSE(setsFiles.empty());
    validate(ORV_SETS_SCHEMA, setsFiles);
    validate(ORV_HOURS_SCHEMA, hoursFiles);
}

// Bad names and places, as the other outputs: a usage error for a name of
// another kind or two outputs on standard output, a failure with one line
// and no file for a place that cannot be written; "-" carries the CSV
// instead of the report.
TEST(BreakdownCommandLine, BadInputAndStandardOutput) {
    const FixtureRequest fixture = LoadFixtureRequest("basic-01");
    const std::string missing = ScratchPath("no-such-folder") + "/sets.csv";
    const struct {
        std::vector<std::string> extra;
        int status;
    } cases[] = {
        {{"--sets", ScratchPath("sets.txt")}, 2},
        {{"--hours", ScratchPath("hours.xml")}, 2},
        {{"--sets", "-", "--hours", "-"}, 2},
        {{"--sets", "-", "--series", "-"}, 2},
        {{"--sets", missing}, 1},
        {{"--hours", ScratchPath("no-such-folder") + "/hours.json"}, 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = CliArguments(fixture);
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const RunResult run = RunReportCli(args);
        EXPECT_EQ(run.status, c.status) << c.extra[1] << ": " << run.err;
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(ScratchPath("sets.txt")));
    EXPECT_FALSE(std::filesystem::exists(ScratchPath("no-such-folder")));

    std::vector<std::string> args = CliArguments(fixture);
    args.insert(args.end(), {"--sets", "-"});
    const RunResult run = RunReportCli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("eid,path,kind,study_sec,sessions,answers,correct,", 0), 0u) << run.out;
}

#ifdef ORV_HAVE_CHART_PLUGIN
// --hours with a picture's name draws the grid through the chart plug-in.
TEST(BreakdownCommandLine, HoursAsPictures) {
    const FixtureRequest fixture = LoadFixtureRequest("basic-01");
    ScopedTimeZone zone(fixture.tz.c_str());
    for (const char* name : {"week.png", "week.svg"}) {
        const std::string path = ScratchPath(name);
        std::vector<std::string> args = CliArguments(fixture);
        args.insert(args.end(), {"--crlf", "--hours", path});
        const RunResult run = RunReportCli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, readFile(std::string(ORV_TEST_DATA) + "/reports/basic-01.txt"));
        const std::string bytes = readFile(path);
        if (std::string(name).ends_with(".png")) {
            EXPECT_EQ(bytes.substr(0, 4), "\x89PNG");
        } else {
            EXPECT_NE(bytes.find("<svg"), std::string::npos);
            EXPECT_NE(bytes.find("<title>時間帯別の学習</title>"), std::string::npos);
        }
    }
}
#endif

// --- Rows handed in ---------------------------------------------------------------

TEST(BreakdownSweep, FolderCycleAndRepeatedSession) {
    report::BreakdownRows rows;
    rows.modes = {3, 5};
    rows.logModes = {{1, {0}}, {2, {1}}};
    rows.setOfLog = {{1, 9}, {2, 9}};
    // Session 7 stands twice, under both logs: once in the sums, its time
    // once per mode.
    rows.sessions = {{7, 1, 1000, 60, 2, 1}, {7, 2, 1000, 60, 2, 1}, {8, 2, 5000, 30, 1, 1}};
    rows.elements = {{1, 0, "F1"}, {2, 0, "F2"}, {9, 2, "S"}};
    // F1 holds F2, which holds F1 again and the set.
    rows.folders = {{1, 0}, {2, 1}, {1, 2}, {9, 2}};
    const report::Breakdown b = report::SweepBreakdown(rows);
    ASSERT_EQ(b.entries.size(), 3u);
    EXPECT_EQ(b.entries[0].eid, 9);
    EXPECT_EQ(b.entries[0].sums.studySeconds, 90);
    EXPECT_EQ(b.entries[0].sums.modeSeconds, (std::vector<double>{60, 90}));
    EXPECT_EQ(b.entries[0].sums.sessions, 2);
    EXPECT_EQ(b.entries[0].sums.answers, 3);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(b.entries[i].kind, report::BreakdownKind::Folder);
        EXPECT_EQ(b.entries[i].sums.studySeconds, 90);
    }
    // F1{F2{S}}: F1 inside F2 is not followed again (and has no set of its own).
    ASSERT_EQ(b.tree.size(), 1u);
    ASSERT_EQ(b.tree[0].children.size(), 1u);
    EXPECT_EQ(b.tree[0].children[0].children.size(), 1u);
}

}  // namespace
