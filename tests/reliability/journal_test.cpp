// A hot rollback journal is laid over the host's file in memory before the
// import, so a database caught in the middle of a write reads as the host
// last committed it.  The golden hot.db was copied while a genuine SQLite
// 2.8.17 held a large transaction open on overflow.db: with its journal it
// must read as overflow.db, table by table and row by row.  The replay's
// stopping rules are checked on journals made here for a move from
// empty.db to basic.db, whose committed state is known byte for byte.
#include "db/sqlite2/journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "db/sqlite2/reader.h"
#include "db/sqliteplus.h"
#include "reliability/host_writer.h"
#include "support/fixtures.h"

namespace {

namespace fs = std::filesystem;
using sqliteplus::ConnectionException;
using sqliteplus::SqliteConnection;
using testsupport::dataPath;
using testsupport::readFile;
using testsupport::TempDir;

using Row = std::vector<std::optional<std::string>>;

std::vector<Row> rows(SqliteConnection& db, const std::string& sql) {
    auto cursor = db.createStatement()->query(sql);
    std::vector<Row> out;
    while (cursor->next()) {
        Row row;
        for (int i = 0; i < cursor->getColumnCount(); ++i)
            row.push_back(cursor->isNull(i) ? std::nullopt
                                            : std::optional<std::string>(cursor->getString(i)));
        out.push_back(std::move(row));
    }
    return out;
}

// Every table's rows, row ids included, in row id order.
std::map<std::string, std::vector<Row>> allTables(SqliteConnection& db) {
    std::map<std::string, std::vector<Row>> tables;
    for (const Row& t : rows(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"))
        tables[*t[0]] = rows(db, "SELECT rowid, * FROM \"" + *t[0] + "\" ORDER BY rowid");
    return tables;
}

struct FileMark {
    std::string bytes;
    timespec modified;
};

FileMark mark(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {readFile(path), st.st_mtim};
}

void expectUntouched(const fs::path& path, const FileMark& before) {
    FileMark after = mark(path);
    EXPECT_TRUE(after.bytes == before.bytes) << path << " was changed";
    EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec) << path;
    EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec) << path;
}

std::vector<std::string> folderEntries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(HotJournal, GoldenHotFileReadsAsTheCommittedFile) {
    TempDir tmp;
    fs::copy_file(dataPath("hot/hot.db"), tmp / "hot.db");
    fs::copy_file(dataPath("hot/hot.db-journal"), tmp / "hot.db-journal");
    const FileMark file = mark(tmp / "hot.db"), journal = mark(tmp / "hot.db-journal");

    SqliteConnection hot, committed;
    hot.open((tmp / "hot.db").string());
    committed.open(dataPath("overflow.db").string());
    auto expected = allTables(committed);
    auto got = allTables(hot);
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [name, tableRows] : expected) {
        SCOPED_TRACE(name);
        ASSERT_EQ(got[name].size(), tableRows.size());
        EXPECT_TRUE(got[name] == tableRows);
    }
    EXPECT_EQ(rows(hot, "SELECT count(*) FROM daily_question_log"), (std::vector<Row>{{"3000"}}));
    EXPECT_EQ(rows(hot, "SELECT type, name, tbl_name FROM sqlite_master ORDER BY name"),
              rows(committed, "SELECT type, name, tbl_name FROM sqlite_master ORDER BY name"));
    hot.close();

    expectUntouched(tmp / "hot.db", file);
    expectUntouched(tmp / "hot.db-journal", journal);
    EXPECT_EQ(folderEntries(tmp.path()), (std::vector<std::string>{"hot.db", "hot.db-journal"}));
}

// Entries of a table as the SQLite 2 reader walks them.
size_t entriesOf(const std::string& image, const std::string& table) {
    sqliteplus::sqlite2::Reader reader(sqliteplus::sqlite2::FileImage::fromBytes(
        reinterpret_cast<const uint8_t*>(image.data()), image.size()));
    for (const auto& e : reader.readSchema()) {
        if (e.type != "table" || e.name != table) continue;
        size_t count = 0;
        reader.scanTable(e.rootPage, [&](int32_t, const auto&) { ++count; });
        return count;
    }
    ADD_FAILURE() << "no table " << table;
    return 0;
}

TEST(HotJournal, WithoutItsJournalTheFileReadsAsItStands) {
    TempDir tmp;
    fs::copy_file(dataPath("hot/hot.db"), tmp / "hot.db");
    const FileMark file = mark(tmp / "hot.db");

    // The torn file as the reader walks it: seven uncommitted rows, each a
    // second copy of a row id (the transaction was splitting pages).
    EXPECT_EQ(entriesOf(readFile(tmp / "hot.db"), "daily_question_log"), 3007u);
    EXPECT_EQ(entriesOf(readFile(dataPath("overflow.db")), "daily_question_log"), 3000u);

    // Nothing beside it says the file is torn: it opens as it stands.
    SqliteConnection db;
    db.open((tmp / "hot.db").string());
    EXPECT_EQ(rows(db, "SELECT count(*) FROM daily_question_log"), (std::vector<Row>{{"3007"}}));
    db.close();
    expectUntouched(tmp / "hot.db", file);
    EXPECT_EQ(folderEntries(tmp.path()), std::vector<std::string>{"hot.db"});
}

