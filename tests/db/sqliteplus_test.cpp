// The wrapper's contract: opening, cursor states, column access, failures.
#include "db/sqliteplus.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <limits>
#include <optional>

#include "support/fixtures.h"

using namespace sqliteplus;
using testsupport::TempDir;

namespace {

// Each test gets its own database file with three rows, an open connection and a statement on it.
// Row 1 is ordinary, row 2 holds NULLs, and row 3 has a text that starts like a number, so one
// small table serves the cursor, conversion and sum tests.
class Sqlite3Db : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::buildSqlite3(
            "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER);"
            "INSERT INTO t VALUES (1, 'one', 10);"
            "INSERT INTO t VALUES (2, NULL, NULL);"
            "INSERT INTO t VALUES (3, '  -42abc', 7);",
            dir / "t.db");
        connection.open((dir / "t.db").string());
        stmt = connection.createStatement();
    }
    // The order of these members matters: they are destroyed in reverse, so the statement and the
    // connection go before the directory that holds their file.
    TempDir dir;
    SqliteConnection connection;
    StatementPtr stmt;
};

TEST_F(Sqlite3Db, CursorWalksRowsAndStaysDone) {
    auto cursor = stmt->query("SELECT id, name FROM t ORDER BY id");
    // The count is of rows stepped to so far, not the size of the result: 0 before the first
    // next(), 3 after the loop.
    EXPECT_EQ(cursor->getRowCount(), 0);
    int rows = 0;
    while (cursor->next()) ++rows;
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(cursor->getRowCount(), 3);
    EXPECT_FALSE(cursor->next());  // done stays done
    EXPECT_EQ(cursor->getRowCount(), 3);
    // Past the end there is no current row, so a read fails with the same message as a read before
    // the first next(). Code 0 marks it as the wrapper's own failure, not one reported by the
    // engine.
    try {
        cursor->getString(0);
        FAIL() << "read after the last row";
    } catch (const QueryException& e) {
        EXPECT_EQ(e.message, "SqliteCursor has never gotten a row yet.");
        EXPECT_EQ(e.code, 0);
        EXPECT_STREQ(e.what(), "QueryException");
    }
}

TEST_F(Sqlite3Db, EmptyResultHasNoRow) {
    auto cursor = stmt->query("SELECT id FROM t WHERE id > 100");
    EXPECT_FALSE(cursor->next());
    EXPECT_EQ(cursor->getRowCount(), 0);
    EXPECT_THROW(cursor->getString(0), QueryException);
}

TEST_F(Sqlite3Db, ColumnValues) {
    auto cursor = stmt->query("SELECT id, name, n FROM t ORDER BY id");
    ASSERT_TRUE(cursor->next());
    EXPECT_EQ(cursor->getString(1), "one");
    EXPECT_EQ(cursor->getInt(2), 10);
    ASSERT_TRUE(cursor->next());
    EXPECT_EQ(cursor->getString(1), "");  // NULL reads as empty text
    EXPECT_EQ(cursor->getInt(2), 0);      // and as 0
    // Only isNull tells a NULL from an empty text here, since getString gives "" and getInt gives
    // 0 without failing.
    EXPECT_TRUE(cursor->isNull(1));
    ASSERT_TRUE(cursor->next());
    EXPECT_EQ(cursor->getInt(1), -42);  // leading integer of the text
    // With three columns the valid indexes are 0 to 2, so -1 and 3 are the nearest ones outside. A
    // row is current at this point, which makes the failure one of the index and not of the
    // cursor's state.
    for (int bad : {-1, 3}) {
        try {
            cursor->getString(bad);
            FAIL() << "index " << bad;
        } catch (const OutOfBoundsException& e) {
            EXPECT_EQ(e.message, "index out of bounds.");
            EXPECT_STREQ(e.what(), "OutOfBoundsException");
        }
    }
}

