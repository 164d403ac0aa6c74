// Parity with the host's engine: every statement the program sends, run on
// the golden SQLite 2 files through sqliteplus, returns the rows (or the
// failure) that the real SQLite 2.8 library returned.
//
// Rows of a statement without ORDER BY are compared as multisets.  The
// question sets ranked by studied questions are compared sorted by count,
// then id: equally many studied questions leave the order to the engine
// (tie_order_test puts them into SQLite 2's order).  A folder's
// children come ordered by name; SQLite 2 returned equal names in the reverse
// of the order it found them (descending element id), SQLite 3 in that order:
// the names must come in the same sequence, the rows of equal names are
// compared as multisets.  Lines marked sqlite2_only record the one known
// divergence and are skipped.  The golden files read and written again by
// our SQLite 2 writer answer the same.
//
// The figures the report takes from a statement or from a sweep over rows
// read once (report/figures.h) answer so on both paths: each statement of
// the figure table, written for every user, period, scope, mode and moment
// the answers hold, is looked up among them, and each one found is answered
// by its figure's sweep as well, which owes the host engine's answer (or,
// where the statement failed, gives way to it).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "model/schema.h"
#include "report/figures.h"
#include "report/history.h"
#include "report/low_rate.h"
#include "report/report.h"
#include "rows.h"
#include "support/host_file.h"

namespace {

using testsupport::Rows;

struct ParityCase {
    const char* database;
    const char* answers;
    bool rewritten = false;  // the file read and written again by our writer
};

Rows rowsFromJson(const nlohmann::json& rows) {
    Rows out;
    for (const auto& row : rows) {
        testsupport::Row r;
        for (const auto& v : row)
            r.push_back(v.is_null() ? testsupport::Value{}
                                    : testsupport::Value{v.get<std::string>()});
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<testsupport::Value> column(const Rows& rows, size_t index) {
    std::vector<testsupport::Value> out;
    for (const auto& r : rows) out.push_back(index < r.size() ? r[index] : testsupport::Value{});
    return out;
}

int64_t number(const testsupport::Value& v) { return v ? std::stoll(*v) : 0; }

// Brings both row lists into the order in which they are comparable.
void normalise(const std::string& sql, Rows& rows) {
    if (sql.rfind("SELECT e.eid, type, name FROM element_info as e, folder as f", 0) == 0) {
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            if (a[2] != b[2]) return a[2] < b[2];
            return number(a[0]) < number(b[0]);
        });
    } else if (sql.rfind("SELECT sid, count(qid) FROM section as s", 0) == 0) {
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            if (number(a[1]) != number(b[1])) return number(a[1]) > number(b[1]);
            return number(a[0]) < number(b[0]);
        });
    } else if (sql.find("ORDER BY") == std::string::npos) {
        std::sort(rows.begin(), rows.end());
    }
}

class ParityTest : public testing::TestWithParam<ParityCase> {};

TEST_P(ParityTest, EveryStatementAnswersAsTheHostEngineDid) {
    sqliteplus::SqliteConnection db;
    const std::string database = GetParam().database;
    db.open(GetParam().rewritten
                ? testsupport::rewrittenGolden(database.substr(0, database.rfind('.'))).string()
                : testsupport::dataPath(database).string());
    std::ifstream in(testsupport::dataPath(std::string("parity/") + GetParam().answers));
    ASSERT_TRUE(in) << GetParam().answers;
    int checked = 0;
    int failed = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const auto answer = nlohmann::json::parse(line);
        if (answer.value("sqlite2_only", false)) continue;
        const std::string sql = answer.at("sql").get<std::string>();
        ++checked;
        if (failed >= 20) continue;  // enough to see what is wrong
        if (answer.contains("error")) {
            bool threw = false;
            try {
                testsupport::queryRows(db, sql);
            } catch (const sqliteplus::QueryException&) {
                threw = true;
            }
            EXPECT_TRUE(threw) << "expected a failure: " << sql;
            failed += !threw;
            continue;
        }
        Rows expected = rowsFromJson(answer.at("rows"));
        Rows got;
        try {
            got = testsupport::queryRows(db, sql);
        } catch (const sqliteplus::SqliteException& e) {
            ADD_FAILURE() << sql << "\n  failed: " << e.message;
            ++failed;
            continue;
        }
        if (sql.find("ORDER BY name") != std::string::npos) {
            EXPECT_EQ(column(got, 2), column(expected, 2)) << "names out of order: " << sql;
            failed += column(got, 2) != column(expected, 2);
        }
        normalise(sql, expected);
        normalise(sql, got);
        EXPECT_EQ(got, expected) << sql;
        failed += got != expected;
    }
    EXPECT_GT(checked, 100);
    EXPECT_EQ(failed, 0);
}

