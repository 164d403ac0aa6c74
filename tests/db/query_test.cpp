// The query helpers' result conventions and diagnostic lines.
#include "db/query.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"

using namespace sqliteplus;
using testsupport::CaptureStream;

namespace {

// Runs the query helpers against a small SQLite 3 file and checks what they return, what they
// leave in the caller's variable and what they print to stderr. The fixture builds a fresh file of
// three rows for each test and hands its one statement to the helpers. Failures show in different
// ways: some helpers throw QueryError, some answer -1, others answer false.
class QueryHelpers : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::buildSqlite3(
            "CREATE TABLE t (id INTEGER, name TEXT);"
            "INSERT INTO t VALUES (1, 'a'), (2, NULL), (-1, 'minus');",
            dir / "q.db");
        connection.open((dir / "q.db").string());
        stmt = connection.createStatement();
    }
    // Members are destroyed in reverse order, so the statement and the connection go before the
    // directory that holds their file.
    testsupport::TempDir dir;
    SqliteConnection connection;
    StatementPtr stmt;
};

TEST_F(QueryHelpers, IntegerQueries) {
    EXPECT_EQ(queryInt(stmt, "SELECT count(*) FROM t"), 3);
    EXPECT_EQ(getSqlInt(stmt, "SELECT id FROM t WHERE name='%s'", "a"), 1);
    // count(*) over an empty subquery still yields one row holding 0, so the answer is 0 and not
    // the -1 of a query without rows.
    EXPECT_EQ(tryGetSqlInt(stmt, "SELECT count(*) FROM (SELECT id FROM t WHERE id > %d)", 100), 0);
    // A stored -1 and a failure look the same.
    EXPECT_EQ(tryGetSqlInt(stmt, "SELECT id FROM t WHERE name='%s'", "minus"), -1);
    EXPECT_EQ(tryGetSqlInt(stmt, "SELECT id FROM nowhere"), -1);
    EXPECT_EQ(tryGetSqlInt(stmt, "SELECT id FROM t WHERE id=%d", 42), -1);
    for (const char* sql : {"SELECT id FROM t WHERE id=42", "SELECT id FROM nowhere"}) {
        try {
            queryInt(stmt, sql);
            FAIL() << sql;
        } catch (const QueryError& e) {
            EXPECT_EQ(e, "Exception caught");
        }
        try {
            getSqlInt(stmt, "%s", sql);
            FAIL() << sql;
        } catch (const QueryError& e) {
            EXPECT_EQ(e, "Exception caught");  // passed on unchanged
        }
    }
    EXPECT_EQ(stmt->getSql(), "SELECT id FROM nowhere");  // the last text run
}

TEST_F(QueryHelpers, StringQueries) {
    // The old value shows that a failed call leaves the variable alone. A row holding NULL returns
    // true and clears it, so only the return value tells a missing row from a NULL.
    std::string out = "old";
    EXPECT_FALSE(getSqlString(stmt, out, "SELECT name FROM t WHERE id=%d", 42));
    EXPECT_EQ(out, "old");
    EXPECT_FALSE(queryString(stmt, out, "SELECT name FROM nowhere"));
    EXPECT_EQ(out, "old");
    EXPECT_TRUE(getSqlString(stmt, out, "SELECT name FROM t WHERE id=%d", 2));
    EXPECT_EQ(out, "");  // NULL is an empty text
    EXPECT_TRUE(queryString(stmt, out, "SELECT name FROM t WHERE id=1"));
    EXPECT_EQ(out, "a");
}

TEST_F(QueryHelpers, IntListAppendsAndReportsFailures) {
    // The 7 must survive: the first query appends -1, 1, 2 and the second 1, 2, which makes six
    // values.
    std::vector<int32_t> ids{7};
    EXPECT_TRUE(queryIntList(stmt, ids, "SELECT id FROM t ORDER BY id"));
    EXPECT_TRUE(getSqlIntList(stmt, ids, "SELECT id FROM t WHERE id > %d ORDER BY id", 0));
    EXPECT_EQ(ids, (std::vector<int32_t>{7, -1, 1, 2, 1, 2}));
    CaptureStream err(stderr);
    EXPECT_FALSE(queryIntList(stmt, ids, "SELECT id FROM nowhere"));
    EXPECT_EQ(err.text(), "QueryException : no such table: nowhere\n");
    EXPECT_EQ(ids.size(), 6u);
}

