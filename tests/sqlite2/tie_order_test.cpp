// The question sets ranked by studied questions come in SQLite 2.8's order,
// ties included: for every such statement of every parity file, the rows
// this connection returns, put into that order from the host file's own
// indexes, are the rows the real library returned, in its order.  Both on
// the SQLite 2 files (whose in-memory copies all carry the import's
// covering indexes on section, which must not count) and on SQLite 3
// copies of their scripts (which describe their indexes themselves).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "db/group_order.h"
#include "model/schema.h"
#include "rows.h"
#include "support/fixtures.h"

namespace {

constexpr std::string_view kHead = "SELECT sid, count(qid) FROM section as s WHERE qid IN (";
constexpr std::string_view kTail = ") GROUP BY sid ORDER BY count(qid) DESC";

struct TieCase {
    const char* fixture;
    bool sqlite3Copy;
};

std::string caseName(const testing::TestParamInfo<TieCase>& info) {
    return std::string(info.param.fixture) + (info.param.sqlite3Copy ? "_sqlite3" : "_sqlite2");
}

class TieOrder : public testing::TestWithParam<TieCase> {};

TEST_P(TieOrder, SetsComeInTheHostEnginesOrder) {
    testsupport::TempDir dir;
    const std::string name = GetParam().fixture;
    sqliteplus::SqliteConnection db(schema::importPlan());
    db.open(GetParam().sqlite3Copy ? testsupport::sqlite3Copy(dir, name).string()
                                   : orvtest::dataPath(name + ".db"));
    std::ifstream in(orvtest::dataPath("parity/" + name + ".jsonl"));
    ASSERT_TRUE(in);
    int checked = 0, tied = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        const auto answer = nlohmann::json::parse(line);
        const std::string sql = answer.at("sql");
        if (!sql.starts_with(kHead) || !sql.ends_with(kTail) || !answer.contains("rows")) continue;
        ++checked;
        orvtest::Rows expected;
        for (const auto& r : answer.at("rows")) {
            expected.push_back(
                {r[0].is_null() ? orvtest::Value{} : orvtest::Value{r[0].get<std::string>()},
                 r[1].get<std::string>()});
            tied += expected.size() > 1 && expected.back()[1] == expected[expected.size() - 2][1];
        }
        // The set read by its SELECT, and given as the integers it lists.
        const std::string set = sql.substr(kHead.size(), sql.size() - kHead.size() - kTail.size());
        std::vector<int64_t> values;
        for (const auto& row : orvtest::queryRows(db, set))
            values.push_back(std::stoll(row[0].value()));
        for (bool given : {false, true}) {
            std::vector<sqliteplus::GroupCount> rows;
            for (const auto& row : orvtest::queryRows(db, sql))
                rows.push_back({row[0], std::stoll(*row[1])});
            sqliteplus::GroupedSearch search{"section", "qid", "sid", set, nullptr};
            if (given) search.setValues = [&] { return std::optional(values); };
            sqliteplus::orderAsSqlite2(db.createStatement(), search, rows);
            orvtest::Rows got;
            for (const auto& r : rows) got.push_back({r.group, std::to_string(r.count)});
            EXPECT_EQ(got, expected) << (given ? "given set: " : "") << sql;
        }
    }
    EXPECT_GT(checked, 0);
    if (name.starts_with("ties")) {
        EXPECT_GT(tied, 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TieOrder,
                         testing::Values(TieCase{"basic", false}, TieCase{"edge", false},
                                         TieCase{"overflow", false}, TieCase{"loose", false},
                                         TieCase{"ties", false}, TieCase{"ties_loose", false},
                                         TieCase{"basic", true}, TieCase{"loose", true},
                                         TieCase{"ties", true}, TieCase{"ties_loose", true}),
                         caseName);

// The description of a file's own indexes, as (table, columns with their
// kinds) in sqlite_master's order.
std::vector<std::string> described(const sqliteplus::SqliteConnection& db) {
    std::vector<std::string> out;
    for (const auto& index : db.hostIndexes()) {
        std::string text = index.table + "(";
        for (const auto& c : index.columns) text += c.name + (c.text ? " text," : ",");
        out.push_back(text + ")");
    }
    return out;
}

// What the host file declared is what an SQLite 3 file of the same script
// declares, automatic indexes of PRIMARY KEY constraints included; the
// indexes the import adds are not part of it.
TEST(HostIndexes, DescribeTheFileNotTheCopy) {
    for (const char* name : {"basic", "edge", "loose", "ties", "ties_loose", "empty"}) {
        SCOPED_TRACE(name);
        testsupport::TempDir dir;
        sqliteplus::SqliteConnection host(schema::importPlan()), copy;
        host.open(orvtest::dataPath(std::string(name) + ".db"));
        copy.open(testsupport::sqlite3Copy(dir, name).string());
        EXPECT_EQ(described(host), described(copy));
    }
    sqliteplus::SqliteConnection ties(schema::importPlan()), loose(schema::importPlan());
    ties.open(orvtest::dataPath("ties.db"));
    loose.open(orvtest::dataPath("ties_loose.db"));
    const auto described_ties = described(ties);
    EXPECT_NE(std::find(described_ties.begin(), described_ties.end(), "section(qid,)"),
              described_ties.end());
    EXPECT_NE(std::find(described_ties.begin(), described_ties.end(), "config(key text,)"),
              described_ties.end());
    EXPECT_TRUE(described(loose).empty());
    // The copy of ties_loose has its index starting with qid all the same.
    EXPECT_EQ(orvtest::queryRows(loose,
                                 "SELECT count(*) FROM pragma_index_list('section') AS l, "
                                 "pragma_index_info(l.name) AS i WHERE i.seqno = 0 AND "
                                 "i.name = 'qid'"),
              orvtest::Rows{{"1"}});
}

}  // namespace
