// The table definitions of SQLite 2 CREATE texts: column names, declared
// types, SQLite 2's text/numeric kind and the INTEGER PRIMARY KEY; and what
// the import does with definitions it cannot use.
#include "db/sqlite2/schema.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "db/sqliteplus.h"
#include "model/schema.h"
#include "rows.h"
#include "support/copy_check.h"
#include "support/fixtures.h"

namespace {

namespace s2 = sqliteplus::sqlite2;

// One CREATE text with the definition expected from it. names, types and kinds run in parallel,
// one entry a column in the order declared.
struct TableCase {
    const char* sql;
    std::vector<std::string> names;
    // The declared type's words joined without blanks and with their case kept, so NATIONAL
    // CHARACTER VARYING ( 10 ) is NATIONALCHARACTERVARYING(10). Empty where the column declares
    // none.
    std::vector<std::string> types;
    // The type decides the kind unless a COLLATE clause overrides it: INTEGER COLLATE TEXT counts
    // as t, VARCHAR(9) COLLATE NUMERIC as n.
    std::string kinds;  // one letter a column: t text, n numeric
    // Zero-based position of the column that is the row id, or -1. Only the bare type INTEGER in
    // any case qualifies, as the sole key column: INT, INTEGER(10) and PRIMARY KEY(a, b) all give
    // -1.
    int rowid;
};

// Beside plain definitions, the rows cover the three ways of quoting a name, a doubled quote
// inside one ("d""e" is d"e), both comment styles, and key words inside a literal: DEFAULT
// 'PRIMARY KEY' makes no key, so that row expects -1.
const TableCase kTables[] = {
    {"CREATE TABLE element_info (eid INTEGER PRIMARY KEY, type INTEGER, name VARCHAR(255))",
     {"eid", "type", "name"},
     {"INTEGER", "INTEGER", "VARCHAR(255)"},
     "nnt",
     0},
    {"create table folder (fid, eid)", {"fid", "eid"}, {"", ""}, "nn", -1},
    {"CREATE TABLE t (a integer primary key, b CLOB, c TIMESTAMP)",
     {"a", "b", "c"},
     {"integer", "CLOB", "TIMESTAMP"},
     "ntn",
     0},
    {"CREATE TABLE t (a INT PRIMARY KEY, b)", {"a", "b"}, {"INT", ""}, "nn", -1},
    {"CREATE TABLE t (a INTEGER(10) PRIMARY KEY)", {"a"}, {"INTEGER(10)"}, "n", -1},
    {"CREATE TABLE t (name CHAR(64), uid INTEGER PRIMARY KEY)",
     {"name", "uid"},
     {"CHAR(64)", "INTEGER"},
     "tn",
     1},
    {"CREATE TABLE t (a TEXT, b INTEGER, PRIMARY KEY(b))",
     {"a", "b"},
     {"TEXT", "INTEGER"},
     "tn",
     1},
    {"CREATE TABLE t (a INTEGER, b INTEGER, CONSTRAINT pk PRIMARY KEY(a, b))",
     {"a", "b"},
     {"INTEGER", "INTEGER"},
     "nn",
     -1},
    {"CREATE TABLE t (key VARCHAR(64) PRIMARY KEY, value TEXT)",
     {"key", "value"},
     {"VARCHAR(64)", "TEXT"},
     "tt",
     -1},
    {"CREATE TABLE \"my table\" ([a b] blob, 'c' DOUBLE PRECISION, \"d\"\"e\" NATIONAL CHARACTER "
     "VARYING ( 10 ))",
     {"a b", "c", "d\"e"},
     {"blob", "DOUBLEPRECISION", "NATIONALCHARACTERVARYING(10)"},
     "tnt",
     -1},
    {"CREATE TABLE t (a INTEGER COLLATE TEXT, b VARCHAR(9) COLLATE NUMERIC)",
     {"a", "b"},
     {"INTEGER", "VARCHAR(9)"},
     "tn",
     -1},
    {"CREATE TABLE t (a INTEGER NOT NULL DEFAULT -1 UNIQUE, -- a comment\n"
     " b TEXT DEFAULT 'PRIMARY KEY' CHECK(b != ''), /* more */ c INTEGER UNIQUE)",
     {"a", "b", "c"},
     {"INTEGER", "TEXT", "INTEGER"},
     "ntn",
     -1},
    {"CREATE TABLE t (a INTEGER PRIMARY KEY ASC ON CONFLICT REPLACE, b REFERENCES u(x))",
     {"a", "b"},
     {"INTEGER", ""},
     "nn",
     0},
};

// The parameterized cases register under the prefix Texts/, so the plain TESTs below can use the
// same suite name without clashing with this fixture.
class TableDefinitionTest : public testing::TestWithParam<TableCase> {};

TEST_P(TableDefinitionTest, ColumnsTypesKindsAndRowid) {
    const TableCase& c = GetParam();
    s2::TableDefinition t = s2::parseCreateTable(c.sql);
    std::vector<std::string> names, types;
    std::string kinds;
    for (const auto& col : t.columns) {
        names.push_back(col.name);
        types.push_back(col.type);
        // The string grows by one letter a column, so comparing it checks the number of columns as
        // well as their kinds.
        kinds += col.text ? 't' : 'n';
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(t.rowidColumn, c.rowid);
}

// Each row of kTables runs as its own test, named by its position from 0; inserting a row
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Texts, TableDefinitionTest, testing::ValuesIn(kTables));

// The indexes SQLite 2 makes for PRIMARY KEY and UNIQUE constraints, in the
// order they are written; an INTEGER PRIMARY KEY is the row id and makes none.
TEST(TableDefinitionTest, ConstraintIndexesInTheOrderWritten) {
    using Keys = std::vector<std::vector<std::string>>;
    // Each inner list is one index with its columns as the constraint lists them, not as the table
    // declares them: UNIQUE(c, b) gives {c, b}. INT is not INTEGER, so PRIMARY KEY(b, a) and a key
    // on an INT column both need an index.
    const std::pair<const char*, Keys> cases[] = {
        {"CREATE TABLE t (key VARCHAR(64) PRIMARY KEY, value TEXT)", {{"key"}}},
        {"CREATE TABLE t (a INTEGER PRIMARY KEY, b UNIQUE, c, UNIQUE(c, b))", {{"b"}, {"c", "b"}}},
        {"CREATE TABLE t (a UNIQUE, b INTEGER, CONSTRAINT k PRIMARY KEY(b))", {{"a"}}},
        {"CREATE TABLE t (a UNIQUE, b INT, CONSTRAINT k PRIMARY KEY(b, a))", {{"a"}, {"b", "a"}}},
        {"CREATE TABLE t (a INTEGER NOT NULL DEFAULT -1 UNIQUE, b TEXT DEFAULT 'UNIQUE')", {{"a"}}},
        {"create table folder (fid, eid)", {}},
    };
    for (const auto& [sql, keys] : cases)
        EXPECT_EQ(s2::parseCreateTable(sql).constraintIndexes, keys) << sql;
}

TEST(TableDefinitionTest, TextsItCannotUseAreRefused) {
    // In turn: no column list, an empty one, names that differ only in case, an unclosed
    // parenthesis, an unclosed quote, a statement that is no table, PRIMARY without KEY, and no
    // text at all.
    for (const char* sql : {"CREATE TABLE t AS SELECT 1", "CREATE TABLE t ()",
                            "CREATE TABLE t (a, A)", "CREATE TABLE t (a", "CREATE TABLE t (\"a)",
                            "CREATE VIEW v AS SELECT 1", "CREATE TABLE t (a, PRIMARY)", ""})
        EXPECT_THROW(s2::parseCreateTable(sql), s2::SchemaError) << sql;
}

TEST(TableDefinitionTest, TextKindFollowsTheDeclaredType) {
    // The match ignores case and looks inside longer words: LONGTEXT is text through TEXT,
    // VARCHAR(10) through CHAR.
    for (const char* type :
         {"BLOB", "Char", "clob", "TeXt", "CHARACTER", "VARCHAR(10)", "LONGTEXT"})
        EXPECT_TRUE(s2::isTextType(type)) << type;
    // A column without a type is numeric here, whereas SQLite 3 gives such a column no numeric
    // affinity.
    for (const char* type : {"", "INTEGER", "TIMESTAMP", "REAL", "NUMBER", "DATE", "BOOLEAN"})
        EXPECT_FALSE(s2::isTextType(type)) << type;
}

TEST(IndexDefinitionTest, NameTableAndColumns) {
    s2::IndexDefinition ix =
        s2::parseCreateIndex("CREATE UNIQUE INDEX ix ON \"t\" (a ASC, [b] DESC)");
    EXPECT_EQ(ix.name, "ix");
    EXPECT_EQ(ix.table, "t");
    // Quotes are stripped and the sort directions dropped, so a ASC and [b] DESC leave just a and
    // b.
    EXPECT_EQ(ix.columns, (std::vector<std::string>{"a", "b"}));
    EXPECT_THROW(s2::parseCreateIndex("CREATE INDEX ix ON t"), s2::SchemaError);
}

// basic.db with a schema entry rewritten in place: `from` becomes `to`,
// padded with blanks to the same length.
std::string rewrite(const std::string& from, std::string to,
                    const std::string& file = "rewritten.db") {
    EXPECT_LE(to.size(), from.size());
    // The new text must fill exactly the old one's bytes, since any shift would move everything
    // behind it in the database file. A longer text would be cut here, which the check above
    // reports as a failure.
    to.resize(from.size(), ' ');
    std::ifstream in(testsupport::dataPath("basic.db"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // Only the first occurrence changes. A text that isn't found, or a file that can't be read,
    // fails the check above and leaves the bytes as they were.
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
    const auto path = std::filesystem::path(ORV_BINARY_DIR) / file;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before the caller opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path.string();
}

// The config table's schema row turned into a view with the given text.
const std::string kConfigRow = std::string("table\0config\0config\00029\0", 23) +
                               "CREATE TABLE config (key VARCHAR(64) PRIMARY KEY, value TEXT)";
std::string configAsView(const std::string& sql) {
    // The explicit length keeps the embedded nulls, which would otherwise end the string after
    // "view". That word is one byte shorter than "table", and the second null makes up for it:
    // both prefixes are 23 bytes and the later fields keep their places.
    return rewrite(kConfigRow, std::string("view\0\0config\0config\00029\0", 23) + sql, "view.db");
}

TEST(ImportViewTest, AViewOfTheHostIsKept) {
    sqliteplus::SqliteConnection db;
    db.open(configAsView("CREATE VIEW config AS SELECT uid FROM user_info WHERE uid < 3"));
    // user_info has three rows, so a count of two shows that the view's WHERE clause runs against
    // the imported table.
    EXPECT_EQ(testsupport::queryRows(db, "SELECT count(*) FROM config"), testsupport::Rows{{"2"}});
}

// A view's text runs as written: anything after the CREATE VIEW must not.
TEST(ImportViewTest, AViewTextWithMoreStatementsIsLeftOut) {
    // ATTACH resolves x.db against the working directory, so a file there would show that the
    // statement ran. A leftover is removed first, or it would fail the check below.
    const auto attached = std::filesystem::current_path() / "x.db";
    std::filesystem::remove(attached);
    // The extra statement comes once after the view and once before it, so looking only at how the
    // text begins or ends would not be enough.
    for (std::string sql : {"CREATE VIEW config AS SELECT 1; ATTACH 'x.db' AS a",
                            "ATTACH 'x.db' AS a; CREATE VIEW config AS SELECT 1"}) {
        ASSERT_LE(sql.size(), 62u);
        sqliteplus::SqliteConnection db;
        // The diagnostic is written during open, so capturing starts before it. Only one capture
        // can be active at a time; each must be read before the next begins.
        testing::internal::CaptureStderr();
        db.open(configAsView(sql));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("view config skipped"), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(attached)) << sql;
        // The view's row replaced the table's, so with the view left out no config remains at all.
        EXPECT_THROW(testsupport::queryRows(db, "SELECT * FROM config"),
                     sqliteplus::QueryException);
        EXPECT_EQ(testsupport::queryRows(db, "SELECT count(*) FROM user_info"),
                  testsupport::Rows{{"3"}});
    }
}

// The caller's plan names the tables it cannot do without.
const sqliteplus::ImportPlan kNeedsUsers{{"user_info"}, {}, {}};

TEST(ImportSkipTest, ATableTheProgramDoesNotReadIsLeftOutWithADiagnostic) {
    // "(key" and "AS  " are both four characters, so the rest of the definition stays in place
    // behind a CREATE TABLE ... AS, which the parser refuses.
    const std::string path = rewrite("CREATE TABLE config (key", "CREATE TABLE config AS  ");
    sqliteplus::SqliteConnection db(kNeedsUsers);
    testing::internal::CaptureStderr();
    db.open(path);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("table config skipped"), std::string::npos) << err;
    // Asking sqlite_master shows that the name was never created, not merely that the table is
    // empty.
    EXPECT_EQ(
        testsupport::queryRows(db, "SELECT count(*) FROM sqlite_master WHERE name = 'config'"),
        testsupport::Rows{{"0"}});
    EXPECT_EQ(testsupport::queryRows(db, "SELECT count(*) FROM user_info"),
              testsupport::Rows{{"3"}});
    std::filesystem::remove(path);
}

TEST(ImportSkipTest, ATableTheProgramReadsStopsTheOpen) {
    const std::string path = rewrite("CREATE TABLE user_info (uid", "CREATE TABLE user_info AS  ");
    sqliteplus::SqliteConnection db(kNeedsUsers);
    // The exception is caught by hand because its message must name the missing table; an open
    // that succeeds is reported as a failure.
    try {
        db.open(path);
        ADD_FAILURE() << "opened without user_info";
    } catch (const sqliteplus::ConnectionException& e) {
        EXPECT_NE(e.message.find("user_info"), std::string::npos) << e.message;
    }
    // A caller that does not need the table gets the rest of the file.
    sqliteplus::SqliteConnection anyTables;
    // The default plan requires no table, so the same file now opens and the loss is only a line
    // on stderr.
    testing::internal::CaptureStderr();
    anyTables.open(path);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("table user_info skipped"),
              std::string::npos);
    EXPECT_THROW(testsupport::queryRows(anyTables, "SELECT * FROM user_info"),
                 sqliteplus::QueryException);
    std::filesystem::remove(path);
}

