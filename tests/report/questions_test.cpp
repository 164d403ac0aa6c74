// The questions behind the report's numbers.
//
// Against the report, for every request of tests/data/reports: per mode and
// moment the Low questions are exactly the ids of the report's low-rate
// statement run on the golden file (whose number is the golden n-lowrate
// line); the report's count is theirs plus the never-studied part, which is
// the `section` rows of the Unlearned questions; entered minus left plus the
// change of that part is the report's change; the grades at both moments are
// the report's; the seconds of the period add up to the report's study time
// per mode.
//
// On a small host file: the 0.9 threshold itself, a question met only in
// another mode, one in two sets without a scope, one with a memory_rate row
// and no answers, one whose level climbed inside the period, texts with a
// comma, a quote and a line break, a missing `question` row; the drill
// order; a fixed number of statements; the sweep on rows handed to it.
//
// On the command line, --questions for every golden request (its CSV read
// back must add up to the report as the library's list does, and its JSON
// validates against docs/questions.schema.json), and its bad input.
#include "report/questions.h"

#include <fmt/format.h>
#include <fmt/printf.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/query.h"
#include "db/sqliteplus.h"
#include "in_process.h"
#include "model/schema.h"
#include "report/csv.h"
#include "report/history.h"
#include "report/period.h"
#include "report/period_answers.h"
#include "report/question_source.h"
#include "report/report.h"
#include "report/utf8.h"
#include "support.h"
#include "support/host_file.h"
#include "support/host_script.h"

