// A connection follows its SQLite 2 file: refresh() makes the in-memory copy
// again when the file or its journal changed, only then, and never leaves a
// half-made copy behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "db/sqlite2/writer.h"
#include "db/sqliteplus.h"
#include "support/fixtures.h"
#include "support/host_file.h"

namespace {

namespace fs = std::filesystem;
using sqliteplus::ConnectionException;
using sqliteplus::SqliteConnection;
using testsupport::dataPath;
using testsupport::randomBytes;
using testsupport::readFile;
using testsupport::renameOver;
using testsupport::TempDir;
using testsupport::writeFile;

const char* const kQuery =
    "SELECT (SELECT count(*) FROM daily_question_log), (SELECT sum(qid) FROM daily_question_log),"
    " (SELECT count(*) FROM element_info), (SELECT max(EndTime) FROM daily_log)";

std::string answer(SqliteConnection& connection) {
    auto cursor = connection.createStatement()->query(kQuery);
    std::string out;
    while (cursor->next())
        for (int i = 0; i < cursor->getColumnCount(); ++i) out += cursor->getString(i) + " ";
    return out;
}

// What a new connection reads from the file now.
std::string freshAnswer(const fs::path& file) {
    SqliteConnection connection;
    connection.open(file.string());
    return answer(connection);
}

std::string fixture(const char* name) { return readFile(dataPath(name)); }

struct Change {
    const char* name;
    const char* before;        // the file when the connection opens
    const char* after;         // its new bytes, or nullptr: the file stays
    bool inPlace;              // written into the same file, else renamed over it
    const char* journalAfter;  // a journal that appears beside it, or nullptr
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class FollowFile : public testing::TestWithParam<Change> {};

TEST_P(FollowFile, ReadsTheFileAgainOnlyWhenItChanged) {
    const Change& c = GetParam();
    TempDir tmp;
    const fs::path file = tmp / "host.db";
    writeFile(file, fixture(c.before));
    SqliteConnection connection;
    connection.open(file.string());
    const std::string before = answer(connection);
    EXPECT_EQ(connection.copiesMade(), 1);
    EXPECT_FALSE(connection.refresh());
    EXPECT_EQ(connection.copiesMade(), 1) << "an unchanged file was read again";

    if (c.after) c.inPlace ? writeFile(file, fixture(c.after)) : renameOver(file, fixture(c.after));
    if (c.journalAfter) writeFile(file.string() + "-journal", fixture(c.journalAfter));

    EXPECT_TRUE(connection.refresh());
    EXPECT_EQ(connection.copiesMade(), 2);
    const std::string now = answer(connection);
    EXPECT_EQ(now, freshAnswer(file));
    EXPECT_NE(now, before);
    EXPECT_FALSE(connection.refresh());
    EXPECT_EQ(connection.copiesMade(), 2);
}

INSTANTIATE_TEST_SUITE_P(Changes, FollowFile,
                         testing::Values(Change{"another file renamed over it", "basic.db",
                                                "overflow.db", false, nullptr},
                                         Change{"other bytes written into it", "basic.db",
                                                "empty.db", true, nullptr},
                                         // In the same second, same size, same inode: only the
                                         // times' nanoseconds tell.
                                         Change{"bytes of the same size written into it",
                                                "overflow.db", "hot/hot.db", true, nullptr},
                                         // The file itself stays: its committed state is the
                                         // journal laid over it.
                                         Change{"a hot journal appears beside it", "hot/hot.db",
                                                nullptr, false, "hot/hot.db-journal"}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// A new copy is imported as the first was (the caller's plan), and the
// description of the host's own indexes is the new file's: the order of tied
// rows follows the file as it is now.
TEST(FollowFilePlan, ANewCopyKeepsThePlanAndDescribesTheNewFile) {
    auto sectionIndexes = [](const SqliteConnection& c) {
        std::vector<std::string> names;
        for (const auto& index : c.hostIndexes())
            if (index.table == "section") names.push_back(index.name);
        return names;
    };
    // The plan's list holds as many answers per session as the copy.
    auto listsMatchRows = [](SqliteConnection& c) {
        const sqliteplus::KeyedLists* answers = c.lists("answers");
        if (!answers) return false;
        auto cursor =
            c.createStatement()->query("SELECT did, count(*) FROM daily_question_log GROUP BY did");
        int sessions = 0;
        for (; cursor->next(); ++sessions) {
            auto values = answers->find(cursor->getInt(0));
            if (!values || values->size() != static_cast<size_t>(cursor->getInt(1))) return false;
        }
        return sessions > 300;
    };
    TempDir tmp;
    const fs::path file = tmp / "host.db";
    writeFile(file, fixture("ties.db"));
    sqliteplus::ImportPlan plan;
    plan.indexes.push_back({"section", {"sid", "qid"}});
    plan.lists.push_back({"answers", "daily_question_log", "did", "qid"});
    SqliteConnection connection(plan);
    connection.open(file.string());
    EXPECT_THAT(sectionIndexes(connection), testing::Contains("section_qid"));
    EXPECT_TRUE(listsMatchRows(connection));
    EXPECT_EQ(connection.lists("answers")->find(376)->size(), 6u);  // ties_loose has no session 376

    renameOver(file, fixture("ties_loose.db"));
    ASSERT_TRUE(connection.refresh());
    EXPECT_THAT(sectionIndexes(connection), testing::IsEmpty());
    EXPECT_TRUE(listsMatchRows(connection));
    EXPECT_TRUE(connection.lists("answers")->find(376)->empty());

    // The new copy still has the wanted index (the loose file declares none),
    // and it is never described as the host's.
    auto cursor = connection.createStatement()->query(
        "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'section'");
    ASSERT_TRUE(cursor->next());
    EXPECT_GT(cursor->getInt(0), 0);
}

// A private copy for another thread reads what its source read when it was
// made, with the same lists and index description and the SQL behaviour of
// the connection (sum() of no rows is 0.0, nothing can be written), and
// stays so while its source follows the file; it follows nothing itself.
TEST(FollowFileCopy, APrivateCopyKeepsWhatItsSourceReadThen) {
    TempDir tmp;
    const fs::path file = tmp / "host.db";
    writeFile(file, fixture("ties.db"));
    sqliteplus::ImportPlan plan;
    plan.lists.push_back({"answers", "daily_question_log", "did", "qid"});
    SqliteConnection source(plan);
    SqliteConnection copy;
    EXPECT_THROW(copy.openCopyOf(source), ConnectionException);
    EXPECT_FALSE(copy.isOpen());
    source.open(file.string());
    const std::string before = answer(source);
    copy.openCopyOf(source);
    EXPECT_EQ(answer(copy), before);
    ASSERT_TRUE(copy.lists("answers"));
    EXPECT_EQ(copy.lists("answers")->find(376)->size(), 6u);
    ASSERT_EQ(copy.hostIndexes().size(), source.hostIndexes().size());
    for (size_t i = 0; i < copy.hostIndexes().size(); ++i)
        EXPECT_EQ(copy.hostIndexes()[i].name, source.hostIndexes()[i].name);
    auto sum = copy.createStatement()->query("SELECT sum(qid) FROM daily_question_log WHERE 0");
    ASSERT_TRUE(sum->next());
    EXPECT_EQ(sum->getString(0), "0");
    EXPECT_THROW(copy.createStatement()->execute("DELETE FROM daily_question_log"),
                 sqliteplus::SqliteException);

    renameOver(file, fixture("ties_loose.db"));
    ASSERT_TRUE(source.refresh());
    EXPECT_NE(answer(source), before);
    EXPECT_FALSE(copy.refresh());
    EXPECT_EQ(answer(copy), before);
    EXPECT_EQ(copy.lists("answers")->find(376)->size(), 6u);
    source.close();
    EXPECT_EQ(answer(copy), before);
}

// A new read that fails keeps the copy the connection had and says why; once
// the file is a host database again, the next refresh reads it.
TEST(FollowFileFailure, KeepsTheOldCopyAndTriesAgainNextTime) {
    const struct {
        const char* name;
        void (*spoil)(const fs::path&);
        const char* message;
    } cases[] = {
        {"random bytes renamed over it",
         [](const fs::path& f) { renameOver(f, randomBytes(8192)); },
         "not an SQLite 2 or SQLite 3 database file"},
        {"random bytes written into it", [](const fs::path& f) { writeFile(f, randomBytes(8192)); },
         "not an SQLite 2 or SQLite 3 database file"},
        {"its pages overwritten",
         [](const fs::path& f) {
             std::string bytes = fixture("basic.db");
             bytes.replace(1024, bytes.size() - 1024, randomBytes(bytes.size() - 1024));
             writeFile(f, bytes);
         },
         ""},
        {"removed", [](const fs::path& f) { fs::remove(f); }, "No such file or directory"},
        {"a directory in its place",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_directory(f);
         },
         "it is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        const fs::path file = tmp / "host.db";
        writeFile(file, fixture("basic.db"));
        SqliteConnection connection;
        connection.open(file.string());
        const std::string before = answer(connection);

        c.spoil(file);
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                connection.refresh();
                ADD_FAILURE() << "refresh succeeded";
            } catch (const ConnectionException& e) {
                EXPECT_THAT(e.message, testing::HasSubstr(c.message));
                EXPECT_FALSE(e.message.empty());
            }
            EXPECT_TRUE(connection.isOpen());
            EXPECT_EQ(answer(connection), before);
            EXPECT_EQ(connection.copiesMade(), 1);
        }

        fs::remove_all(file);
        renameOver(file, fixture("overflow.db"));
        EXPECT_TRUE(connection.refresh());
        EXPECT_EQ(answer(connection), freshAnswer(file));
        EXPECT_NE(answer(connection), before);
    }
}

// A cursor made before a new copy keeps reading the copy it was made on to
// its end; the statement runs its next text on the new copy.
TEST(FollowFileCursors, ACursorOpenAcrossANewCopyFinishesOnItsOwnCopy) {
    TempDir tmp;
    const fs::path file = tmp / "host.db";
    writeFile(file, fixture("basic.db"));
    SqliteConnection connection;
    connection.open(file.string());
    auto statement = connection.createStatement();
    const int32_t oldRows = [&] {
        auto count = statement->query("SELECT count(*) FROM element_info");
        count->next();
        return count->getInt(0);
    }();
    auto cursor = statement->query("SELECT eid, name FROM element_info ORDER BY eid");
    ASSERT_TRUE(cursor->next());

    renameOver(file, fixture("overflow.db"));
    ASSERT_TRUE(connection.refresh());

    while (cursor->next()) {
    }
    EXPECT_EQ(cursor->getRowCount(), oldRows);
    auto count = statement->query("SELECT count(*) FROM element_info");
    ASSERT_TRUE(count->next());
    EXPECT_NE(count->getInt(0), oldRows);
}

// The host saving its file in the ways it can, each staged by our SQLite 2
// writer: rows saved by writing the file again and renaming it over the
// name show; a later write caught in the middle (some pages written, the
// journal beside them) reads as the last committed state; once the write
// ends and the journal goes, its rows show.
TEST(FollowFileStaged, SavedRowsShowAWriteInTheMiddleDoesNot) {
    namespace w = sqliteplus::sqlite2;
    TempDir tmp;
    const fs::path file = tmp / "host.db";
    testsupport::buildHostFile(readFile(dataPath("basic.sql")), file);
    SqliteConnection connection;
    connection.open(file.string());
    const std::string first = answer(connection);

    w::appendRows(file.string(), "daily_question_log",
                  {{std::nullopt, {"1", "1001", "5", "1", "0"}}});
    EXPECT_TRUE(connection.refresh());
    const std::string saved = answer(connection);
    EXPECT_NE(saved, first);
    EXPECT_EQ(saved, freshAnswer(file));

    const std::string committed = readFile(file);
    w::Sqlite2Contents next = w::readSqlite2Contents(file.string());
    next.rows.at("daily_log").push_back({std::nullopt, {"99", "1", "1300000000", "1300000100"}});
    for (int32_t i = 0; i < 300; ++i)
        next.rows.at("daily_question_log")
            .push_back({std::nullopt, {"99", std::to_string(1000 + i % 40), "3", "1", "0"}});
    const std::string after = w::sqlite2FileBytes(next);
    w::writeInterruptedTransaction(file.string(), committed, after, 2);
    EXPECT_TRUE(connection.refresh());
    EXPECT_EQ(answer(connection), saved);

    writeFile(file, after);
    fs::remove(file.string() + "-journal");
    EXPECT_TRUE(connection.refresh());
    const std::string written = answer(connection);
    EXPECT_NE(written, saved);
    EXPECT_EQ(written, freshAnswer(file));
}

// A file in the SQLite 3 format is read live by the engine: no copy is made,
// refresh has nothing to do, and a change the writer makes shows at once.
TEST(FollowFileSqlite3, NeedsNoCopy) {
    TempDir tmp;
    const fs::path file = testsupport::sqlite3Copy(tmp, "basic");
    SqliteConnection connection;
    connection.open(file.string());
    const std::string before = answer(connection);

    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(writer, "DELETE FROM daily_question_log WHERE qid % 2 = 0", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(writer);

    EXPECT_FALSE(connection.refresh());
    EXPECT_EQ(connection.copiesMade(), 0);
    EXPECT_NE(answer(connection), before);
}

}  // namespace
