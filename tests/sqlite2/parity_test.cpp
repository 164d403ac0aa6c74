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
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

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