// A damaged schema: memory_rate's definition in edge.db names its first
// column uXd (one byte changed), while the index memory_rate_uid still names
// uid.  The copy leaves that index out with one line, rather than index a
// constant, and checks as sound; the rest of the table is there.
TEST(ImportSkipTest, AnIndexOnAColumnItsTableLacksIsLeftOut) {
    std::ifstream in(testsupport::dataPath("edge.db"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::string definition = "CREATE TABLE memory_rate (uid";
    const size_t at = bytes.find(definition);
    // The definition is 29 characters long, so its start plus 27 is the i of uid. If the text were
    // not found, npos would wrap around to 26 and the assertion would still stop the test before
    // the byte is written.
    ASSERT_EQ(at + definition.size() - 2, 21936u);  // the byte the damage changes
    bytes[21936] = 'X';
    const auto path = std::filesystem::path(ORV_BINARY_DIR) / "damaged_index.db";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    // An empty plan and the program's own must both leave the index out and report it in the same
    // words.
    for (const sqliteplus::ImportPlan& plan : {sqliteplus::ImportPlan{}, schema::importPlan()}) {
        sqliteplus::SqliteConnection db(plan);
        testing::internal::CaptureStderr();
        db.open(path.string());
        // The whole output is compared, so a second diagnostic would fail as well.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "SQLite 2 import: index memory_rate_uid skipped: table memory_rate has no "
                  "column named uid\n");
        EXPECT_EQ(testsupport::integrityFaults(db.handle()), std::vector<std::string>{});
        EXPECT_EQ(testsupport::indexLayoutFaults(db.handle()), std::vector<std::string>{});
        // Indexes whose names begin with orvtamo are not counted; among the others, none may
        // remain on the table.
        EXPECT_EQ(testsupport::queryRows(db,
                                         "SELECT count(*) FROM sqlite_master "
                                         "WHERE tbl_name = 'memory_rate' AND type = 'index' "
                                         "AND name NOT LIKE 'orvtamo%'"),
                  testsupport::Rows{{"0"}});
        sqliteplus::SqliteConnection sound(plan);
        sound.open(testsupport::dataPath("edge.db"));
        // The undamaged file opened with the same plan serves as the reference: the row count and
        // the number of rows holding 1 must agree, with only the column's name differing.
        EXPECT_EQ(testsupport::queryRows(db, "SELECT count(*), sum(uXd = 1) FROM memory_rate"),
                  testsupport::queryRows(sound, "SELECT count(*), sum(uid = 1) FROM memory_rate"));
    }
    std::filesystem::remove(path);
}

// A double-quoted name that names nothing is an error in the copy, in the
// host's view definitions and in the program's statements alike, never a
// text: "name" is a column, 'name' a text.
TEST(ImportViewTest, ADoubleQuotedNameIsNeverAText) {
    sqliteplus::SqliteConnection db;
    db.open(configAsView("CREATE VIEW config AS SELECT \"nosuch\" FROM user_info"));
    // SQLite doesn't resolve a view's columns when the view is created, so the open succeeds and
    // the error appears only when the view is read.
    try {
        testsupport::queryRows(db, "SELECT * FROM config");
        ADD_FAILURE() << "the view read a text";
    } catch (const sqliteplus::QueryException& e) {
        EXPECT_NE(e.message.find("no such column: nosuch"), std::string::npos) << e.message;
    }
    EXPECT_THROW(testsupport::queryRows(db, "SELECT \"nosuch\" FROM user_info"),
                 sqliteplus::QueryException);
    // Both quotings in one row: "uid" yields the column's value 1, 'uid' the text itself.
    EXPECT_EQ(testsupport::queryRows(db, "SELECT \"uid\", 'uid' FROM user_info WHERE uid = 1"),
              (testsupport::Rows{{"1", "uid"}}));
    sqliteplus::SqliteConnection copy;
    // The copy is a connection of its own, so the strict reading of double quotes has to hold
    // there too.
    copy.openCopyOf(db);
    EXPECT_THROW(testsupport::queryRows(copy, "SELECT \"nosuch\" FROM user_info"),
                 sqliteplus::QueryException);
    // An SQLite 3 host file, read as it is, takes the statements alike.
    testsupport::TempDir dir;
    // This file has the same column names but goes through no SQLite 2 import, so the refusal
    // can't depend on the conversion.
    testsupport::buildSqlite3("CREATE TABLE user_info (uid INTEGER PRIMARY KEY, name TEXT);",
                              dir / "host3.db");
    sqliteplus::SqliteConnection sqlite3Host;
    sqlite3Host.open((dir / "host3.db").string());
    EXPECT_THROW(testsupport::queryRows(sqlite3Host, "SELECT \"nosuch\" FROM user_info"),
                 sqliteplus::QueryException);
}

}  // namespace
