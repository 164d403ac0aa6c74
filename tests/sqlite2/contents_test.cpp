// The import holds exactly the host's data: every table of every golden file
// equals the table that the file's own SQL script builds, row by row in row
// id order.  overflow.db has texts of up to 70000 characters (overflow
// chains, records over 64 KiB) and deleted rows (free blocks, free pages);
// the scripts insert and delete them.  Also: opening never changes the host
// file and creates nothing beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "rows.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Rows;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Rows of `sql` on a plain SQLite 3 database, values as SQLite 3's texts.
Rows referenceRows(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
    Rows rows;
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        testsupport::Row row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            row.push_back(text
                              ? testsupport::Value{std::string(text, sqlite3_column_bytes(stmt, i))}
                              : testsupport::Value{});
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rows;
}

class ContentsTest : public testing::TestWithParam<const char*> {};

TEST_P(ContentsTest, EveryTableEqualsWhatTheScriptBuilt) {
    const std::string name = GetParam();
    sqlite3* reference = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &reference), SQLITE_OK);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> guard(reference, sqlite3_close);
    ASSERT_EQ(sqlite3_exec(reference, readText(testsupport::dataPath(name + ".sql")).c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(reference);

    sqliteplus::SqliteConnection db;
    db.open(testsupport::dataPath(name + ".db"));
    const std::string listTables =
        "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name";
    Rows tables = referenceRows(reference, listTables);
    ASSERT_FALSE(tables.empty());
    EXPECT_EQ(testsupport::queryRows(db, listTables), tables);
    size_t rowsCompared = 0;
    for (const auto& t : tables) {
        const std::string sql = "SELECT * FROM \"" + *t[0] + "\" ORDER BY rowid";
        Rows expected = referenceRows(reference, sql);
        Rows got = testsupport::queryRows(db, sql);
        ASSERT_EQ(got.size(), expected.size()) << sql;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], expected[i]) << sql << " row " << i;
        rowsCompared += got.size();
    }
    if (name != "empty") {
        EXPECT_GT(rowsCompared, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ContentsTest,
                         testing::Values("basic", "edge", "overflow", "empty", "loose", "foreign"));

TEST(ContentsTest, LongTextsReadBackWholeAndDeletedRowsStayDeleted) {
    sqliteplus::SqliteConnection db;
    db.open(testsupport::dataPath("overflow.db"));
    Rows longest = testsupport::queryRows(
        db,
        "SELECT length(description), substr(description, 69999) FROM element_info "
        "WHERE name = 'long 70000'");
    ASSERT_EQ(longest.size(), 1u);
    EXPECT_EQ(longest[0][0], "70000");
    EXPECT_EQ(longest[0][1], "説明");
    EXPECT_EQ(
        testsupport::queryRows(db, "SELECT count(*) FROM element_info WHERE name = 'long 5000'"),
        Rows{{"0"}});
    EXPECT_EQ(testsupport::queryRows(db, "SELECT count(*) FROM question WHERE qid % 7 = 0"),
              Rows{{"0"}});
    EXPECT_EQ(testsupport::queryRows(db, "SELECT count(*) FROM config WHERE key = 'blob'"),
              Rows{{"0"}});
}

// Opening a read-only copy in a directory of its own: the bytes and the
// modification time stay, and no journal or other file appears.
TEST(HostFileTest, OpenAndCloseLeaveTheFileAsItWas) {
    const fs::path dir = fs::path(ORV_BINARY_DIR) / "sqlite2-host-file-test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "host.db";
    fs::copy_file(testsupport::dataPath("basic.db"), file);
    struct timespec times[2] = {{1141657200, 0}, {1141657200, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = readText(file);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);

    {
        sqliteplus::SqliteConnection db;
        db.open(file.string());
        EXPECT_EQ(testsupport::queryRows(db, "SELECT count(*) FROM user_info"), Rows{{"3"}});
        EXPECT_THROW(db.createStatement()->execute("DELETE FROM user_info"),
                     sqliteplus::QueryException);
        db.close();
    }

    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, st.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
    EXPECT_EQ(readText(file), before);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"host.db"});
    fs::permissions(file, fs::perms::owner_all);
    fs::remove_all(dir);
}

}  // namespace

namespace {

// A file caught in the middle of a write, read without its journal, shows
// what the host's engine showed: the torn table with rows that were never
// committed (some under a row id already used), not a failure.
TEST(ContentsTest, ATornFileReadsAsTheHostEngineReadIt) {
    const fs::path dir = fs::path(ORV_BINARY_DIR) / "sqlite2-torn-file-test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(testsupport::dataPath("hot/hot.db"), dir / "hot.db");
    sqliteplus::SqliteConnection db;
    db.open((dir / "hot.db").string());
    EXPECT_EQ(testsupport::queryRows(db, "SELECT count(*) FROM daily_question_log"),
              Rows{{"3007"}});
    db.close();
    fs::remove_all(dir);
}

}  // namespace