// --- replay rules, on a move from empty.db (committed) to basic.db --------

enum class Outcome { Committed, Unchanged, FirstRestored, Malformed };

struct ReplayCase {
    const char* name;
    int format = 3;
    Outcome outcome = Outcome::Committed;
    size_t restored = 0;          // FirstRestored: records laid back before the stop
    int badChecksumAt = -1;       // record whose checksum is wrong
    int zeroPageAt = -1;          // record whose page number is 0
    bool farPageInside = false;   // a record above the original size, mid-journal
    bool junkAfterCount = false;  // records beyond format 3's count
    bool countFromSize = false;   // count field 0xffffffff
    size_t cutBytes = 0;          // bytes cut from the journal's end
    size_t keepBytes = 0;         // keep only this many bytes (0: all)
    bool wrongMagic = false;
    uint32_t originalPages = 0;  // 0: the committed file's size
};

void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.name; }

class JournalReplay : public testing::TestWithParam<ReplayCase> {};

TEST_P(JournalReplay, LaysTheOriginalPagesBack) {
    const ReplayCase& c = GetParam();
    const std::string committed = readFile(dataPath("empty.db"));
    const std::string torn = readFile(dataPath("basic.db"));
    const uint32_t committedPages = static_cast<uint32_t>(committed.size() / 1024);
    auto records = testsupport::rollbackRecords(committed, torn);
    ASSERT_GT(records.size(), 10u);
    const size_t real = records.size();

    const size_t recordSize = c.format == 3 ? 1032 : 1028;
    const size_t header = c.format == 3 ? 20 : 12;
    if (c.farPageInside)
        records.insert(records.begin() + 3, {committedPages + 5, std::string(1024, '\x55')});
    if (c.junkAfterCount)
        for (uint32_t p : {1u, 2u, 3u}) records.push_back({p, std::string(1024, '\x66')});
    int64_t count = c.countFromSize ? 0xffffffff : c.junkAfterCount ? int64_t(real) : -1;
    std::string journal = testsupport::journalBytes(
        c.format, c.originalPages ? c.originalPages : committedPages, 0x1234abcd, records, count);
    if (c.badChecksumAt >= 0) journal[header + c.badChecksumAt * recordSize + 1028] ^= 1;
    if (c.zeroPageAt >= 0)
        journal.replace(header + c.zeroPageAt * recordSize, 4, std::string(4, '\0'));
    if (c.wrongMagic) journal[7] = '\xd7';
    journal.resize(journal.size() - c.cutBytes);
    if (c.keepBytes) journal.resize(c.keepBytes);

    auto image = sqliteplus::sqlite2::FileImage::fromBytes(
        reinterpret_cast<const uint8_t*>(torn.data()), torn.size());
    if (c.outcome == Outcome::Malformed) {
        EXPECT_THROW(sqliteplus::sqlite2::rollBackJournal(image, journal), ConnectionException);
        return;
    }
    auto replay = sqliteplus::sqlite2::rollBackJournal(image, journal);
    std::string got(reinterpret_cast<const char*>(image.data()), image.size());

    std::string expected;
    switch (c.outcome) {
        case Outcome::Committed:
            expected = committed;
            break;
        case Outcome::Unchanged:
            expected = torn;
            break;
        default:  // the torn file cut to the committed size, the first records laid back
            expected = torn.substr(0, committed.size());
            for (size_t i = 0; i < c.restored; ++i)
                expected.replace((records[i].page - 1) * 1024, 1024, records[i].bytes);
    }
    EXPECT_EQ(replay.hot, c.outcome != Outcome::Unchanged);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, JournalReplay,
    testing::Values(
        ReplayCase{.name = "Format3"}, ReplayCase{.name = "Format2", .format = 2},
        ReplayCase{.name = "Format1", .format = 1},
        ReplayCase{.name = "CountFromFileSize", .countFromSize = true},
        ReplayCase{.name = "RecordsBeyondTheCountIgnored", .junkAfterCount = true},
        ReplayCase{.name = "PageAboveOriginalSizeSkipped", .farPageInside = true},
        ReplayCase{.name = "WrongChecksumStops",
                   .outcome = Outcome::FirstRestored,
                   .restored = 7,
                   .badChecksumAt = 7},
        ReplayCase{.name = "PageZeroStops",
                   .outcome = Outcome::FirstRestored,
                   .restored = 4,
                   .zeroPageAt = 4},
        ReplayCase{.name = "ShortLastRecordStops",
                   .outcome = Outcome::FirstRestored,
                   .restored = 24,
                   .cutBytes = 100},
        ReplayCase{.name = "Format2ShortLastRecordStops",
                   .format = 2,
                   .outcome = Outcome::FirstRestored,
                   .restored = 24,
                   .cutBytes = 1},
        ReplayCase{.name = "ShorterThanItsHeader", .outcome = Outcome::Unchanged, .keepBytes = 19},
        ReplayCase{.name = "HeaderOnlyCutsToTheOriginalSize",
                   .outcome = Outcome::FirstRestored,
                   .restored = 0,
                   .keepBytes = 20},
        ReplayCase{.name = "OtherMagic", .outcome = Outcome::Unchanged, .wrongMagic = true},
        ReplayCase{.name = "ImpossibleOriginalSize",
                   .outcome = Outcome::Malformed,
                   .originalPages = 1000000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