// getInt clamps instead of wrapping: 2147483648 reads as 2147483647, where keeping the low 32 bits
// would give -2147483648. Fractions are cut towards zero, so -3.9 gives -3 and not -4, and texts
// are clamped as numbers are.
TEST_F(Sqlite3Db, IntegerReadsSaturateAtThe32BitBounds) {
    const struct {
        const char* value;
        int32_t expected;
    } cases[] = {
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", -2147483647 - 1},
        {"9223372036854775807", 2147483647},
        {"-9223372036854775808", -2147483647 - 1},
        {"3.9", 3},
        {"-3.9", -3},
        {"'12abc'", 12},
        {"'99999999999'", 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto cursor = stmt->query(std::string("SELECT ") + c.value);
        ASSERT_TRUE(cursor->next());
        EXPECT_EQ(cursor->getInt(0), c.expected);
    }
}

// A number read straight from an integer is the number its text reads as
// (also past 2^53, where both round); every other value is read from its text.
TEST_F(Sqlite3Db, NumbersReadAsTheirTextReads) {
    // 9007199254740993 is 2^53 + 1, which no double holds, so both ways must round to the same
    // neighbour. The text of 0.1 + 0.2 is "0.3", so getNumber must give the double of 0.3 and not
    // the sum's 0.30000000000000004. NULL, 'abc' and '' have no leading number and read as 0.
    for (const char* value :
         {"0", "-7", "9007199254740993", "-9223372036854775808", "9223372036854775807", "0.1 + 0.2",
          "1e300", "NULL", "'12abc'", "' 3.5'", "'abc'", "''"}) {
        SCOPED_TRACE(value);
        auto cursor = stmt->query(std::string("SELECT ") + value);
        ASSERT_TRUE(cursor->next());
        EXPECT_EQ(cursor->getNumber(0), std::strtod(cursor->getString(0).c_str(), nullptr));
    }
}

// getInteger and getReal give a value only where the engine holds it so.
TEST_F(Sqlite3Db, IntegerAndRealOnlyAsHeld) {
    // The storage class decides, not the look of the value: 2.0 is a real though it is whole, and
    // '4' is a text though it reads as a number. NULL, texts and blobs leave both results empty.
    const struct {
        const char* value;
        std::optional<int64_t> integer;
        std::optional<double> real;
    } cases[] = {
        {"0", 0, std::nullopt},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min(), std::nullopt},
        {"2.0", std::nullopt, 2.0},
        {"-2.5", std::nullopt, -2.5},
        {"1e-300", std::nullopt, 1e-300},
        {"NULL", std::nullopt, std::nullopt},
        {"'4'", std::nullopt, std::nullopt},
        {"x'01'", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto cursor = stmt->query(std::string("SELECT ") + c.value);
        ASSERT_TRUE(cursor->next());
        EXPECT_EQ(cursor->getInteger(0), c.integer);
        EXPECT_EQ(cursor->getReal(0), c.real);
    }
}

// getIntegers reads the first columns as getInteger reads each, and checks
// the row and the columns as the reads one by one do.
TEST_F(Sqlite3Db, IntegersOfARowAtOnce) {
    auto cursor = stmt->query("SELECT 1, 2.5, NULL, '4', -9223372036854775808, x'01'");
    std::array<std::optional<int64_t>, 6> held;
    EXPECT_THROW(cursor->getIntegers(held), QueryException);  // no row yet
    ASSERT_TRUE(cursor->next());
    // Filled with 7 first, so that a column getIntegers skipped would show: the entries for 2.5,
    // NULL, '4' and the blob must be overwritten with nullopt.
    held.fill(7);
    cursor->getIntegers(held);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(held[static_cast<std::size_t>(i)], cursor->getInteger(i)) << i;
    // The array's length says how many columns are read. Two entries take the first two of six
    // columns; seven ask for an index 6 that does not exist and throw.
    std::array<std::optional<int64_t>, 2> first;
    cursor->getIntegers(first);
    EXPECT_EQ(first[0], 1);
    EXPECT_EQ(first[1], std::nullopt);
    std::array<std::optional<int64_t>, 7> tooMany;
    EXPECT_THROW(cursor->getIntegers(tooMany), OutOfBoundsException);
}

TEST_F(Sqlite3Db, CompileFailures) {
    struct Case {
        const char* sql;
        const char* message;  // nullptr: the engine's own text
        int code;
    };
    // An empty or blank text compiles to no statement at all, which the engine does not count as
    // an error, so the wrapper reports it itself with code 0. A missing table is the engine's
    // error, code 1. All of them are thrown by query(), before any next().
    for (const Case& c :
         {Case{"", "Can't compile sql.", 0}, Case{"   \n\t", "Can't compile sql.", 0},
          Case{"SELECT * FROM missing", nullptr, 1}}) {
        SCOPED_TRACE(c.sql);
        try {
            stmt->query(c.sql);
            FAIL();
        } catch (const QueryException& e) {
            if (c.message)
                EXPECT_EQ(e.message, c.message);
            else
                EXPECT_NE(e.message.find("missing"), std::string::npos);
            EXPECT_EQ(e.code, c.code);
        }
    }
}

TEST_F(Sqlite3Db, QueryRunsOnlyTheFirstStatement) {
    auto cursor = stmt->query("SELECT 1; SELECT 2");
    ASSERT_TRUE(cursor->next());
    EXPECT_EQ(cursor->getInt(0), 1);
    EXPECT_FALSE(cursor->next());
    // getSql gives back the whole text, including the second statement that was not run.
    EXPECT_EQ(stmt->getSql(), "SELECT 1; SELECT 2");
}

TEST_F(Sqlite3Db, ExecuteRunsEveryStatementButNeverWrites) {
    EXPECT_NO_THROW(stmt->execute("SELECT 1; SELECT 2"));
    // The second statement of the text is run too, and fails.
    EXPECT_THROW(stmt->execute("SELECT 1; SELECT * FROM missing"), QueryException);
    // The code must not be 0 here, unlike in the wrapper's own failures above.
    try {
        stmt->execute("UPDATE t SET n = 0");
        FAIL() << "the host database must not be writable";
    } catch (const QueryException& e) {
        EXPECT_NE(e.code, 0);
    }
}

// These results differ from those of a stock SQLite 3, where a sum over no rows is NULL, integer
// sums divide as integers and 12345.0 keeps its ".0". Here the empty sum is 0, and 10/(10+1) gives
// 0.909090909090909 instead of 0. The sum 17 is 10 + 7, with the NULL of row 2 left out.
TEST_F(Sqlite3Db, SumBehavesAsTheHostEngine) {
    struct Case {
        const char* sql;
        const char* text;
    };
    for (const Case& c :
         {Case{"SELECT sum(n) FROM t", "17"}, Case{"SELECT sum(n) FROM t WHERE id > 100", "0"},
          Case{"SELECT sum(n)/(sum(n)+sum(id)) FROM t WHERE id = 1", "0.909090909090909"},
          Case{"SELECT 12345.0", "12345"}, Case{"SELECT 0.1 + 0.2", "0.3"}}) {
        SCOPED_TRACE(c.sql);
        auto cursor = stmt->query(c.sql);
        ASSERT_TRUE(cursor->next());
        EXPECT_EQ(cursor->getString(0), c.text);
    }
}

TEST(SqliteOpen, RefusesWhatIsNotAHostDatabase) {
    TempDir dir;
    testsupport::writeFile(dir / "text.db", "hello, this is not a database at all\n");
    testsupport::writeFile(dir / "empty.db", "");
    ::mkdir((dir / "folder.db").c_str(), 0755);
    // The length is given because the header's 16th byte is a NUL, at which a string built from
    // the bare literal would stop. With a proper header and nonsense after it, this file cannot be
    // told from a database by its first bytes alone.
    std::string header3("SQLite format 3\0", 16);
    testsupport::writeFile(dir / "broken3.db", header3 + std::string(200, '\x7f'));
    struct Case {
        std::string path;
        std::string needle;
    };
    for (const Case& c :
         {Case{"", "no database file"}, Case{(dir / "missing.db").string(), "No such file"},
          Case{(dir / "text.db").string(), "not an SQLite"},
          Case{(dir / "empty.db").string(), "empty"},
          Case{(dir / "folder.db").string(), "directory"},
          Case{(dir / "broken3.db").string(), "Can't open"}}) {
        SCOPED_TRACE(c.path);
        SqliteConnection connection;
        try {
            connection.open(c.path);
            FAIL() << "opened";
        } catch (const ConnectionException& e) {
            EXPECT_STREQ(e.what(), "ConnectionException");
            EXPECT_NE(e.message.find(c.needle), std::string::npos) << e.message;
        }
        // A failed open must leave the connection closed, not half open.
        EXPECT_FALSE(connection.isOpen());
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.db"));  // nothing was created
}

// tryOpen reports by its return value what open reports by throwing, and writes the exception's
// name and message to stderr as one line.
TEST(SqliteOpen, TryOpenWritesOneDiagnosticLine) {
    TempDir dir;
    SqliteConnection connection;
    testsupport::CaptureStream err(stderr);
    EXPECT_FALSE(connection.tryOpen((dir / "none.db").string()));
    EXPECT_EQ(err.text(), "ConnectionException : Can't open " + (dir / "none.db").string() +
                              ": No such file or directory\n");
}

TEST(SqliteOpen, LeavesTheHostFileUntouched) {
    TempDir dir;
    auto file = testsupport::sqlite3Copy(dir, "basic");
    struct stat before {};
    ::stat(file.c_str(), &before);
    std::string bytes = testsupport::readFile(file);
    {
        // The inner scope closes cursor, statement and connection before the file is looked at
        // again, so that anything done on closing is covered too.
        SqliteConnection connection;
        connection.open(file.string());
        auto stmt = connection.createStatement();
        auto cursor = stmt->query("SELECT count(*) FROM daily_question_log");
        ASSERT_TRUE(cursor->next());
        EXPECT_GT(cursor->getInt(0), 0);
        EXPECT_THROW(stmt->execute("DELETE FROM user_info"), QueryException);
    }
    struct stat after {};
    ::stat(file.c_str(), &after);
    EXPECT_EQ(testsupport::readFile(file), bytes);
    // Equal bytes alone would not reveal a rewrite with the same content; the modification time
    // does, down to the nanoseconds for one within the same second.
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    // SQLite keeps its rollback journal, write-ahead log and shared memory under these suffixes
    // beside the database.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        EXPECT_FALSE(std::filesystem::exists(file.string() + suffix)) << suffix;
}

TEST(SqliteOpen, StatementObserverSeesEveryStatement) {
    TempDir dir;
    auto file = testsupport::sqlite3Copy(dir, "empty");
    SqliteConnection connection;
    connection.open(file.string());
    std::vector<std::string> seen;
    // The observer gets a view of the text, so each statement is copied into a string of its own.
    connection.setStatementObserver([&](std::string_view sql) { seen.emplace_back(sql); });
    auto stmt = connection.createStatement();
    stmt->query("SELECT count(*) FROM user_info")->next();
    stmt->query("SELECT 2")->next();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "SELECT count(*) FROM user_info");
    // An empty function removes the observer: the third query still runs, but the count stays at
    // 2.
    connection.setStatementObserver({});
    stmt->query("SELECT 3")->next();
    EXPECT_EQ(seen.size(), 2u);
}

TEST(ParseLeadingInt, ReadsLikeTheHostsIntegerRead) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // Blanks may come before the sign but not after it, so "  12" gives 12 and "- 3" gives 0.
    // Reading stops at the first character that is no digit, as in "12.7", and values beyond 32
    // bits are clamped.
    for (const Case& c : {Case{"", 0}, Case{"abc", 0}, Case{"  12", 12}, Case{"-7x", -7},
                          Case{"+5", 5}, Case{"12.7", 12}, Case{"- 3", 0},
                          Case{"99999999999", INT32_MAX}, Case{"-99999999999", INT32_MIN}}) {
        EXPECT_EQ(parseLeadingInt(c.text), c.value) << c.text;
    }
}

}  // namespace