namespace {

using namespace testsupport;
using report::QuestionState;
using report::QuestionTable;
using report::StateChange;

std::set<int32_t> LowIds(const QuestionTable& table, std::size_t mode, bool atEnd) {
    std::set<int32_t> ids;
    for (const report::QuestionRow& row : table.rows) {
        const report::QuestionMode& m = row.modes[mode];
        if ((atEnd ? m.stateAtEnd : m.stateAtStart) == QuestionState::Low) ids.insert(row.qid);
    }
    return ids;
}

// The report's low-rate statement, as it runs for one mode and moment.
std::set<int32_t> LowRateStatementIds(const sqliteplus::StatementPtr& db,
                                      const report::AnalysisRequest& request, int32_t mid,
                                      int64_t moment) {
    std::vector<int32_t> ids;
    sqliteplus::getSqlIntList(
        db, ids,
        "SELECT qid FROM daily_log AS dl, daily_question_log AS dql WHERE dl.did=dql.did  AND "
        "EndTime<%d  AND lid IN (SELECT lid FROM log_id WHERE uid=%d AND mid=%d) %s GROUP BY qid "
        "HAVING (sum(nc1)+sum(ni1)>0 AND sum(nc1)/(sum(nc1)+sum(ni1)) <= 0.900000)  OR "
        "sum(nc1)+sum(ni1)==0",
        static_cast<int32_t>(static_cast<uint32_t>(moment)), request.uid, mid, request.scopeFilter);
    return {ids.begin(), ids.end()};
}

// Everything the list must say of the report's figures (`golden`), given
// the questions of its request.
void ExpectAddsUp(const QuestionTable& table, const GoldenFigures& golden,
                  const report::AnalysisRequest& request, const sqliteplus::StatementPtr& db) {
    std::vector<int32_t> mids;
    for (const QuestionTable::Mode& mode : table.modes) mids.push_back(mode.mid);
    ASSERT_EQ(mids, golden.modes);
    for (std::size_t m = 0; m < mids.size(); ++m) {
        SCOPED_TRACE(fmt::format("mode {}", mids[m]));
        const QuestionTable::Mode& mode = table.modes[m];
        int64_t entered = 0, left = 0;
        std::array<int64_t, 2> unlearnedRows{};
        for (const report::QuestionRow& row : table.rows) {
            const report::QuestionMode& q = row.modes[m];
            entered += q.change() == StateChange::Entered;
            left += q.change() == StateChange::Left;
            unlearnedRows[0] += q.stateAtStart == QuestionState::Unlearned ? row.sectionRows : 0;
            unlearnedRows[1] += q.stateAtEnd == QuestionState::Unlearned ? row.sectionRows : 0;
        }
        const std::array<int64_t, 2> never = {mode.neverStudiedAtStart, mode.neverStudiedAtEnd};
        const std::array<int64_t, 2> goldenNever = {golden.neverStudiedAtStart[m],
                                                    golden.neverStudiedAtEnd[m]};
        const std::array<int64_t, 2> goldenCount = {golden.lowAtStart[m], golden.lowAtEnd[m]};
        for (std::size_t k = 0; k < 2; ++k) {
            SCOPED_TRACE(k == 0 ? "at the start" : "at the end");
            const std::set<int32_t> low = LowIds(table, m, k == 1);
            EXPECT_EQ(low, LowRateStatementIds(db, request, mids[m],
                                               k == 0 ? request.start : request.end));
            EXPECT_EQ(static_cast<int64_t>(low.size()), goldenCount[k] - goldenNever[k]);
            EXPECT_EQ(never[k], goldenNever[k]);
            if (request.includeUnlearned) {
                EXPECT_EQ(unlearnedRows[k], never[k]);
            }
        }
        EXPECT_EQ(entered - left + (never[1] - never[0]),
                  golden.lowAtEnd[m] - golden.lowAtStart[m]);

        double seconds = 0;
        for (const report::QuestionRow& row : table.rows) seconds += row.modes[m].secondsInPeriod;
        EXPECT_EQ(AsReportReadsIt(seconds), golden.seconds.at(m)) << "study time";
    }
    GoldenFigures::Grades atStart{}, atEnd{};
    for (const report::QuestionRow& row : table.rows) {
        if (auto g = report::GradeAtStart(row)) ++atStart[*g];
        if (auto g = report::GradeAtEnd(row)) ++atEnd[*g];
    }
    EXPECT_EQ(atStart, golden.gradesAtStart);
    EXPECT_EQ(atEnd, golden.gradesAtEnd);
}

class FixtureQuestions : public ::testing::TestWithParam<std::string> {};

TEST_P(FixtureQuestions, TheListAddsUpToTheReport) {
    const FixtureRequest fixture = LoadFixtureRequest(GetParam());
    ASSERT_EQ(fixture.tz, "Asia/Tokyo");
    const std::string base = std::string(ORV_TEST_DATA) + "/reports/" + GetParam();
    const GoldenFigures golden =
        ParseGoldenFigures(readFile(base + ".diag"), readFile(base + ".txt"));
    sqliteplus::SqliteConnection connection;
    auto [db, request] = OpenPreparedFixture(connection, fixture);
    ExpectAddsUp(report::ComputeQuestions(request, db), golden, request, db);

    // After a report of the same request, from the answers it read.
    report::SharedAnswers shared;
    report::ReportGenerator generator;
    generator.diagnostics = nullptr;
    generator.sharedAnswers = &shared;
    generator.Compute(request, db);
    ExpectAddsUp(report::ComputeQuestions(request, db, &shared), golden, request, db);
}

// The lines of the report that show a count of questions, as the window's
// report box offers them: each mode's low-rate line and each grade's line,
// found by what they say, and no other line; two lines that read alike
// (modes the report has no name for, with equal counts) say neither.
TEST_P(FixtureQuestions, TheReportsCountLines) {
    const FixtureRequest fixture = LoadFixtureRequest(GetParam());
    ScopedTimeZone zone(fixture.tz.c_str());
    sqliteplus::SqliteConnection connection;
    auto [db, request] = OpenPreparedFixture(connection, fixture);
    report::ReportGenerator generator;
    generator.diagnostics = nullptr;
    const report::ReportFigures figures = generator.Compute(request, db);
    std::vector<std::pair<report::CountLine::Kind, std::size_t>> found;
    for (const std::string& line : Lines(report::FormatReport(figures)))
        if (auto count = report::FindCountLine(figures, line)) {
            found.emplace_back(count->kind, count->index);
            EXPECT_EQ(report::FindCountLine(figures, line + " "), std::nullopt) << "edited";
        }
    std::vector<std::pair<report::CountLine::Kind, std::size_t>> expected;
    std::vector<std::string> lowRateLines;
    for (const std::string& line : Lines(report::FormatReport(figures)))
        if (line.find(")") != std::string::npos && line.find("[") != std::string::npos)
            lowRateLines.push_back(line);
    ASSERT_EQ(lowRateLines.size(), figures.modes.size());
    for (std::size_t m = 0; m < figures.modes.size(); ++m)
        if (std::count(lowRateLines.begin(), lowRateLines.end(), lowRateLines[m]) == 1)
            expected.emplace_back(report::CountLine::Kind::LowRate, m);
    for (std::size_t g = 0; g < figures.grades.size(); ++g)
        if (figures.grades[g].shown) expected.emplace_back(report::CountLine::Kind::Grade, g);
    EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureQuestions, ::testing::ValuesIn(FixtureRequestNames()),
                         FixtureTestName());

// --- A small database --------------------------------------------------------

int64_t Jan(int day, int hour = 0, int minute = 0) {
    return report::MakeLocalTime(2024, 1, day, hour, minute, 0);
}

// User 1 studies set 103 (folder 100 "問題集", set "基本") in mode 3 (log 10)
// and mode 5 (log 11); set 104 ("応用") holds question 4 too.
//   q1: 9 of 10 correct before the period (exactly the threshold), then a
//       miss inside it: low at both ends;
//   q2: 3 of 3 before, 0 of 3 inside: entered;
//   q3: 0 of 2 before, 22 of 22 inside (5 s and 20 s, and a row at -5 s):
//       left; its level climbed from 1 to 3 inside the period;
//   q4: in both sets, answered only in mode 5 (well);
//   q5: a memory_rate row (level 2, reached before the period), no answers;
//   q6: texts with a comma, a quote and a line break, never answered;
//   q7: answered in mode 3 inside the period (3 of 3), no `question` row.
// Another user's answers to q1 (log 20) do not count.
std::string SmallSql() {
    testsupport::HostScript db = testsupport::HostScript::AliceAndBob();
    db.add(R"(INSERT INTO element_info(eid,type,name) VALUES(100,0,'問題集');
INSERT INTO element_info(eid,type,name) VALUES(103,2,'基本');
INSERT INTO element_info(eid,type,name) VALUES(104,2,'応用');
INSERT INTO folder(eid,fid) VALUES(100,0);
INSERT INTO folder(eid,fid) VALUES(103,100);
INSERT INTO folder(eid,fid) VALUES(104,100);)");
    db.add(R"(INSERT INTO question(qid,question,answer) VALUES(1,'one','1');
INSERT INTO question(qid,question,answer) VALUES(2,'two','2');
INSERT INTO question(qid,question,answer) VALUES(3,'three','3');
INSERT INTO question(qid,question,answer) VALUES(4,'four','4');
INSERT INTO question(qid,question,answer) VALUES(5,'five','5');
INSERT INTO question(qid,question,answer) VALUES(6,'a, "quoted"
line','x,y');)");
    for (int qid : {1, 2, 3, 4}) db.inSet(103, qid);
    db.inSet(104, 4).inSet(103, 5).inSet(103, 6);
    db.answer(1, 1, 30, 9, 1).answer(1, 2, 10, 3, 0).answer(1, 3, 10, 0, 2);
    db.answer(2, 1, 12, 0, 1).answer(2, 2, 15, 0, 3).answer(2, 3, 5, 20, 0).answer(2, 7, 8, 3, 0);
    db.answer(3, 3, 20, 2, 0).answer(3, 3, -5, 0, 0);
    db.answer(4, 4, 7, 4, 0);
    db.answer(9, 1, 99, 0, 9);
    db.session(1, 10, Jan(1, 10), Jan(1, 10, 30));
    db.session(2, 10, Jan(5, 10), Jan(5, 10, 30));
    db.session(3, 10, Jan(6, 10), Jan(6, 10, 30));
    db.session(4, 11, Jan(6, 11), Jan(6, 11, 30));
    db.session(9, 20, Jan(5, 10), Jan(5, 10, 30));
    db.memory(1, 3, 3, {Jan(1), Jan(5, 11), Jan(6, 11)});
    db.memory(1, 5, 2, {Jan(1), Jan(2)});
    db.memory(2, 1, 5, {Jan(1), Jan(1), Jan(1), Jan(1), Jan(1)});
    return db.sql();
}

class SmallQuestions : public ::testing::Test {
  protected:
    void SetUp() override {
        static const std::string path = [] {
            std::string p = ScratchPath("questions.db");
            testsupport::buildHostFile(SmallSql(), p);
            return p;
        }();
        connection.open(path);
        db = connection.createStatement();
    }
    report::AnalysisRequest Request(bool includeUnlearned, int32_t sid = 0) {
        return RequestOn(db, includeUnlearned, sid);
    }
    // The small databases' request (4 to 8 January, alice) prepared on `on`.
    static report::AnalysisRequest RequestOn(const sqliteplus::StatementPtr& on,
                                             bool includeUnlearned, int32_t sid = 0) {
        report::AnalysisRequest request;
        request.start = Jan(4);
        request.end = Jan(8);
        request.uid = 1;
        request.includeUnlearned = includeUnlearned;
        request.scope = sid > 0 ? report::ScopeKind::OneSet : report::ScopeKind::AllSets;
        report::PrepareRequest(request, on, sid, nullptr);
        return request;
    }
    // The report of `request` on `on`, keeping for the question engine, in
    // `shared`, what it read (as the command line does before --questions).
    static report::ReportFigures KeepingReport(const report::AnalysisRequest& request,
                                               const sqliteplus::StatementPtr& on,
                                               report::SharedAnswers& shared) {
        shared.keepPeriodAnswers = true;
        report::ReportGenerator generator;
        generator.diagnostics = nullptr;
        generator.sharedAnswers = &shared;
        return generator.Compute(request, on);
    }
    static const report::QuestionRow* Find(const QuestionTable& table, int32_t qid) {
        for (const report::QuestionRow& row : table.rows)
            if (row.qid == qid) return &row;
        return nullptr;
    }
    sqliteplus::SqliteConnection connection;
    sqliteplus::StatementPtr db;
};

TEST_F(SmallQuestions, EachQuestionAsTheReportSeesIt) {
    const QuestionTable table = report::ComputeQuestions(Request(true), db);
    ASSERT_EQ(table.modes.size(), 2u);
    EXPECT_EQ(table.modes[0].mid, 3);
    EXPECT_EQ(table.modes[1].mid, 5);
    std::vector<int32_t> qids;
    for (const auto& row : table.rows) qids.push_back(row.qid);
    EXPECT_EQ(qids, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));

    using S = QuestionState;
    const struct {
        int32_t qid;
        S start3, end3, start5, end5;
        StateChange change3;
        double answersStart3, correctEnd3, answersPeriod3, correctPeriod3, seconds3;
    } cases[] = {
        {1, S::Low, S::Low, S::Unlearned, S::Unlearned, StateChange::Stayed, 10, 9, 1, 0, 12},
        {2, S::Ok, S::Low, S::Unlearned, S::Unlearned, StateChange::Entered, 3, 3, 3, 0, 15},
        {3, S::Low, S::Ok, S::Unlearned, S::Unlearned, StateChange::Left, 2, 22, 22, 22, 25},
        {4, S::Unlearned, S::Unlearned, S::Unlearned, S::Ok, StateChange::None, 0, 0, 0, 0, 0},
        {5, S::Unlearned, S::Unlearned, S::Unlearned, S::Unlearned, StateChange::None, 0, 0, 0, 0,
         0},
        {7, S::Unlearned, S::Ok, S::Unlearned, S::Unlearned, StateChange::None, 0, 3, 3, 3, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("question {}", c.qid));
        const report::QuestionRow* row = Find(table, c.qid);
        ASSERT_TRUE(row);
        const report::QuestionMode& m3 = row->modes[0];
        const report::QuestionMode& m5 = row->modes[1];
        EXPECT_EQ(m3.stateAtStart, c.start3);
        EXPECT_EQ(m3.stateAtEnd, c.end3);
        EXPECT_EQ(m5.stateAtStart, c.start5);
        EXPECT_EQ(m5.stateAtEnd, c.end5);
        EXPECT_EQ(m3.change(), c.change3);
        EXPECT_EQ(m3.atStart.answers(), c.answersStart3);
        EXPECT_EQ(m3.atEnd.correct, c.correctEnd3);
        EXPECT_EQ(m3.inPeriod.answers(), c.answersPeriod3);
        EXPECT_EQ(m3.inPeriod.correct, c.correctPeriod3);
        EXPECT_EQ(m3.secondsInPeriod, c.seconds3);
    }
    // Exactly 0.9 is low.
    EXPECT_EQ(*Find(table, 1)->modes[0].atStart.rate(), 0.9);

    // Sets and rows of `section`: question 4 is in both sets.
    const report::QuestionRow& q4 = *Find(table, 4);
    EXPECT_EQ(q4.sets, (std::vector<std::string>{"問題集/基本", "問題集/応用"}));
    EXPECT_EQ(q4.sectionRows, 2);
    EXPECT_EQ(q4.modes[1].inPeriod.answers(), 4);
    // The never-studied parts: mode 3 has not met 4, 5, 6 (4 rows) at the
    // end, and 7 is in no set; mode 5 has met only 4.
    EXPECT_EQ(table.modes[0].neverStudiedAtEnd, 4);
    EXPECT_EQ(table.modes[0].neverStudiedAtStart, 4);
    EXPECT_EQ(table.modes[1].neverStudiedAtStart, 7);  // nothing met: every row
    EXPECT_EQ(table.modes[1].neverStudiedAtEnd, 5);

    // Levels: question 3 climbed from 1 to 3 inside the period; 5 has a
    // memory row and no answers; 1 has only another user's row.
    const report::QuestionRow& q3 = *Find(table, 3);
    ASSERT_TRUE(q3.memory);
    EXPECT_EQ(q3.memory->levelAtStart, 1);
    EXPECT_EQ(q3.memory->levelAtEnd, 3);
    EXPECT_EQ(report::GradeAtStart(q3), 5u);  // E
    EXPECT_EQ(report::GradeAtEnd(q3), 3u);    // C
    EXPECT_EQ(q3.memory->levelTimes[1], Jan(5, 11));
    const report::QuestionRow& q5 = *Find(table, 5);
    ASSERT_TRUE(q5.memory);
    EXPECT_EQ(q5.memory->levelAtEnd, 2);
    EXPECT_FALSE(q5.lastAnswered);
    EXPECT_FALSE(Find(table, 1)->memory);

    // Texts as stored; a question without its row has none.
    const report::QuestionRow& q6 = *Find(table, 6);
    EXPECT_TRUE(q6.hasQuestionRow);
    EXPECT_EQ(q6.question, "a, \"quoted\"\nline");
    EXPECT_EQ(q6.answer, "x,y");
    const report::QuestionRow& q7 = *Find(table, 7);
    EXPECT_FALSE(q7.hasQuestionRow);
    EXPECT_EQ(q7.question, "");
    EXPECT_TRUE(q7.sets.empty());

    // Last answered: the latest session's end up to the period's end.
    EXPECT_EQ(Find(table, 1)->lastAnswered, Jan(5, 10, 30));
    EXPECT_EQ(q3.lastAnswered, Jan(6, 10, 30));
    EXPECT_EQ(Find(table, 1)->modes[0].secondsPerAnswer(), 12.0);
}

TEST_F(SmallQuestions, WhichQuestionsHaveARow) {
    const struct {
        const char* name;
        bool includeUnlearned;
        int32_t sid;
        std::vector<int32_t> qids;
    } cases[] = {
        {"every set, never-studied questions counted", true, 0, {1, 2, 3, 4, 5, 6, 7}},
        // 6 is only a member; 5 keeps its memory_rate row.
        {"every set, never-studied questions not counted", false, 0, {1, 2, 3, 4, 5, 7}},
        // In set 104 only question 4 is in scope, and its one row.
        {"set 104", true, 104, {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QuestionTable table =
            report::ComputeQuestions(Request(c.includeUnlearned, c.sid), db);
        std::vector<int32_t> qids;
        for (const auto& row : table.rows) qids.push_back(row.qid);
        EXPECT_EQ(qids, c.qids);
        if (c.sid == 104) {
            EXPECT_EQ(table.rows[0].sets, (std::vector<std::string>{"問題集/応用"}));
            EXPECT_EQ(table.rows[0].sectionRows, 1);
        }
        if (!c.includeUnlearned) {
            for (const auto& mode : table.modes) EXPECT_EQ(mode.neverStudiedAtEnd, 0);
        }
    }
}

TEST_F(SmallQuestions, DrillOrderPutsTheWeakFirst) {
    const QuestionTable table = report::ComputeQuestions(Request(true), db);
    auto qidsInOrder = [&](std::optional<std::size_t> mode) {
        std::vector<int32_t> qids;
        for (std::size_t i : report::DrillOrder(table, mode)) qids.push_back(table.rows[i].qid);
        return qids;
    };
    // Mode 3: low at the end (2 with 3 misses, then 1 with one), then the
    // lowest rate (3 at 22/24, 7 at 1), then the unanswered, by id.
    EXPECT_EQ(qidsInOrder(0), (std::vector<int32_t>{2, 1, 3, 7, 4, 5, 6}));
    // All modes together: question 4's answers in mode 5 give it a rate of
    // 1 like 7's, and fewer seconds.
    EXPECT_EQ(qidsInOrder(std::nullopt), (std::vector<int32_t>{2, 1, 3, 7, 4, 5, 6}));
    const report::QuestionFigures all = report::FiguresOf(*Find(table, 4), std::nullopt);
    EXPECT_EQ(all.stateAtEnd, QuestionState::Ok);
    EXPECT_EQ(all.inPeriod.answers(), 4);
    EXPECT_EQ(report::FiguresOf(*Find(table, 5), std::nullopt).stateAtEnd,
              QuestionState::Unlearned);
}

// The drill order of tables of every kind is the order of every row sorted
// by DrillsBefore: mostly blank rows (nothing to drill), figures of 0, -0,
// negative, fractional and NaN, in one mode and two, qids ascending,
// shuffled or standing twice.
TEST(DrillOrder, IsTheRowsSortedByDrillsBefore) {
    uint64_t seed = 12345;
    auto next = [&](uint64_t n) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        return (seed >> 33) % n;
    };
    const double values[] = {0, 0, 0, 0,  0,   -0.0,
                             1, 2, 3, -1, 0.5, std::numeric_limits<double>::quiet_NaN()};
    auto value = [&](bool withNaN) {
        const double v = values[next(std::size(values))];
        return std::isnan(v) && !withNaN ? 1.0 : v;
    };
    enum class Qids { Ascending, Shuffled, Twice };
    for (int t = 0; t < 300; ++t) {
        const bool withNaN = t % 3 == 0;
        const auto qids = static_cast<Qids>(t % 5 == 0 ? 1 + t % 2 : 0);
        const std::size_t modes = 1 + t % 2;
        QuestionTable table;
        for (std::size_t m = 0; m < modes; ++m)
            table.modes.push_back({static_cast<int32_t>(m), 0, 0});
        const std::size_t n = 1 + next(60);
        for (std::size_t i = 0; i < n; ++i) {
            report::QuestionRow row;
            row.qid = static_cast<int32_t>(qids == Qids::Twice ? i / 2 : i);
            row.modes.resize(modes);
            for (std::size_t k = 0; k < modes; ++k) {
                if (next(3) == 0) continue;  // blank in this mode
                report::QuestionMode& m = row.modes.edit(k);
                m.stateAtEnd = next(2) ? QuestionState::Low : QuestionState::Ok;
                m.atEnd = {value(withNaN), value(withNaN)};
                m.inPeriod = {value(withNaN), value(withNaN)};
                m.secondsInPeriod = value(withNaN);
            }
            table.rows.push_back(std::move(row));
        }
        if (qids == Qids::Shuffled)
            for (std::size_t i = n; i > 1; --i) std::swap(table.rows[i - 1], table.rows[next(i)]);
        for (std::optional<std::size_t> mode :
             {std::optional<std::size_t>(), std::optional<std::size_t>(0)}) {
            SCOPED_TRACE(fmt::format("table {}, mode {}", t, mode ? 0 : -1));
            std::vector<report::QuestionFigures> figures;
            for (const report::QuestionRow& row : table.rows)
                figures.push_back(report::FiguresOf(row, mode));
            std::vector<std::size_t> want(n);
            for (std::size_t i = 0; i < n; ++i) want[i] = i;
            std::sort(want.begin(), want.end(), [&](std::size_t a, std::size_t b) {
                return report::DrillsBefore(table.rows[a], figures[a], table.rows[b], figures[b]);
            });
            EXPECT_EQ(report::DrillOrder(table, mode), want);
        }
    }
}

TEST_F(SmallQuestions, TheAnswersOfOneQuestion) {
    const auto answers = report::ReadQuestionAnswers(Request(true), db, 3);
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0].startTime, Jan(1, 10));
    EXPECT_EQ(answers[0].mid, 3);
    EXPECT_EQ(answers[0].incorrect, 2);
    EXPECT_EQ(answers[1].startTime, Jan(5, 10));
    EXPECT_EQ(answers[3].endTime, Jan(6, 10, 30));
}

// After a report of the same request the engine takes the answers the
// report read (no answer statement of its own), its study modes (where the
// user and period are the same) and the rows of `section` with their sets
// (where the report counted never-studied questions of the same scope) and
// the memory_rate rows (same user and scope) and, where asked for, the
// answers of the period's sessions (same user, period and scope), and gives
// the rows it gives alone; what the report read for another request the
// engine reads itself.  The report that keeps the period's answers reads
// its study time from them: its figures stay those of a report alone.
TEST_F(SmallQuestions, TakesTheAnswersOfAReportOfTheSameRequest) {
    struct Read {
        int answers = 0, modes = 0, section = 0, memory = 0, period = 0;
    };
    auto statementsOf = [&](const std::function<void()>& run) {
        Read read;
        connection.setStatementObserver([&](std::string_view sql) {
            read.answers += sql.starts_with("SELECT lid, qid,");
            read.modes += sql.starts_with("SELECT mid FROM log_id");
            read.section += sql.starts_with("SELECT qid, sid FROM section");
            read.memory += sql.find("FROM memory_rate") != std::string_view::npos;
            read.period += sql.starts_with("SELECT did, qid, nc1, ni1, ReplySec") ||
                           sql.starts_with("SELECT did, lid, EndTime");
        });
        run();
        connection.setStatementObserver({});
        return read;
    };
    const report::AnalysisRequest request = Request(true);
    const QuestionTable aloneTable = report::ComputeQuestions(request, db);
    const std::string alone = report::QuestionsCsv(aloneTable);
    const report::AnalysisRequest inSet = Request(true, 104);
    const QuestionTable aloneInSetTable = report::ComputeQuestions(inSet, db);
    const std::string aloneInSet = report::QuestionsCsv(aloneInSetTable);
    // The never-studied parts, which the CSV does not show.
    auto neverStudied = [](const QuestionTable& table) {
        std::vector<std::array<int64_t, 3>> parts;
        for (const QuestionTable::Mode& m : table.modes)
            parts.push_back({m.mid, m.neverStudiedAtStart, m.neverStudiedAtEnd});
        return parts;
    };
    report::AnalysisRequest otherUser = Request(true);
    otherUser.uid = 2;
    report::PrepareRequest(otherUser, db, 0, nullptr);
    report::AnalysisRequest otherStart = Request(true);
    otherStart.start = Jan(5);
    const struct {
        const char* name;
        report::AnalysisRequest reported;
        const report::AnalysisRequest& asked;
        bool keepPeriod;
        bool answersTaken, modesTaken, sectionTaken, memoryTaken, periodTaken;
    } cases[] = {
        {"the same request", request, request, true, true, true, true, true, true},
        {"the period's answers not asked for", request, request, false, true, true, true, true,
         false},
        {"without never-studied questions", Request(false), request, true, true, true, false, true,
         true},
        {"another user", otherUser, request, true, false, false, true, false, false},
        {"another period", otherStart, request, true, false, false, true, true, false},
        {"another scope", request, inSet, true, false, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        report::SharedAnswers shared;
        shared.keepPeriodAnswers = c.keepPeriod;
        report::ReportGenerator generator;
        generator.diagnostics = nullptr;
        generator.sharedAnswers = &shared;
        const std::string reportText = report::FormatReport(generator.Compute(c.reported, db));
        ASSERT_TRUE(shared.rows);
        EXPECT_EQ(shared.periodAnswers != nullptr, c.keepPeriod);
        report::ReportGenerator withoutKeeping;
        withoutKeeping.diagnostics = nullptr;
        EXPECT_EQ(reportText, report::FormatReport(withoutKeeping.Compute(c.reported, db)));
        QuestionTable taken;
        const Read read =
            statementsOf([&] { taken = report::ComputeQuestions(c.asked, db, &shared); });
        EXPECT_EQ(read.answers == 0, c.answersTaken) << read.answers;
        EXPECT_EQ(read.modes == 0, c.modesTaken) << read.modes;
        EXPECT_EQ(read.section == 0, c.sectionTaken) << read.section;
        EXPECT_EQ(read.memory == 0, c.memoryTaken) << read.memory;
        EXPECT_EQ(read.period == 0, c.periodTaken) << read.period;
        EXPECT_FALSE(shared.rows);
        EXPECT_FALSE(shared.periodAnswers);
        EXPECT_EQ(report::QuestionsCsv(taken), &c.asked == &inSet ? aloneInSet : alone);
        EXPECT_EQ(neverStudied(taken),
                  neverStudied(&c.asked == &inSet ? aloneInSetTable : aloneTable));
    }
}

// The period's answers kept by a report whose study time reads them, where
// their values are odd: ReplySec not a whole number (above and below 0, and
// tiny), text, NULL, 0, below 0 or past the sums the study time adds
// exactly; a NULL question id; counts as text and as a real.  The report keeps them (but
// for a ReplySec of letters, whose ReplySec>0 hangs on the column's
// affinity), its text is that of a report alone, and the engine after it
// reads no answer of the period (or, where nothing was kept, its two
// statements) and gives the rows it gives alone.
TEST_F(SmallQuestions, PeriodAnswersKeptWhateverTheirValues) {
    const struct {
        const char* row;
        bool kept;  // false: ReplySec>0 of a text hangs on the column's affinity
    } oddRows[] = {
        {"(2,1,NULL,1,0)", true},
        {"(2,1,'4',1,0)", true},
        {"(2,2,2.5,1,1)", true},
        {"(2,2,-2.5,1,1)", true},
        {"(2,2,1e-300,1,0)", true},
        {"(2,2,'12abc',1,0)", false},
        {"(2,2,0,0,1)", true},
        {"(2,3,-7,1,0)", true},
        {"(2,NULL,6,1,0)", true},
        {"(2,1,6,'2',' 1')", true},
        {"(2,1,6,0.5,'2x')", true},
        {"(2,1,999999999999999,1,0)", true},
        {"(2,1,1000000000000000,1,0)", true},
    };
    int n = 0;
    for (const auto& [odd, kept] : oddRows) {
        SCOPED_TRACE(odd);
        const std::string path = ScratchPath(fmt::format("questions-odd-{}.db", n++));
        testsupport::buildHostFile(SmallSql() +
                                       "INSERT INTO daily_question_log(did,qid,ReplySec,nc1,ni1) "
                                       "VALUES" +
                                       odd + ";\n",
                                   path);
        sqliteplus::SqliteConnection c;
        c.open(path);
        const sqliteplus::StatementPtr odb = c.createStatement();
        const report::AnalysisRequest request = RequestOn(odb, true);
        report::ReportGenerator alone;
        alone.diagnostics = nullptr;
        const std::string reportAlone = report::FormatReport(alone.Compute(request, odb));
        const std::string csvAlone = report::QuestionsCsv(report::ComputeQuestions(request, odb));

        report::SharedAnswers shared;
        EXPECT_EQ(report::FormatReport(KeepingReport(request, odb, shared)), reportAlone);
        EXPECT_EQ(shared.periodAnswers != nullptr, kept);
        int periodReads = 0;
        c.setStatementObserver([&](std::string_view sql) {
            periodReads += sql.starts_with("SELECT did, qid, nc1, ni1, ReplySec") ||
                           sql.starts_with("SELECT did, lid, EndTime");
        });
        const std::string csv =
            report::QuestionsCsv(report::ComputeQuestions(request, odb, &shared));
        c.setStatementObserver({});
        EXPECT_EQ(periodReads, kept ? 0 : 2);
        EXPECT_EQ(csv, csvAlone);

        // The period's figures of mode 3 are the database's own sums over
        // the answers with a question id (the seconds those of ReplySec>0).
        struct Sums {
            double answers = 0, correct = 0, seconds = 0;
        };
        std::map<int32_t, Sums> expected;
        sqliteplus::forEachRow(
            odb,
            fmt::format("SELECT qid, sum(nc1)+sum(ni1), sum(nc1), total(CASE WHEN ReplySec>0 THEN "
                        "ReplySec ELSE 0 END) FROM daily_question_log WHERE did IN (SELECT did "
                        "FROM daily_log WHERE {} <= StartTime AND EndTime <= {} AND lid IN "
                        "(SELECT lid FROM log_id WHERE uid=1 AND mid=3)) AND qid NOT NULL "
                        "GROUP BY qid",
                        Jan(4), Jan(8)),
            [&](const sqliteplus::SqliteCursor& row) {
                expected[row.getInt(0)] = {row.getNumber(1), row.getNumber(2), row.getNumber(3)};
            });
        ASSERT_FALSE(expected.empty());
        for (const report::QuestionRow& row :
             report::ComputeQuestions(request, odb, nullptr).rows) {
            SCOPED_TRACE(fmt::format("question {}", row.qid));
            const Sums want = expected.count(row.qid) ? expected[row.qid] : Sums{};
            const report::QuestionMode& m3 = row.modes.at(0);
            EXPECT_EQ(m3.inPeriod.answers(), want.answers);
            EXPECT_EQ(m3.inPeriod.correct, want.correct);
            // A real sum of 10^15 or more reads back in 15 digits.
            if (want.seconds < 1e15) {
                EXPECT_EQ(m3.secondsInPeriod, want.seconds);
            }
        }
    }
}

// The period's sessions however their dids stand, in a file whose did is
// not daily_log's key: a session under logs of two modes counts in each, a
// did twice in one mode once, dids far apart, at the edges of 32 bits and
// out of order are all found.  Each mode's figures of the period are the
// database's own sums over the sessions of that mode's logs, the last
// answer the latest EndTime; a report keeping the rows gives the engine the
// same table as it reads alone (the study time leaves a did under logs of
// two modes to its statements and keeps nothing then).  Dids past 32 bits
// are sessions of their own, not one at the edge.
TEST_F(SmallQuestions, PeriodSessionsWhateverTheirDids) {
    const std::string withoutKey =
        "CREATE TABLE kept AS SELECT * FROM daily_log; DROP TABLE daily_log;"
        "CREATE TABLE daily_log (did INTEGER, lid INTEGER, StartTime INTEGER, EndTime INTEGER);"
        "CREATE INDEX daily_log_lid ON daily_log(lid);"
        "INSERT INTO daily_log SELECT * FROM kept; DROP TABLE kept;";
    auto session = [](int64_t did, int lid, int64_t start, int64_t end) {
        return fmt::format("INSERT INTO daily_log(did,lid,StartTime,EndTime) VALUES({},{},{},{});",
                           did, lid, start, end);
    };
    auto answer = [](int64_t did, int qid, int seconds, int correct, int incorrect) {
        return fmt::format(
            "INSERT INTO daily_question_log(did,qid,ReplySec,nc1,ni1) VALUES({},{},{},{},{});", did,
            qid, seconds, correct, incorrect);
    };
    const struct {
        const char* name;
        std::string change;
        bool kept;  // whether the study time's one pass keeps the rows
    } cases[] = {
        {"a session under logs of two modes", session(2, 11, Jan(5, 10), Jan(5, 10, 30)), false},
        {"a did twice in one mode, the first row ending at the period's end",
         session(3, 10, Jan(7, 10), Jan(8)) + session(3, 10, Jan(6, 9), Jan(6, 9, 30)), true},
        {"a did twice in two modes, one row outside the period",
         session(4, 10, Jan(6, 12), Jan(6, 12, 30)) + session(4, 11, Jan(9), Jan(9, 1)), false},
        {"dids far apart and at the edges",
         session(2147483647, 10, Jan(6, 13), Jan(6, 13, 30)) +
             session(-2147483647 - 1, 11, Jan(6, 14), Jan(6, 14, 30)) +
             session(-5, 10, Jan(7, 15), Jan(7, 15, 30)) + answer(2147483647, 1, 3, 1, 0) +
             answer(-2147483647 - 1, 2, 4, 0, 1) + answer(-5, 4, 6, 2, 0),
         true},
        {"two dids past 32 bits, under logs of two modes",
         session(int64_t{1} << 32, 10, Jan(6, 13), Jan(6, 13, 30)) +
             session((int64_t{1} << 32) + 1, 11, Jan(7, 14), Jan(7, 14, 30)) +
             answer(int64_t{1} << 32, 1, 3, 1, 0) + answer((int64_t{1} << 32) + 1, 2, 4, 0, 1),
         true},
        {"dids out of order",
         session(60, 10, Jan(7, 10), Jan(7, 10, 30)) + session(50, 11, Jan(7, 12), Jan(7, 12, 30)) +
             session(40, 10, Jan(6, 18), Jan(6, 18, 30)) + answer(40, 3, 1, 1, 0) +
             answer(60, 3, 2, 0, 1) + answer(50, 4, 3, 1, 1) + answer(60, 2, 4, 1, 0),
         true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = ScratchPath(fmt::format("questions-dids-{}.db", n++));
        testsupport::buildHostFile(SmallSql() + withoutKey + c.change, path);
        sqliteplus::SqliteConnection connected;
        connected.open(path);
        const sqliteplus::StatementPtr odb = connected.createStatement();
        const report::AnalysisRequest request = RequestOn(odb, true);
        const QuestionTable alone = report::ComputeQuestions(request, odb);
        report::SharedAnswers shared;
        KeepingReport(request, odb, shared);
        EXPECT_EQ(shared.periodAnswers != nullptr, c.kept);
        EXPECT_EQ(report::QuestionsCsv(report::ComputeQuestions(request, odb, &shared)),
                  report::QuestionsCsv(alone));

        ASSERT_EQ(alone.modes.size(), 2u);
        for (std::size_t m = 0; m < 2; ++m) {
            SCOPED_TRACE(fmt::format("mode {}", alone.modes[m].mid));
            std::map<int32_t, std::array<double, 3>> expected;
            sqliteplus::forEachRow(
                odb,
                fmt::format(
                    "SELECT qid, sum(nc1)+sum(ni1), sum(nc1), total(CASE WHEN ReplySec>0 THEN "
                    "ReplySec ELSE 0 END) FROM daily_question_log WHERE did IN (SELECT did "
                    "FROM daily_log WHERE {} <= StartTime AND EndTime <= {} AND lid IN "
                    "(SELECT lid FROM log_id WHERE uid=1 AND mid={})) GROUP BY qid",
                    Jan(4), Jan(8), alone.modes[m].mid),
                [&](const sqliteplus::SqliteCursor& row) {
                    expected[row.getInt(0)] = {row.getNumber(1), row.getNumber(2),
                                               row.getNumber(3)};
                });
            for (const report::QuestionRow& row : alone.rows) {
                SCOPED_TRACE(fmt::format("question {}", row.qid));
                const std::array<double, 3> want =
                    expected.count(row.qid) ? expected[row.qid] : std::array<double, 3>{};
                const report::QuestionMode& mode = row.modes.at(m);
                EXPECT_EQ(mode.inPeriod.answers(), want[0]);
                EXPECT_EQ(mode.inPeriod.correct, want[1]);
                EXPECT_EQ(mode.secondsInPeriod, want[2]);
            }
        }
        std::map<int32_t, int64_t> last;
        sqliteplus::forEachRow(
            odb,
            fmt::format("SELECT qid, max(EndTime) FROM daily_log AS dl, daily_question_log AS dql "
                        "WHERE dl.did=dql.did AND EndTime <= {} AND lid IN (SELECT lid FROM "
                        "log_id WHERE uid=1) GROUP BY qid",
                        Jan(8)),
            [&](const sqliteplus::SqliteCursor& row) { last[row.getInt(0)] = row.getInt(1); });
        for (const report::QuestionRow& row : alone.rows) {
            SCOPED_TRACE(fmt::format("question {}", row.qid));
            EXPECT_EQ(row.lastAnswered,
                      last.count(row.qid) ? std::optional(last[row.qid]) : std::nullopt);
        }
    }
}

// Where a did stands in many rows of daily_log (a file whose did is not its
// key), or many dids past 32 bits read as the one at the edge, each did's
// answers are met once, and the room made for the kept ones is no more than
// the answers the file holds: counted once per row, a few thousand rows of
// one session would ask for millions.
TEST_F(SmallQuestions, PeriodAnswersRoomForADidOfManyRows) {
    auto session = [](int64_t did) {
        return fmt::format("INSERT INTO daily_log(did,lid,StartTime,EndTime) VALUES({},10,{},{});",
                           did, Jan(5, 10), Jan(5, 10, 30));
    };
    std::string manyRows, pastTheEdge = session(2147483647) +
                                        "INSERT INTO daily_question_log(did,qid,ReplySec,nc1,ni1) "
                                        "VALUES(2147483647,1,5,1,0),(2147483647,2,5,0,1);";
    for (int64_t i = 0; i < 2000; ++i) {
        manyRows += session(2);
        pastTheEdge += session(int64_t{1} << 32 | i);
    }
    const struct {
        const char* name;
        std::string change;
        std::size_t kept;
    } cases[] = {{"one did in 2000 rows", manyRows, 7}, {"2000 dids past 32 bits", pastTheEdge, 9}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = ScratchPath(fmt::format("questions-did-rows-{}.db", n++));
        testsupport::buildHostFile(
            SmallSql() +
                "CREATE TABLE kept AS SELECT * FROM daily_log; DROP TABLE daily_log;"
                "CREATE TABLE daily_log (did INTEGER, lid INTEGER, StartTime INTEGER, "
                "EndTime INTEGER);"
                "INSERT INTO daily_log SELECT * FROM kept; DROP TABLE kept;" +
                c.change,
            path);
        // Opened as the program opens it: with the answers listed by session.
        sqliteplus::SqliteConnection connected(schema::importPlan());
        connected.open(path);
        ASSERT_TRUE(connected.lists(schema::kAnswersBySession));
        const sqliteplus::StatementPtr odb = connected.createStatement();
        const report::AnalysisRequest request = RequestOn(odb, true);
        const auto answersHeld = static_cast<std::size_t>(
            sqliteplus::queryInt(odb, "SELECT count(*) FROM daily_question_log"));
        const QuestionTable alone = report::ComputeQuestions(request, odb);

        report::SharedAnswers shared;
        KeepingReport(request, odb, shared);
        ASSERT_TRUE(shared.periodAnswers);
        const std::vector<report::detail::PeriodAnswerRow>& kept =
            shared.periodAnswers->rows.answers;
        EXPECT_EQ(kept.size(), c.kept);
        EXPECT_LE(kept.capacity(), answersHeld);
        EXPECT_EQ(report::QuestionsCsv(report::ComputeQuestions(request, odb, &shared)),
                  report::QuestionsCsv(alone));
    }
}

// Question ids far from the others, below zero or at the edge of 32 bits
// keep their texts and sets as the small ids do (however the ids listed are
// looked up), and the small ids keep theirs.
TEST_F(SmallQuestions, FarIdsKeepTheirTexts) {
    const std::vector<int32_t> cases[] = {
        {-5}, {60000}, {70000}, {2147483647, -2147483647 - 1}, {-5, 2147483647}};
    int n = 0;
    for (const std::vector<int32_t>& far : cases) {
        SCOPED_TRACE(fmt::format("{}", fmt::join(far, " ")));
        std::string sql = SmallSql();
        for (int32_t qid : far)
            sql += fmt::format(
                "INSERT INTO question(qid,question,answer) VALUES({0},'q{0}','a{0}');\n"
                "INSERT INTO section(sid,qid) VALUES(104,{0});\n"
                "INSERT INTO daily_question_log(did,qid,ReplySec,nc1,ni1) VALUES(2,{0},5,1,0);\n",
                qid);
        const std::string path = ScratchPath(fmt::format("questions-far-{}.db", n++));
        testsupport::buildHostFile(sql, path);
        sqliteplus::SqliteConnection c;
        c.open(path);
        const sqliteplus::StatementPtr fdb = c.createStatement();
        for (bool includeUnlearned : {true, false}) {
            const report::AnalysisRequest request = RequestOn(fdb, includeUnlearned);
            const QuestionTable table = report::ComputeQuestions(request, fdb);
            for (int32_t qid : far) {
                const report::QuestionRow* row = Find(table, qid);
                ASSERT_TRUE(row) << qid;
                EXPECT_TRUE(row->hasQuestionRow);
                EXPECT_EQ(row->question, fmt::format("q{}", qid));
                EXPECT_EQ(row->answer, fmt::format("a{}", qid));
                EXPECT_EQ(row->sets, (std::vector<std::string>{"問題集/応用"}));
            }
            const report::QuestionRow* one = Find(table, 1);
            ASSERT_TRUE(one);
            EXPECT_EQ(one->question, "one");
            EXPECT_EQ(one->sets, (std::vector<std::string>{"問題集/基本"}));
            EXPECT_EQ(Find(table, 6) != nullptr, includeUnlearned);  // a member only
        }
    }
}

// A `question` table not keyed by qid reads its rows in any order and may
// hold a qid twice: each question still gets its own texts, those of the
// first row of its qid, and a question without a row gets none.
TEST_F(SmallQuestions, TextsOfALooseQuestionTable) {
    const std::string sql = SmallSql() + R"(DROP TABLE question;
CREATE TABLE question (qid INTEGER, question TEXT, answer TEXT);
INSERT INTO question(qid,question,answer) VALUES(5,'five','5');
INSERT INTO question(qid,question,answer) VALUES(3,'three','3');
INSERT INTO question(qid,question,answer) VALUES(5,'five again','55');
INSERT INTO question(qid,question,answer) VALUES(1,'one','1');
INSERT INTO question(qid,question,answer) VALUES(3,'three again','33');
INSERT INTO question(qid,question,answer) VALUES(2,'two','2');
INSERT INTO question(qid,question,answer) VALUES(1,'one again','11');
)";
    const std::string path = ScratchPath("questions-loose.db");
    testsupport::buildHostFile(sql, path);
    sqliteplus::SqliteConnection c;
    c.open(path);
    const sqliteplus::StatementPtr ldb = c.createStatement();
    const report::AnalysisRequest request = RequestOn(ldb, true);
    const QuestionTable table = report::ComputeQuestions(request, ldb);
    const std::map<int32_t, std::pair<std::string, std::string>> expected = {
        {1, {"one", "1"}}, {2, {"two", "2"}}, {3, {"three", "3"}}, {5, {"five", "5"}}};
    for (int32_t qid : {1, 2, 3, 4, 5, 6}) {
        const report::QuestionRow* row = Find(table, qid);
        ASSERT_TRUE(row) << qid;
        const auto it = expected.find(qid);
        EXPECT_EQ(row->hasQuestionRow, it != expected.end()) << qid;
        EXPECT_EQ(row->question, it != expected.end() ? it->second.first : "") << qid;
        EXPECT_EQ(row->answer, it != expected.end() ? it->second.second : "") << qid;
    }
}

TEST_F(SmallQuestions, StatementsDoNotGrowWithTheRows) {
    auto count = [&](const std::string& path) {
        sqliteplus::SqliteConnection c;
        c.open(path);
        auto statement = c.createStatement();
        const report::AnalysisRequest request = RequestOn(statement, true);
        int statements = 0;
        c.setStatementObserver([&](std::string_view) { ++statements; });
        const QuestionTable table = report::ComputeQuestions(request, statement);
        c.setStatementObserver({});
        return std::pair(statements, table.rows.size());
    };
    std::string more = SmallSql();
    for (int q = 100; q < 400; ++q)
        more += fmt::format(
            "INSERT INTO question(qid,question,answer) VALUES({0},'q{0}','a');\n"
            "INSERT INTO section(sid,qid) VALUES(103,{0});\n"
            "INSERT INTO daily_question_log(did,qid,ReplySec,nc1,ni1) VALUES(2,{0},3,1,1);\n"
            "INSERT INTO memory_rate(uid,qid,level) VALUES(1,{0},1);\n",
            q);
    const std::string morePath = ScratchPath("questions-more.db");
    testsupport::buildHostFile(more, morePath);
    const auto small = count(ScratchPath("questions.db"));
    const auto large = count(morePath);
    EXPECT_EQ(large.second, small.second + 300);
    EXPECT_EQ(large.first, small.first);
}

// A field is quoted where it holds a comma, a quote, a carriage return or a
// line feed (its quotes doubled), wherever they stand, and only there.
TEST(CsvField, QuotedWhereItMustBe) {
    const struct {
        std::string text, field;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"問題集/基本", "問題集/基本"},
        {",", "\",\""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"end\r", "\"end\r\""},
        {"\nstart", "\"\nstart\""},
        {std::string("nul\0,", 5), std::string("\"nul\0,\"", 7)},
        {"tab\tsemi;colon", "tab\tsemi;colon"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(report::CsvField(c.text), c.field) << c.text;
        std::string appended = "x";
        report::AppendCsvField(appended, c.text);
        EXPECT_EQ(appended, "x" + c.field) << c.text;
    }
}

// The CSV's figures are "%.15g" of their values, whole numbers too (which
// take a shorter path): fractions, -0, the edges of 10^15 and beyond,
// negatives, what is not a number.
TEST(QuestionsCsvRow, FiguresAsPrintfWritesThem) {
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             9.0,
                             9.5,
                             10.0,
                             std::nextafter(10.0, 0.0),
                             0.5,
                             -3.0,
                             1.5,
                             0.1 + 0.2,
                             123456789012345.0,
                             999999999999999.0,
                             1e15,
                             1e15 + 2,
                             -1e15,
                             1e16,
                             9007199254740993.0,
                             1e300,
                             5e-324,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (double value : values) {
        report::QuestionRow row;
        row.qid = 1;
        row.modes.resize(1);
        row.modes.edit(0).secondsInPeriod = value;
        row.modes.edit(0).atEnd.correct = value;
        const std::string line = report::QuestionsCsvRow(row);
        // The last field is the seconds of the period; correct_end is the
        // sixth field of the mode (after the two states).
        const std::string want = fmt::sprintf("%.15g", value);
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (std::size_t comma; (comma = line.find_first_of(",\n", from)) != std::string::npos;
             from = comma + 1)
            fields.push_back(line.substr(from, comma - from));
        ASSERT_EQ(fields.size(), 10u + 9u) << line;
        EXPECT_EQ(fields.back(), want) << value;
        EXPECT_EQ(fields[10 + 5], want) << value;
    }
}

// A row of many modes (more than are put together at once) has each mode's
// nine fields in the order of its modes.
TEST(QuestionsCsvRow, ManyModesInOrder) {
    for (std::size_t modes : {1, 8, 9, 80, 81, 250}) {
        report::QuestionRow row;
        row.qid = 7;
        row.modes.resize(modes);
        for (std::size_t m = 0; m < modes; ++m) {
            report::QuestionMode& mode = row.modes.edit(m);
            mode.stateAtEnd = m % 2 ? QuestionState::Low : QuestionState::Ok;
            mode.secondsInPeriod = static_cast<double>(100 + m);
            mode.atStart.correct = 0.1 + 0.2;  // the longest figures
            mode.atEnd.incorrect = -1e-300;
        }
        const std::string line = report::QuestionsCsvRow(row);
        ASSERT_EQ(line.back(), '\n');
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (std::size_t comma; (comma = line.find_first_of(",\n", from)) != std::string::npos;
             from = comma + 1)
            fields.push_back(line.substr(from, comma - from));
        ASSERT_EQ(fields.size(), 10 + 9 * modes) << line;
        for (std::size_t m = 0; m < modes; ++m) {
            EXPECT_EQ(fields[10 + 9 * m + 1], m % 2 ? "low" : "ok") << modes << " " << m;
            EXPECT_EQ(fields[10 + 9 * m + 8], std::to_string(100 + m)) << modes << " " << m;
        }
    }
}

// A mode with nothing in it has a short way out; a mode that differs from
// it in one state or one stored figure (-0 included, which prints "-0")
// is written as printf writes its fields, beside blank modes on both sides.
TEST(QuestionsCsvRow, ModesNextToBlankOnes) {
    struct Case {
        QuestionState start, end;
        int field;  // which stored figure is `value`; -1: none
        double value;
    };
    std::vector<Case> cases = {{QuestionState::Unlearned, QuestionState::Unlearned, -1, 0},
                               {QuestionState::Unlearned, QuestionState::Low, -1, 0},
                               {QuestionState::Ok, QuestionState::Unlearned, -1, 0}};
    for (int field = 0; field < 7; ++field)
        for (double value : {-0.0, 1e-300, 3.0, -2.5})
            cases.push_back({QuestionState::Unlearned, QuestionState::Unlearned, field, value});
    for (const Case& c : cases) {
        report::QuestionRow row;
        row.modes.resize(3);
        report::QuestionMode& m = row.modes.edit(1);
        m.stateAtStart = c.start;
        m.stateAtEnd = c.end;
        double* stored[] = {&m.atStart.correct, &m.atStart.incorrect, &m.atEnd.correct,
                            &m.atEnd.incorrect, &m.inPeriod.correct,  &m.inPeriod.incorrect,
                            &m.secondsInPeriod};
        if (c.field >= 0) *stored[c.field] = c.value;
        std::string expected;
        for (const report::QuestionMode& q : row.modes) {
            expected += fmt::format(",{},{}", report::QuestionStateWord(q.stateAtStart),
                                    report::QuestionStateWord(q.stateAtEnd));
            for (double v :
                 {q.atStart.answers(), q.atStart.correct, q.atEnd.answers(), q.atEnd.correct,
                  q.inPeriod.answers(), q.inPeriod.correct, q.secondsInPeriod})
                expected += fmt::sprintf(",%.15g", v);
        }
        const std::string line = report::QuestionsCsvRow(row);
        ASSERT_EQ(line.back(), '\n');
        std::size_t from = 0;
        for (int i = 0; i < 10; ++i) from = line.find(',', from) + 1;
        EXPECT_EQ(line.substr(from - 1, line.size() - from), expected)
            << "field " << c.field << " value " << c.value;
    }
}

// A table's text is its header and each row's line in the order given,
// whatever sets the rows before it had (one, the same, another, several,
// none; paths that need quotes or repair).
TEST(QuestionsCsv, EachRowAsItsOwnLine) {
    const std::vector<std::vector<std::string>> sets = {
        {"A"}, {"A"},    {"B, b"}, {"B, b"},  {"A"}, {},    {"A"},  {"A", "B, b"},
        {"A"}, {"\xFF"}, {"\xFF"}, {"A\xFF"}, {""},  {"A"}, {"A "}, {"A"}};
    QuestionTable table;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        report::QuestionRow row;
        row.qid = static_cast<int32_t>(i);
        row.sets = sets[i];
        table.rows.push_back(row);
    }
    std::vector<std::size_t> order(sets.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (int pass = 0; pass < 2; ++pass) {
        std::string expected = report::QuestionsCsvHeader(table);
        for (std::size_t i : order) expected += report::QuestionsCsvRow(table.rows[i]);
        EXPECT_EQ(report::QuestionsCsv(table, order), expected);
        std::reverse(order.begin(), order.end());
    }
}

// Rows of blank modes among others, of as many modes or not (a table made
// by hand), each written as its own line: the text of blank modes that one
// row leaves is not the next one's unless it has as many.
TEST(QuestionsCsv, RowsOfBlankModesAsTheirOwnLines) {
    QuestionTable table;
    const std::vector<std::pair<std::size_t, bool>> rows = {
        {2, false}, {2, false}, {3, false}, {0, false}, {3, true}, {2, false}, {1, false}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        report::QuestionRow row;
        row.qid = static_cast<int32_t>(i);
        row.modes = report::QuestionModes(rows[i].first);
        if (rows[i].second) row.modes.edit(1).inPeriod.correct = 2;
        table.rows.push_back(row);
    }
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::string expected = report::QuestionsCsvHeader(table);
    for (std::size_t i : order) expected += report::QuestionsCsvRow(table.rows[i]);
    EXPECT_EQ(report::QuestionsCsv(table, order), expected);
    EXPECT_EQ(report::QuestionsCsvRow(table.rows[3]), "3,,,,0,,,,,\n");
}

// The sweep on rows handed to it: a question id NULL has no row, a
// member's set without a path is left out, the first memory row counts.
TEST(QuestionSweep, RowsHandedToIt) {
    report::detail::QuestionSource source;
    source.modes = {3};
    using A = report::detail::Answers;
    source.answers.before = {A{100, 0, 1, false, 1, 1}, A{100, 0, 0, true, 0, 5}};
    source.answers.later = {A{200, 0, 1, false, 0, 1}, A{300, 0, 2, false, 5, 0}};
    source.inPeriod = {{0, 2, 300, 5, 0, 40}};
    source.members = {{1, 50}, {2, 50}, {2, 60}};
    source.sectionRows.byQid = {{1, 1}, {2, 2}};
    source.sectionRows.total = 3;
    source.setPaths = {{50, "A"}, {60, ""}};
    source.memory = {{2, 1, {50}}, {2, 9, {}}};
    report::AnalysisRequest request;
    request.start = 150;
    request.end = 400;
    request.includeUnlearned = true;
    const QuestionTable table = report::detail::SweepQuestions(request, source);
    ASSERT_EQ(table.rows.size(), 2u);
    const report::QuestionRow& q1 = table.rows[0];
    const report::QuestionRow& q2 = table.rows[1];
    EXPECT_EQ(q1.modes[0].stateAtStart, QuestionState::Low);
    EXPECT_EQ(q1.modes[0].stateAtEnd, QuestionState::Low);
    EXPECT_EQ(q2.modes[0].stateAtStart, QuestionState::Unlearned);
    EXPECT_EQ(q2.modes[0].stateAtEnd, QuestionState::Ok);
    EXPECT_EQ(q2.modes[0].secondsInPeriod, 40);
    EXPECT_EQ(q2.sets, (std::vector<std::string>{"A"}));
    EXPECT_EQ(q2.sectionRows, 2);
    EXPECT_EQ(q2.memory->levelAtEnd, 1);
    EXPECT_EQ(q1.lastAnswered, 200);
    EXPECT_EQ(table.modes[0].neverStudiedAtStart, 2);  // q2's two rows
    EXPECT_EQ(table.modes[0].neverStudiedAtEnd, 0);
}

// Rows that share their sets' list and rows that do not: a row's paths are
// its sets' in ascending set id, a set without a path left out; the rows of
// the same sets (next to each other or not) share one list, other rows
// another even where the paths read the same; the CSV of the table is each
// row's own line whatever the row before it shared.
TEST(QuestionSweep, RowsOfTheSameSetsShareTheirPaths) {
    report::detail::QuestionSource source;
    source.members = {{1, 50}, {2, 50}, {3, 60}, {3, 50}, {4, 50}, {4, 60},  {5, 70},
                      {6, 70}, {6, 50}, {7, 60}, {8, 50}, {9, 60}, {10, 50}, {10, 50}};
    source.setPaths = {{50, "A"}, {60, "B, b"}, {70, ""}};
    report::AnalysisRequest request;
    request.includeUnlearned = true;
    const QuestionTable table = report::detail::SweepQuestions(request, source);
    ASSERT_EQ(table.rows.size(), 10u);
    using Paths = std::vector<std::string>;
    const std::vector<Paths> want = {{"A"}, {"A"},    {"A", "B, b"}, {"A", "B, b"}, {},
                                     {"A"}, {"B, b"}, {"A"},         {"B, b"},      {"A"}};
    // Rows (by qid) holding one list: 1 2 8 10 (set 50), 3 4 (50 and 60),
    // 7 9 (60); 6 (50 and 70) has the paths of 50 in a list of its own.
    const std::vector<std::vector<int>> shared = {{1, 2, 8, 10}, {3, 4}, {7, 9}, {6}};
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const report::QuestionRow& row = table.rows[i];
        EXPECT_EQ(row.qid, static_cast<int32_t>(i + 1));
        EXPECT_EQ(row.sets, want[i]) << row.qid;
    }
    EXPECT_EQ(table.rows[9].sectionRows, 2);
    auto groupOf = [&](int qid) {
        for (std::size_t g = 0; g < shared.size(); ++g)
            if (std::count(shared[g].begin(), shared[g].end(), qid)) return static_cast<int>(g);
        return -1;
    };
    for (int a = 1; a <= 10; ++a)
        for (int b = 1; b <= 10; ++b) {
            if (a == 5 || b == 5) continue;  // no list
            EXPECT_EQ(table.rows[a - 1].sets.sharedWith(table.rows[b - 1].sets),
                      groupOf(a) == groupOf(b))
                << a << " " << b;
        }
    std::vector<std::size_t> order = {0, 5, 1, 2, 4, 3, 6, 7, 8, 9, 5, 0};
    std::string expected = report::QuestionsCsvHeader(table);
    for (std::size_t i : order) expected += report::QuestionsCsvRow(table.rows[i]);
    EXPECT_EQ(report::QuestionsCsv(table, order), expected);
}

// A row holds its modes only once one is changed; until then each reads as
// blank, and a row that holds none is written, ordered and added up as one
// holding blank modes (and -0 is not blank).
TEST(QuestionModes, RowsHoldingNoModeReadBlank) {
    report::QuestionModes none(3);
    EXPECT_FALSE(none.held());
    EXPECT_EQ(none.size(), 3u);
    for (const report::QuestionMode& m : none) EXPECT_TRUE(report::IsBlank(m));
    EXPECT_THROW((void)none.at(3), std::out_of_range);
    report::QuestionModes blank = none;
    blank.push_back(report::QuestionMode{});
    EXPECT_FALSE(blank.held());
    EXPECT_EQ(blank.size(), 4u);
    report::QuestionMode negative;
    negative.inPeriod.incorrect = -0.0;
    EXPECT_FALSE(report::IsBlank(negative));
    blank.push_back(negative);
    EXPECT_TRUE(blank.held());
    ASSERT_EQ(blank.size(), 5u);
    EXPECT_TRUE(std::signbit(blank[4].inPeriod.incorrect));
    EXPECT_TRUE(report::IsBlank(blank[3]));
    blank.resize(2);
    EXPECT_EQ(blank.size(), 2u);
    EXPECT_EQ(std::distance(blank.begin(), blank.end()), 2);

    // The same rows, holding no mode or holding blank ones (beside one with
    // a figure and one low), in a table: the same line, figures and order.
    for (std::size_t modes : {1, 2, 7, 9}) {
        SCOPED_TRACE(modes);
        QuestionTable table;
        for (std::size_t m = 0; m < modes; ++m) table.modes.push_back({int32_t(m + 1), 0, 0});
        for (int32_t qid = 1; qid <= 6; ++qid) {
            report::QuestionRow row;
            row.qid = qid;
            row.modes = report::QuestionModes(modes);
            if (qid % 2 == 0) (void)row.modes.edit(modes - 1);  // held, blank
            if (qid == 3) row.modes.edit(0).inPeriod.incorrect = 2;
            if (qid == 5) row.modes.edit(modes - 1).stateAtEnd = QuestionState::Low;
            table.rows.push_back(row);
        }
        std::string blankLine;
        for (std::size_t m = 0; m < modes; ++m) blankLine += ",unlearned,unlearned,0,0,0,0,0,0,0";
        for (int32_t qid : {1, 2, 4, 6}) {
            const report::QuestionRow& row = table.rows[qid - 1];
            EXPECT_EQ(row.modes.held(), qid % 2 == 0);
            EXPECT_EQ(report::QuestionsCsvRow(row),
                      fmt::format("{},,,,0,,,,,{}\n", qid, blankLine));
            for (std::optional<std::size_t> mode :
                 {std::optional<std::size_t>(), std::optional<std::size_t>(modes - 1)}) {
                const report::QuestionFigures f = report::FiguresOf(row, mode);
                EXPECT_EQ(f.stateAtEnd, QuestionState::Unlearned);
                EXPECT_EQ(f.inPeriod.answers(), 0);
                EXPECT_FALSE(std::signbit(f.secondsInPeriod));
            }
        }
        EXPECT_EQ(report::FiguresOf(table.rows[4], std::nullopt).stateAtEnd, QuestionState::Low);
        EXPECT_EQ(report::FiguresOf(table.rows[2], 0).inPeriod.incorrect, 2);
        EXPECT_THROW((void)report::FiguresOf(table.rows[0], modes), std::out_of_range);
        std::vector<std::size_t> want = {4, 2, 0, 1, 3, 5};  // low, a miss, then by qid
        EXPECT_EQ(report::DrillOrder(table, std::nullopt), want);
        if (modes > 1) want = {4, 0, 1, 2, 3, 5};  // the miss is in another mode
        EXPECT_EQ(report::DrillOrder(table, modes - 1), want);
    }
}

// The sweep reads the tallies kept with the answers (made here from other
// figures than the answers handed, so that it shows) where there is one per
// moment, of as many modes, counting the never-studied rows as the request
// does; else it tallies the answers itself.
TEST(QuestionSweep, TakesTheTalliesKeptWithTheAnswers) {
    using A = report::detail::Answers;
    using report::detail::LowRateTally;
    const std::unordered_map<int32_t, int64_t> sectionRows = {{1, 1}};
    auto tallied = [&](std::size_t modes, bool withSection) {
        LowRateTally tally(modes, withSection ? &sectionRows : nullptr, 1, 0);
        tally.Add(A{100, 0, 1, false, 5, 0});  // q1 at 100 %
        return tally.Tallied();
    };
    const struct {
        const char* name;
        std::vector<report::detail::TalliedQuestions> kept;
        bool taken;
    } cases[] = {
        {"one per moment", {tallied(1, false), tallied(1, false)}, true},
        {"none", {}, false},
        {"one moment only", {tallied(1, false)}, false},
        {"never-studied rows counted", {tallied(1, true), tallied(1, true)}, false},
        {"another number of modes", {tallied(2, false), tallied(2, false)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        report::detail::QuestionSource source;
        source.modes = {3};
        source.answers.before = {A{100, 0, 1, false, 1, 1}};  // q1 at 50 %
        source.answers.tallied = c.kept;
        report::AnalysisRequest request;
        request.start = 150;
        request.end = 400;
        request.includeUnlearned = false;
        const QuestionTable table = report::detail::SweepQuestions(request, source);
        ASSERT_EQ(table.rows.size(), 1u);
        const report::QuestionMode& q1 = table.rows[0].modes[0];
        for (QuestionState state : {q1.stateAtStart, q1.stateAtEnd})
            EXPECT_EQ(state, c.taken ? QuestionState::Ok : QuestionState::Low);
        EXPECT_EQ(q1.atEnd.correct, c.taken ? 5 : 1);
        EXPECT_EQ(q1.atEnd.incorrect, c.taken ? 0 : 1);
    }
}

// --- The command line --------------------------------------------------------

// The records of a CSV text as RFC 4180 reads them (quoted fields may hold
// commas, quotes and line breaks).
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            record.push_back(std::move(field));
            field.clear();
            records.push_back(std::move(record));
            record.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty() || !record.empty()) throw std::runtime_error("CSV without a last line end");
    return records;
}

// The CSV of --questions read back as a table of its columns: the modes
// from the header, per row the states, section rows and grades.
QuestionTable TableOfCsv(const std::string& csv) {
    const auto records = ParseCsv(csv);
    if (records.empty()) throw std::runtime_error("no header");
    const std::vector<std::string>& header = records[0];
    std::string expected =
        "qid,question,answer,sets,section_rows,level_start,level_end,grade_start,grade_end,"
        "last_answered";
    QuestionTable table;
    for (std::size_t i = 10; i < header.size(); i += 9) {
        const int32_t mid = std::stoi(header[i].substr(header[i].rfind("_m") + 2));
        table.modes.push_back({mid, 0, 0});
        for (const char* name :
             {"state_start", "state_end", "answers_start", "correct_start", "answers_end",
              "correct_end", "answers_period", "correct_period", "seconds_period"})
            expected += fmt::format(",{}_m{}", name, mid);
    }
    if (fmt::format("{}", fmt::join(header, ",")) != expected)
        throw std::runtime_error("header: " + fmt::format("{}", fmt::join(header, ",")));
    auto state = [](const std::string& word) {
        if (word == "low") return QuestionState::Low;
        if (word == "ok") return QuestionState::Ok;
        if (word == "unlearned") return QuestionState::Unlearned;
        throw std::runtime_error("state: " + word);
    };
    for (std::size_t r = 1; r < records.size(); ++r) {
        const std::vector<std::string>& f = records[r];
        if (f.size() != header.size()) throw std::runtime_error("row " + std::to_string(r));
        report::QuestionRow row;
        row.qid = std::stoi(f[0]);
        row.question = f[1];
        row.answer = f[2];
        row.sectionRows = std::stoll(f[4]);
        if (!f[5].empty())
            row.memory = report::QuestionMemory{std::stoi(f[5]), std::stoi(f[6]), {}};
        for (std::size_t m = 0; m < table.modes.size(); ++m) {
            const std::size_t at = 10 + 9 * m;
            report::QuestionMode mode;
            mode.stateAtStart = state(f[at]);
            mode.stateAtEnd = state(f[at + 1]);
            mode.secondsInPeriod = std::stod(f[at + 8]);
            row.modes.push_back(mode);
        }
        // The grade columns must name the grade of the level columns.
        const auto grade = [](const std::string& name) -> std::optional<std::size_t> {
            for (std::size_t g = 0; g < report::kGradeCount; ++g)
                if (name == std::string(1, report::kGradeLevels[g].name)) return g;
            return std::nullopt;
        };
        EXPECT_EQ(grade(f[7]), report::GradeAtStart(row)) << row.qid;
        EXPECT_EQ(grade(f[8]), report::GradeAtEnd(row)) << row.qid;
        table.rows.push_back(std::move(row));
    }
    return table;
}

// For every golden request: the report on standard output as it is, and the
// list of --questions adding up to it as the library's does (its never-
// studied parts are the section rows of its unlearned questions); every JSON
// file written validated against docs/questions.schema.json.
TEST(QuestionsCommandLine, EveryGoldenRequestAddsUpToTheReport) {
    std::vector<std::string> jsonFiles;
    for (const std::string& name : FixtureRequestNames()) {
        SCOPED_TRACE(name);
        const FixtureRequest fixture = LoadFixtureRequest(name);
        ScopedTimeZone zone(fixture.tz.c_str());
        if (RefusedOnTheCommandLine(fixture)) continue;
        const std::string base = std::string(ORV_TEST_DATA) + "/reports/" + name;
        const GoldenFigures golden =
            ParseGoldenFigures(readFile(base + ".diag"), readFile(base + ".txt"));
        const std::string csv = ScratchPath(name + "-questions.csv");
        const std::string json = ScratchPath(name + "-questions.json");
        std::vector<std::string> args = CliArguments(fixture);
        args.insert(args.end(), {"--crlf", "--questions", csv});
        const RunResult run = RunReportCli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, readFile(base + ".txt"));
        args = CliArguments(fixture);
        args.insert(args.end(), {"--questions", json});
        ASSERT_EQ(RunReportCli(args).status, 0);
        jsonFiles.push_back(json);

        QuestionTable table = TableOfCsv(readFile(csv));
        sqliteplus::SqliteConnection connection;
        auto [db, request] = OpenPreparedFixture(connection, fixture);
        for (QuestionTable::Mode& mode : table.modes) {
            const std::size_t m = static_cast<std::size_t>(&mode - table.modes.data());
            for (const report::QuestionRow& row : table.rows) {
                if (!request.includeUnlearned) break;
                if (row.modes[m].stateAtStart == QuestionState::Unlearned)
                    mode.neverStudiedAtStart += row.sectionRows;
                if (row.modes[m].stateAtEnd == QuestionState::Unlearned)
                    mode.neverStudiedAtEnd += row.sectionRows;
            }
        }
        // The rows are in the drill order.
        std::vector<int32_t> shown, ordered;
        for (const auto& row : table.rows) shown.push_back(row.qid);
        const QuestionTable library = report::ComputeQuestions(request, db);
        for (std::size_t i : report::DrillOrder(library, std::nullopt))
            ordered.push_back(library.rows[i].qid);
        EXPECT_EQ(shown, ordered);
        ExpectAddsUp(table, golden, request, db);
    }
    ASSERT_FALSE(jsonFiles.empty());
    std::vector<std::string> argv = {ORV_PYTHON, ORV_JSON_VALIDATOR, ORV_QUESTIONS_SCHEMA};
    argv.insert(argv.end(), jsonFiles.begin(), jsonFiles.end());
    const RunResult validated = RunProgram(argv);
    EXPECT_EQ(validated.status, 0) << validated.out << validated.err;
}