// The host engine's answers of a parity file, by statement: its rows, or
// that it failed.
struct Answer {
    bool error = false;
    Rows rows;
};
std::map<std::string, Answer> HostAnswers(const std::string& file) {
    std::map<std::string, Answer> answers;
    std::ifstream in(testsupport::dataPath("parity/" + file));
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        const auto answer = nlohmann::json::parse(line);
        if (answer.value("sqlite2_only", false)) continue;
        Answer& a = answers[answer.at("sql").get<std::string>()];
        a.error = answer.contains("error");
        if (!a.error) a.rows = rowsFromJson(answer.at("rows"));
    }
    return answers;
}

// The users, periods, scopes and modes the statements of `answers` name.
struct Grid {
    std::set<std::pair<int64_t, int64_t>> periods;
    std::set<int32_t> uids;
    std::set<int32_t> sids{0};
    std::vector<int32_t> modes;  // ascending
};
Grid GridOf(const std::map<std::string, Answer>& answers) {
    static const std::regex period(R"((-?\d+) <= StartTime AND EndTime <= (-?\d+))");
    static const std::regex uid(R"(uid=(-?\d+))");
    static const std::regex sid(R"(qid IN \(SELECT qid FROM section WHERE sid=(-?\d+)\))");
    static const std::regex mid(R"(mid=(-?\d+))");
    Grid grid;
    std::set<int32_t> modes;
    for (const auto& entry : answers) {
        const std::string& sql = entry.first;
        auto each = [&](const std::regex& re, auto&& take) {
            for (std::sregex_iterator m(sql.begin(), sql.end(), re), end; m != end; ++m) take(*m);
        };
        each(period, [&](const std::smatch& m) {
            grid.periods.emplace(std::stoll(m[1]), std::stoll(m[2]));
        });
        each(uid, [&](const std::smatch& m) { grid.uids.insert(std::stoi(m[1])); });
        each(sid, [&](const std::smatch& m) { grid.sids.insert(std::stoi(m[1])); });
        each(mid, [&](const std::smatch& m) { modes.insert(std::stoi(m[1])); });
    }
    grid.modes.assign(modes.begin(), modes.end());
    return grid;
}

// The answer's rows as one text, in the given order.
std::string RowsText(const Rows& rows) {
    std::string text;
    for (const auto& row : rows) {
        for (const auto& value : row) text += (value ? *value : "NULL") + ",";
        text += ";";
    }
    return text;
}
std::string SortedRowsText(Rows rows) {
    std::sort(rows.begin(), rows.end());
    return RowsText(rows);
}

