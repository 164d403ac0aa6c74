// The import's lists: for each key of a table, the values of its rows.
// KeyedLists keeps each key's values in row order, however the rows come;
// on every golden SQLite 2 file the lists of answers by session are what
// the copy's own rows give; values that are not integers, and keys the
// copy would only make integers by conversion, are told apart as the
// ImportPlan says; an SQLite 3 file has no lists, and a re-read brings the
// new file's.
#include <gtest/gtest.h>

#include <map>

#include "db/sqliteplus.h"
#include "model/schema.h"
#include "rows.h"
#include "support/fixtures.h"

namespace {

using Lists = std::map<int64_t, std::optional<std::vector<int64_t>>>;

std::optional<std::vector<int64_t>> found(const sqliteplus::KeyedLists& lists, int64_t key) {
    auto values = lists.find(key);
    if (!values) return std::nullopt;
    return std::vector<int64_t>(values->begin(), values->end());
}

TEST(KeyedLists, KeepEachKeysValuesInRowOrder) {
    struct Case {
        const char* what;
        std::vector<std::pair<int64_t, std::optional<int64_t>>> rows;
        Lists expected;
    };
    const Case cases[] = {
        {"keys in runs", {{5, 1}, {5, 3}, {5, 2}, {9, 7}}, {{5, {{1, 3, 2}}}, {9, {{7}}}}},
        {"a key that comes back",
         {{5, 1}, {9, 7}, {5, 3}, {2, 4}, {9, 6}, {5, 2}},
         {{2, {{4}}}, {5, {{1, 3, 2}}}, {9, {{7, 6}}}}},
        {"a value that is not an integer",
         {{5, 1}, {5, std::nullopt}, {9, 7}},
         {{5, std::nullopt}, {9, {{7}}}}},
        {"only such values", {{5, std::nullopt}}, {{5, std::nullopt}}},
        {"negative and large values", {{-3, -1}, {-3, INT64_MAX}}, {{-3, {{-1, INT64_MAX}}}}},
        {"no rows", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sqliteplus::KeyedLists lists;
        for (const auto& [key, value] : c.rows) lists.add(key, value);
        lists.finish();
        for (const auto& [key, values] : c.expected) EXPECT_EQ(found(lists, key), values) << key;
        EXPECT_EQ(found(lists, 1000), std::vector<int64_t>{}) << "a key in no row";
    }
}

// The lists the copy's rows give: the values of `value` per integer `key`,
// in row order; nullopt where one is not an integer.
Lists listsOfCopy(sqliteplus::SqliteConnection& db, const std::string& table,
                  const std::string& key, const std::string& value) {
    Lists out;
    for (const auto& row :
         testsupport::queryRows(db, "SELECT typeof(" + key + "), " + key + ", typeof(" + value +
                                        "), " + value + " FROM " + table + " ORDER BY rowid")) {
        if (row[0] != "integer") continue;
        auto& values = out.try_emplace(std::stoll(*row[1]), std::in_place).first->second;
        if (row[2] != "integer")
            values.reset();
        else if (values)
            values->push_back(std::stoll(*row[3]));
    }
    return out;
}

void expectListsOfCopy(sqliteplus::SqliteConnection& db, const sqliteplus::ImportPlan::List& list) {
    const sqliteplus::KeyedLists* lists = db.lists(list.name);
    ASSERT_NE(lists, nullptr) << list.name;
    const Lists expected = listsOfCopy(db, list.table, list.key, list.value);
    for (const auto& [key, values] : expected) EXPECT_EQ(found(*lists, key), values) << key;
    EXPECT_EQ(found(*lists, -987654321), std::vector<int64_t>{});
}

TEST(ImportLists, AnswersBySessionAreTheCopysAnswers) {
    const sqliteplus::ImportPlan::List& answers = schema::importPlan().lists.at(0);
    ASSERT_EQ(answers.name, schema::kAnswersBySession);
    for (const char* name : {"basic", "edge", "loose", "overflow", "ties", "ties_loose", "empty"}) {
        SCOPED_TRACE(name);
        sqliteplus::SqliteConnection db(schema::importPlan());
        db.open(testsupport::dataPath(std::string(name) + ".db"));
        expectListsOfCopy(db, answers);
    }
}

// edge.db's one odd answer row (did 1) holds ReplySec '12.7' and a NULL nc1.
TEST(ImportLists, ValuesAndKeysThatAreNotIntegers) {
    sqliteplus::ImportPlan plan = schema::importPlan();
    plan.lists = {
        {"seconds", "daily_question_log", "did", "ReplySec"},    // did 1: a fraction
        {"corrects", "daily_question_log", "did", "nc1"},        // did 1: NULL
        {"byCorrects", "daily_question_log", "nc1", "qid"},      // NULL keys: in no list
        {"bySeconds", "daily_question_log", "ReplySec", "qid"},  // key '12.7': no list
        {"names", "user_info", "uid", "name"},                   // a text column: no list
        {"missing", "daily_question_log", "did", "nothing"},     // no such column
        {"nowhere", "no_table", "did", "qid"},                   // no such table
        {"byRowid", "question", "qid", "qid"},                   // the row id column
    };
    sqliteplus::SqliteConnection db(plan);
    db.open(testsupport::dataPath("edge.db"));
    for (const char* name : {"seconds", "corrects", "byCorrects", "byRowid"}) {
        SCOPED_TRACE(name);
        for (const auto& list : plan.lists)
            if (list.name == name) expectListsOfCopy(db, list);
    }
    EXPECT_EQ(found(*db.lists("seconds"), 1), std::nullopt);
    EXPECT_EQ(found(*db.lists("corrects"), 1), std::nullopt);
    for (const char* name : {"bySeconds", "names", "missing", "nowhere"})
        EXPECT_EQ(db.lists(name), nullptr) << name;
}

TEST(ImportLists, NoneForAnSqlite3FileOrWithoutAPlan) {
    testsupport::TempDir dir;
    sqliteplus::SqliteConnection copy(schema::importPlan()), plain;
    copy.open(testsupport::sqlite3Copy(dir, "ties").string());
    plain.open(testsupport::dataPath("ties.db"));
    EXPECT_EQ(copy.lists(schema::kAnswersBySession), nullptr);
    EXPECT_EQ(plain.lists(schema::kAnswersBySession), nullptr);
}

}  // namespace