// Names and places as the other outputs take them; "-" carries the CSV
// instead of the report; texts that need quoting are quoted, bytes that are
// not UTF-8 become U+FFFD, and their rows stay.
TEST_F(SmallQuestions, CommandLineFilesAndBadInput) {
    const std::string folder = ScratchPath("questions-out");
    std::filesystem::create_directories(folder + "/folder.csv");
    std::string sql = SmallSql();
    sql +=
        "INSERT INTO question(qid,question,answer) VALUES(8,CAST(X'61FF62C3' AS TEXT),'ok');\n"
        "INSERT INTO section(sid,qid) VALUES(103,8);\n";
    const std::string database = ScratchPath("questions-utf8.db");
    testsupport::buildHostFile(sql, database);
    const std::vector<std::string> base = {"--database",
                                           database,
                                           "--uid",
                                           "1",
                                           "--from",
                                           "@" + std::to_string(Jan(4)),
                                           "--to",
                                           "@" + std::to_string(Jan(8)),
                                           "--include-unlearned"};
    auto run = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = base;
        args.insert(args.end(), extra.begin(), extra.end());
        return RunReportCli(args);
    };
    const RunResult plain = run({});
    ASSERT_EQ(plain.status, 0) << plain.err;

    const struct {
        std::vector<std::string> args;
        int status;
        std::string file;  // must not exist afterwards ("": nothing to check)
    } bad[] = {
        {{"--questions", folder + "/q.txt"}, 2, folder + "/q.txt"},
        {{"--questions", folder + "/q"}, 2, folder + "/q"},
        {{"--questions", "-", "--series", "-"}, 2, ""},
        {{"--questions", folder + "/missing/q.csv"}, 1, folder + "/missing/q.csv"},
        {{"--questions", folder + "/folder.csv"}, 1, ""},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(fmt::format("{}", fmt::join(c.args, " ")));
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.out, "");
        if (!c.file.empty()) {
            EXPECT_FALSE(std::filesystem::exists(c.file));
        }
    }

    const RunResult toFile = run({"--questions", folder + "/q.csv"});
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(toFile.out, plain.out);
    const RunResult toOut = run({"--questions", "-"});
    ASSERT_EQ(toOut.status, 0) << toOut.err;
    const std::string csv = readFile(folder + "/q.csv");
    EXPECT_EQ(toOut.out, csv);
    const auto records = ParseCsv(csv);
    ASSERT_EQ(records.size(), 9u);  // the header and questions 1 to 8
    for (const auto& record : records) {
        if (record[0] == "6") {
            EXPECT_EQ(record[1], "a, \"quoted\"\nline");
            EXPECT_EQ(record[2], "x,y");
            EXPECT_EQ(record[3], "問題集/基本");
        } else if (record[0] == "4") {
            EXPECT_EQ(record[3], "問題集/基本; 問題集/応用");
            EXPECT_EQ(record[4], "2");
        } else if (record[0] == "8") {
            EXPECT_EQ(record[1],
                      "a\xEF\xBF\xBD"
                      "b\xEF\xBF\xBD");
        } else if (record[0] == "7") {
            EXPECT_EQ(record[1], "");
            EXPECT_EQ(record[3], "");
        }
    }
    EXPECT_NE(csv.find("\"a, \"\"quoted\"\"\nline\""), std::string::npos);

    const RunResult toJson = run({"--questions", folder + "/q.json"});
    ASSERT_EQ(toJson.status, 0) << toJson.err;
    const auto json = nlohmann::json::parse(readFile(folder + "/q.json"));
    ASSERT_EQ(json.size(), 8u);
    for (const auto& row : json)
        if (row["qid"] == 8) {
            EXPECT_EQ(row["question"],
                      "a\xEF\xBF\xBD"
                      "b\xEF\xBF\xBD");
        }
    const RunResult validated =
        RunProgram({ORV_PYTHON, ORV_JSON_VALIDATOR, ORV_QUESTIONS_SCHEMA, folder + "/q.json"});
    EXPECT_EQ(validated.status, 0) << validated.out << validated.err;
}

// Texts that are not UTF-8 reach a file with each ill-formed part as one
// U+FFFD and the rest byte for byte.
TEST(Utf8Repaired, IllFormedPartsBecomeOneReplacementEach) {
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain, \"quoted\"\n", "plain, \"quoted\"\n"},
        {"日本語", "日本語"},
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\xE6\x97", r},  // a cut three-byte sequence: one part
        {"\xE6\x97x", r + "x"},
        {"\xC0\xAF", r + r},                  // an overlong form: two parts
        {"\xED\xA0\x80", r + r + r},          // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(report::Utf8Repaired(c.in), c.out) << c.in;
}

}  // namespace