TEST_P(ParityTest, EveryFigureSweepAnswersAsTheHostEngineDid) {
    using namespace report::detail;
    const std::string database = GetParam().database;
    sqliteplus::SqliteConnection connection(schema::importPlan());
    connection.open(
        GetParam().rewritten
            ? testsupport::rewrittenGolden(database.substr(0, database.rfind('.'))).string()
            : testsupport::dataPath(database).string());
    const sqliteplus::StatementPtr db = connection.createStatement();
    const auto answers = HostAnswers(GetParam().answers);
    const Grid grid = GridOf(answers);

    // Per figure: the statements found and compared, and those whose sweep
    // gave way to the statement although it ran.
    struct Count {
        int compared = 0;
        int gaveWay = 0;
    };
    std::map<std::string, Count> counts;
    int failed = 0;
    // `swept`: the sweep's answer as `asText` writes the host engine's rows.
    auto check = [&](const std::string& figure, const std::string& sql,
                     const std::optional<std::string>& swept, auto&& asText) {
        auto answer = answers.find(sql);
        if (answer == answers.end() || failed >= 20) return;
        Count& count = counts[figure];
        if (answer->second.error) {
            ++count.compared;
            EXPECT_FALSE(swept) << figure << ": the statement failed, the sweep did not: " << sql;
            failed += swept.has_value();
            return;
        }
        if (!swept) {
            ++count.gaveWay;
            return;
        }
        ++count.compared;
        const std::string expected = asText(answer->second.rows);
        EXPECT_EQ(*swept, expected) << figure << ": " << sql;
        failed += *swept != expected;
    };
    auto rowCount = [](const Rows& rows) { return std::to_string(rows.size()); };
    auto firstValue = [](const Rows& rows) {
        return rows.empty() || rows[0].empty() || !rows[0][0] ? std::string("NULL") : *rows[0][0];
    };
    auto asNumber = [](const std::optional<int64_t>& n) {
        return n ? std::optional(std::to_string(*n)) : std::nullopt;
    };

    for (const auto& [start, end] : grid.periods)
        for (int32_t uid : grid.uids)
            for (int32_t sid : grid.sids) {
                report::AnalysisRequest request;
                request.start = start;
                request.end = end;
                request.uid = uid;
                request.sid = sid;
                request.includeUnlearned = true;
                report::BuildSqlFragments(request);

                // The questions answered and the sets' counts.
                const auto ids = AnsweredQuestionIds(request, db);
                std::optional<std::string> answered;
                if (ids) {
                    std::set<int64_t> distinct(ids->begin(), ids->end());
                    Rows rows;
                    for (int64_t id : distinct) rows.push_back({std::to_string(id)});
                    answered = SortedRowsText(rows);
                }
                check("answered questions", request.studiedQuestionsSql, answered, SortedRowsText);
                std::optional<std::string> sets;
                if (auto counted = ids ? CountAnsweredBySet(db, *ids) : std::nullopt) {
                    Rows rows;
                    for (const auto& group : *counted)
                        rows.push_back({group.group, std::to_string(group.count)});
                    sets = SortedRowsText(rows);
                }
                if (auto sql = SetCountsSql(request))
                    check("sets' counts", *sql, sets, SortedRowsText);

                // The study time, in all and per mode.
                const auto seconds = StudySecondsInOnePass(request, db, grid.modes);
                check("study time", StudySecondsSql(request),
                      asNumber(seconds ? std::optional<int64_t>(seconds->first) : std::nullopt),
                      firstValue);
                for (std::size_t m = 0; m < grid.modes.size(); ++m)
                    check("study time",
                          StudySecondsSql(request, ModeLogsSql(request, grid.modes[m])),
                          asNumber(seconds ? std::optional<int64_t>(seconds->second[m])
                                           : std::nullopt),
                          firstValue);

                // The low-rate and never-studied counts at the period's two
                // moments; the never-studied statement lists the questions
                // met as the host engine gave them.
                const auto lowRates = report::ComputeLowRateAtEnds(request, db, grid.modes);
                // Which questions are low, from the same tally.
                std::vector<std::array<Rows, 2>> low(grid.modes.size());
                bool tallied = false;
                bool logsRead = true;
                const LogModes logModes = ReadLogModes(request, db, grid.modes, &logsRead);
                const std::vector<int64_t> thresholds = Thresholds({start, end});
                const AnswerRows read = ReadAnswers(request, db, logModes, thresholds, true);
                if (logsRead && read.whole) {
                    tallied = true;
                    TallyLowRates(
                        grid.modes.size(), thresholds, read, nullptr,
                        [&](std::size_t k, const LowRateTally& tally) {
                            for (std::size_t m = 0; m < grid.modes.size(); ++m)
                                tally.ForEachQuestion(
                                    m, [&](int32_t qid, bool qidNull, double, double, bool isLow) {
                                        if (isLow)
                                            low[m][k].push_back(
                                                {qidNull ? std::nullopt
                                                         : std::optional(std::to_string(qid))});
                                    });
                        });
                }
                for (std::size_t m = 0; m < grid.modes.size(); ++m)
                    for (std::size_t k = 0; k < 2; ++k) {
                        const int64_t moment = k == 0 ? start : end;
                        const int32_t mid = grid.modes[m];
                        auto part = [&](int64_t report::LowRateParts::*field) {
                            return lowRates ? std::optional<int64_t>((*lowRates)[m][k].*field)
                                            : std::nullopt;
                        };
                        check("low-rate count", LowRateSql(request, mid, moment),
                              asNumber(part(&report::LowRateParts::lowRate)), rowCount);
                        check("low-rate questions", LowRateSql(request, mid, moment),
                              tallied ? std::optional(SortedRowsText(low[m][k])) : std::nullopt,
                              SortedRowsText);
                        const std::string metSql = MetQuestionsSql(request, mid, moment);
                        auto met = answers.find(metSql);
                        if (met == answers.end()) continue;
                        if (met->second.error) {  // nor can the sweep count them
                            check("never-studied count", metSql,
                                  asNumber(part(&report::LowRateParts::neverStudied)), firstValue);
                            continue;
                        }
                        std::vector<int32_t> metIds;
                        for (const auto& row : met->second.rows)
                            metIds.push_back(row[0] ? std::stoi(*row[0]) : 0);
                        check("never-studied count", NeverStudiedSql(request, metIds),
                              asNumber(part(&report::LowRateParts::neverStudied)), firstValue);
                    }
            }

    for (const auto& [figure, count] : counts)
        std::printf("%s: %d compared, %d given way\n", figure.c_str(), count.compared,
                    count.gaveWay);
    // Every figure's statements are among the answers (the figure table
    // writes them as the host engine was sent them).
    for (const char* figure : {"answered questions", "sets' counts", "study time", "low-rate count",
                               "low-rate questions", "never-studied count"})
        EXPECT_GT(counts[figure].compared, 0) << figure;
    EXPECT_EQ(failed, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ParityTest,
    testing::Values(
        ParityCase{"basic.db", "basic.jsonl"}, ParityCase{"edge.db", "edge.jsonl"},
        ParityCase{"overflow.db", "overflow.jsonl"}, ParityCase{"empty.db", "empty.jsonl"},
        ParityCase{"loose.db", "loose.jsonl"}, ParityCase{"foreign.db", "foreign.jsonl"},
        ParityCase{"ties.db", "ties.jsonl"}, ParityCase{"ties_loose.db", "ties_loose.jsonl"},
        // the looser schema holds the same data: it answers as basic.db
        ParityCase{"loose.db", "basic.jsonl"},
        // the files written again answer as the host's own
        ParityCase{"basic.db", "basic.jsonl", true}, ParityCase{"edge.db", "edge.jsonl", true},
        ParityCase{"overflow.db", "overflow.jsonl", true},
        ParityCase{"empty.db", "empty.jsonl", true}, ParityCase{"loose.db", "loose.jsonl", true},
        ParityCase{"foreign.db", "foreign.jsonl", true}, ParityCase{"ties.db", "ties.jsonl", true},
        ParityCase{"ties_loose.db", "ties_loose.jsonl", true}),
    [](const auto& info) {
        std::string name = std::string(info.param.rewritten ? "rewritten_" : "") +
                           info.param.database + "_" + info.param.answers;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

}  // namespace