TEST_F(QueryHelpers, RowWalkHandsOutEveryRowAndReportsFailures) {
    std::vector<std::string> seen;
    auto take = [&](const SqliteCursor& c) { seen.push_back(c.getString(1)); };
    EXPECT_TRUE(forEachRow(stmt, "SELECT id, name FROM t ORDER BY id", take));
    EXPECT_EQ(seen, (std::vector<std::string>{"minus", "a", ""}));
    struct Case {
        const char* name;
        std::string sql;
        bool quiet;
        std::string diagnostic;
    };
    // The quiet flag silences the engine's error but not the length check. The long text has 25 +
    // 1000 = 1025 characters, and its diagnostic quotes the first 25 + 35 = 60.
    const Case cases[] = {
        {"no table", "SELECT id, name FROM nowhere", false,
         "QueryException : no such table: nowhere\n"},
        {"no table, quiet", "SELECT id, name FROM nowhere", true, ""},
        {"over the limit", "SELECT id, name FROM t --" + std::string(1000, 'x'), true,
         "sql too long (1025 characters, limit 1023): SELECT id, name FROM t --" +
             std::string(35, 'x') + "...\n"},
    };
    for (const Case& c : cases) {
        seen.clear();
        CaptureStream err(stderr);
        EXPECT_FALSE(forEachRow(stmt, c.sql, take, c.quiet)) << c.name;
        EXPECT_EQ(err.text(), c.diagnostic) << c.name;
        EXPECT_TRUE(seen.empty()) << c.name;
    }
}

TEST_F(QueryHelpers, ExecuteReportsFailures) {
    EXPECT_TRUE(executeSql(stmt, "SELECT 1"));
    CaptureStream err(stderr);
    EXPECT_FALSE(executeSqlf(stmt, "UPDATE t SET name='%s' WHERE id=%d", "x", 1));
    std::string text = err.text();
    EXPECT_EQ(text.rfind("sql : UPDATE t SET name='x' WHERE id=1\nQueryException : ", 0), 0u)
        << text;
}

TEST_F(QueryHelpers, OverlongTextsFailInsteadOfBeingCut) {
    // 1023 characters fit, 1024 do not; the limit counts characters, not bytes.
    std::string fits = "SELECT '" + std::string(1012, 'x') + "'";
    // Eight characters before the x's, 1012 x's and the closing quote make 1021; the -- in the
    // format brings the text to exactly 1023.
    ASSERT_EQ(fits.size() + 2, 1023u);
    std::string name;
    EXPECT_TRUE(getSqlString(stmt, name, "%s--", fits));
    // This has 8 + 1014 + 1 = 1023 characters but 3051 bytes, as あ takes three bytes in UTF-8.
    std::string wide = "SELECT '" + [] {
        std::string s;
        for (int i = 0; i < 1014; ++i) s += "あ";
        return s;
    }() + "'";
    CaptureStream err(stderr);
    EXPECT_FALSE(getSqlString(stmt, name, "%s--", fits + "x"));
    EXPECT_EQ(tryGetSqlInt(stmt, "%s", wide + "x"), -1);
    std::vector<int32_t> ids;
    EXPECT_FALSE(getSqlIntList(stmt, ids, "%s", wide + "x"));
    // executeSqlf has a larger limit, and 10240 spaces are one over it.
    EXPECT_FALSE(executeSqlf(stmt, "%s", std::string(10240, ' ')));
    std::string text = err.text();
    EXPECT_NE(text.find("sql too long (1024 characters, limit 1023)"), std::string::npos) << text;
    EXPECT_NE(text.find("limit 10239"), std::string::npos) << text;
    // The text that fits has its -- at 1021. With the added x it would be at 1022, and the wide
    // text has none.
    EXPECT_EQ(stmt->getSql().find("--"), fits.size());  // the cut texts never ran
    try {
        getSqlInt(stmt, "%s", wide + "x");
        FAIL();
    } catch (const QueryError& e) {
        EXPECT_EQ(e, "getSqlInt error");
    }
}

TEST(EscapeSqlString, DoublesQuotes) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : {Case{"", ""}, Case{"plain", "plain"}, Case{"it's", "it''s"},
                          Case{"''", "''''"}, Case{"問題'集", "問題''集"}}) {
        EXPECT_EQ(escapeSqlString(c.in), c.out);
    }
    // The first match takes positions 0 and 1; the search goes on at 2, where a single a is left.
    EXPECT_EQ(replaceAll("aaa", "aa", "b"), "ba");  // left to right, no overlap
    EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
}

}  // namespace
