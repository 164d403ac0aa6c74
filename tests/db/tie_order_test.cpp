// The tied sets' order: SQLite 2.8's grouped order, first fact by fact (the
// key and hash of a value: the engine's own figures, then numbers written
// other ways and texts that only look like numbers; the order of a scan's
// groups: the hash's list, doubled at the ninth key, the sort over it
// reversed), then whole: the question sets ranked by studied questions come
// in SQLite 2.8's order, ties included.  For every such statement of every
// parity file, the rows this connection returns, put into that order from
// the host file's own indexes, are the rows the real library returned, in
// its order.  Both on the SQLite 2 files (whose in-memory copies all carry
// the import's covering indexes on section, which must not count) and on
// SQLite 3 copies of their scripts (which describe their indexes themselves).
#include "db/tie_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "model/schema.h"
#include "sqlite2/rows.h"
#include "support/fixtures.h"

namespace {

namespace tie_order = sqliteplus::tie_order;

std::string hex(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

struct KeyCase {
    std::optional<std::string> value;
    const char* keyHex;  // the whole key, its final NUL included
    uint32_t hash;
};

struct OrderCase {
    const char* what;
    std::vector<std::string> scanned;   // group values, in the order the scan meets them
    std::vector<int64_t> counts;        // of the same groups
    std::vector<std::string> listed;    // the hash's element list, front first
    std::vector<std::string> returned;  // the statement's rows
};

TEST(TieOrderFacts, KeysHashesAndOrders) {
    const KeyCase keys[] = {
        {"101", "62304732586200", 26293533},
        {"102", "62304732586300", 26293524},
        {"115", "62304732587000", 26293663},
        {"940", "623047326b6900", 26294717},
        {"1000", "623047326c6500", 26294294},
        {"7", "623047316400", 3453384},
        {"0", "623030305700", 3424301},
        {"2.5", "62304731595700", 26292762},
        {"abc", "6361626300", 455379},
        {"ペン", "63e3839ae383b300", 227972554},
        {std::nullopt, "6100", 873},
        // the same numbers written otherwise share their keys
        {"+7", "623047316400", 3453384},
        {"7.0", "623047316400", 3453384},
        {"1E3", "623047326c6500", 26294294},
        {"-0", "623030305700", 3424301},
        // negative and out-of-range numbers
        {"-7", "622d467e5000", 3502471},
        {"-2.5e-3", "622d47314c6d657a5341464e3200", 1559425335},
        {"1e999", "62307e7e7e7e7e7e7e7e7e7e7e7e00", 575808850},
        // texts that are not numbers
        {"5.", "63352e00", 53648},
        {" 3", "63203300", 54320},
        {"", "6300", 891},
    };
    for (const KeyCase& c : keys) {
        SCOPED_TRACE(c.value.value_or("NULL"));
        const std::string key = tie_order::groupKey(c.value);
        EXPECT_EQ(hex(key), c.keyHex);
        EXPECT_EQ(tie_order::keyHash(key), c.hash);
    }
    // A number below the range of a double: a number's key still, with no
    // digits after its exponent.
    EXPECT_EQ(hex(tie_order::groupKey("-1e999")), "622d303100");

    const OrderCase orders[] = {
        {"twelve sets of one question each, without an index",
         {"110", "103", "107", "101", "115", "104", "112", "109", "102", "111", "106", "108"},
         std::vector<int64_t>(12, 1),
         {"108", "106", "111", "102", "110", "103", "107", "115", "101", "109", "104", "112"},
         {"112", "104", "109", "101", "115", "107", "103", "110", "102", "111", "106", "108"}},
        {"unequal counts keep the reversed list among equals",
         {"110", "103", "107", "101"},
         {2, 1, 2, 1},
         {"101", "107", "103", "110"},
         {"110", "107", "103", "101"}},
        {"a NULL and a text group take their places in the list",
         {"", "201", "abc", "205"},  // "" stands for NULL here
         {1, 1, 1, 1},
         {"abc", "201", "205", ""},
         {"", "205", "201", "abc"}},
    };
    for (const OrderCase& c : orders) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> keyList;
        for (const auto& v : c.scanned)
            keyList.push_back(tie_order::groupKey(v.empty() ? std::nullopt : std::optional(v)));
        std::vector<std::string> listed;
        std::vector<int64_t> listedCounts;
        for (std::size_t i : tie_order::hashListOrder(keyList)) {
            listed.push_back(c.scanned[i]);
            listedCounts.push_back(c.counts[i]);
        }
        EXPECT_EQ(listed, c.listed);
        std::vector<std::string> returned;
        for (std::size_t i : tie_order::sortedByCount(listedCounts)) returned.push_back(listed[i]);
        EXPECT_EQ(returned, c.returned);
    }
}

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
                                   : testsupport::dataPath(name + ".db").string());
    std::ifstream in(testsupport::dataPath("parity/" + name + ".jsonl"));
    ASSERT_TRUE(in);
    int checked = 0, tied = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        const auto answer = nlohmann::json::parse(line);
        const std::string sql = answer.at("sql");
        if (!sql.starts_with(kHead) || !sql.ends_with(kTail) || !answer.contains("rows")) continue;
        ++checked;
        testsupport::Rows expected;
        for (const auto& r : answer.at("rows")) {
            expected.push_back({r[0].is_null() ? testsupport::Value{}
                                               : testsupport::Value{r[0].get<std::string>()},
                                r[1].get<std::string>()});
            tied += expected.size() > 1 && expected.back()[1] == expected[expected.size() - 2][1];
        }
        // The set read by its SELECT, and given as the integers it lists.
        const std::string set = sql.substr(kHead.size(), sql.size() - kHead.size() - kTail.size());
        std::vector<int64_t> values;
        for (const auto& row : testsupport::queryRows(db, set))
            values.push_back(std::stoll(row[0].value()));
        for (bool given : {false, true}) {
            std::vector<sqliteplus::GroupCount> rows;
            for (const auto& row : testsupport::queryRows(db, sql))
                rows.push_back({row[0], std::stoll(*row[1])});
            sqliteplus::GroupedSearch search{"section", "qid", "sid", set, nullptr};
            if (given) search.setValues = [&] { return std::optional(values); };
            sqliteplus::orderTies(db.createStatement(), search, rows);
            testsupport::Rows got;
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
        host.open(testsupport::dataPath(std::string(name) + ".db"));
        copy.open(testsupport::sqlite3Copy(dir, name).string());
        EXPECT_EQ(described(host), described(copy));
    }
    sqliteplus::SqliteConnection ties(schema::importPlan()), loose(schema::importPlan());
    ties.open(testsupport::dataPath("ties.db"));
    loose.open(testsupport::dataPath("ties_loose.db"));
    const auto described_ties = described(ties);
    EXPECT_NE(std::find(described_ties.begin(), described_ties.end(), "section(qid,)"),
              described_ties.end());
    EXPECT_NE(std::find(described_ties.begin(), described_ties.end(), "config(key text,)"),
              described_ties.end());
    EXPECT_TRUE(described(loose).empty());
    // The copy of ties_loose has its index starting with qid all the same.
    EXPECT_EQ(testsupport::queryRows(loose,
                                     "SELECT count(*) FROM pragma_index_list('section') AS l, "
                                     "pragma_index_info(l.name) AS i WHERE i.seqno = 0 AND "
                                     "i.name = 'qid'"),
              testsupport::Rows{{"1"}});
}

}  // namespace
