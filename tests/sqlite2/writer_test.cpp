// The SQLite 2 writer: every golden file read, written again and read again
// holds the same schema entries, rows and index entries; the pages it writes
// are well formed by the host engine's own rules (checked here by a walk of
// their own, not the reader's), for overflow chains, trees of several levels,
// empty tables and index keys of every kind; the staged states of a file
// being written read as they should.
#include "db/sqlite2/writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "db/byte_order.h"
#include "db/sqlite2/reader.h"
#include "db/sqlite2/snapshot.h"
#include "db/sqliteplus.h"
#include "rows.h"
#include "support/fixtures.h"
#include "support/host_file.h"

namespace {

namespace fs = std::filesystem;
using namespace sqliteplus::sqlite2;

// Pages are counted from 1, so page n starts at byte (n - 1) * 1024: page 2, the root of the
// schema tree, starts at byte 1024.
constexpr uint32_t kPage = 1024;

// Reads with no bounds check, so the caller must keep `at` inside the string.
uint32_t le16(const std::string& b, size_t at) {
    return sqliteplus::le16(reinterpret_cast<const uint8_t*>(b.data() + at));
}
uint32_t le32(const std::string& b, size_t at) {
    return sqliteplus::le32(reinterpret_cast<const uint8_t*>(b.data() + at));
}

// The defaulted comparison lets whole vectors of entries be matched with one EXPECT_EQ.
struct Entry {
    std::string key, data;
    bool operator==(const Entry&) const = default;
};

// A walk of one B-tree by the host engine's rules of a well-formed page:
// cells and free blocks at 4-aligned offsets inside the page, and the free
// blocks adding up to exactly the room the cells leave.  Keys must come in
// ascending byte order.  Every page met is recorded in `used`, which must
// not hold it yet.
struct TreeWalk {
    TreeWalk(const std::string& file, std::set<uint32_t>& used) : file(file), used(used) {}

    // Held by reference, so the file's bytes must outlive the walk, though not its results:
    // `entries` keeps copies.
    const std::string& file;
    std::set<uint32_t>& used;
    std::vector<Entry> entries;
    int depth = 0;
    uint32_t overflowPages = 0;

    // Takes a page for this tree. Page 1 is refused because it holds the file header and belongs
    // to no tree. The ASSERT macros return from the function they stand in, so this one and walk()
    // must stay void.
    void claim(uint32_t page) {
        ASSERT_GT(page, 1u);
        ASSERT_LE(size_t{page} * kPage, file.size());
        ASSERT_TRUE(used.insert(page).second) << "page " << page << " used twice";
    }

    // Visits the tree in key order: the child left of a cell comes before the cell's own entry,
    // and the page's rightmost child after its last cell. `entries` therefore ends up sorted
    // across pages when the tree is sound, and `depth` keeps the deepest level met, the root being
    // 1.
    void walk(uint32_t page, int level = 1) {
        claim(page);
        depth = std::max(depth, level);
        const std::string p = file.substr(size_t{page - 1} * kPage, kPage);
        uint32_t cellBytes = 0;
        // The page header is 8 bytes: the rightmost child (4), the offset of the first cell (2)
        // and that of the first free block (2). Cells form a chain through the offset at +6, and 0
        // ends it.
        for (uint32_t at = le16(p, 4); at != 0; at = le16(p, at + 6)) {
            ASSERT_TRUE(at >= 8 && at <= kPage - 16 && at % 4 == 0) << "page " << page;
            // Sizes have 24 bits, split into a low half of 16 bits and a high byte: 70000 is
            // stored as 4464 and 1. The cast to uint8_t keeps a high byte of 0x80 or more from
            // being sign-extended.
            const uint32_t keySize =
                le16(p, at + 4) + (uint32_t{static_cast<uint8_t>(p[at + 8])} << 16);
            const uint32_t dataSize =
                le16(p, at + 10) + (uint32_t{static_cast<uint8_t>(p[at + 9])} << 16);
            const uint32_t n = keySize + dataSize;
            // Up to 236 payload bytes stay in the cell, padded to a multiple of 4: 5 bytes take 8.
            // A longer payload keeps 236 bytes here, followed by the 4-byte number of its first
            // overflow page, hence 240.
            const uint32_t local = n <= 236 ? (n + 3) / 4 * 4 : 240;
            ASSERT_LE(at + 12 + local, kPage);
            cellBytes += 12 + local;
            // Must come before this cell's entry is pushed, as the keys below it are smaller;
            // pushing first would break the order check.
            if (le32(p, at) != 0) walk(le32(p, at), level + 1);
            std::string payload = p.substr(at + 12, std::min(n, 236u));
            // An overflow page is a 4-byte link and up to 1020 payload bytes. The payload's length
            // ends the loop, not the link: 3000 bytes leave 2764 after the cell, which take three
            // pages. A payload that fits the cell skips the loop.
            for (uint32_t next = n > 236 ? le32(p, at + 12 + 236) : 0; payload.size() < n;) {
                claim(next);
                ++overflowPages;
                const size_t from = size_t{next - 1} * kPage;
                payload += file.substr(from + 4, std::min<size_t>(kPage - 4, n - payload.size()));
                next = le32(file, from);
            }
            Entry e{payload.substr(0, keySize), payload.substr(keySize)};
            // The last entry may come from another page, so this also checks the order between a
            // child and its parent. Strict order rules out duplicate keys and stops a cell chain
            // that leads back to an earlier cell. std::string compares bytes as unsigned, as the
            // key order needs.
            if (!entries.empty()) {
                ASSERT_LT(entries.back().key, e.key) << "page " << page;
            }
            entries.push_back(std::move(e));
        }
        if (le32(p, 0) != 0) walk(le32(p, 0), level + 1);
        // A free block begins with its size and the offset of the next one, 2 bytes each.
        // Requiring offsets to rise guarantees that this loop ends.
        uint32_t freeBytes = 0;
        for (uint32_t at = le16(p, 6); at != 0;) {
            ASSERT_TRUE(at >= 8 && at <= kPage - 4 && at % 4 == 0) << "page " << page;
            freeBytes += le16(p, at);
            const uint32_t next = le16(p, at + 2);
            ASSERT_TRUE(next == 0 || next > at) << "page " << page;
            at = next;
        }
        // Cells and free blocks must fill the 1016 bytes after the page header: a lone cell of 5
        // payload bytes takes 12 + 8 = 20, leaving 996 free. A page with neither cells nor free
        // blocks is exempt from the sum.
        if (cellBytes != 0 || freeBytes != 0) {
            EXPECT_EQ(cellBytes + freeBytes, kPage - 8) << "page " << page;
        }
    }
};

// The schema rows of a file (row id order), and a walk of each tree by name.
struct FileWalk {
    std::vector<MasterEntry> master;
    std::map<std::string, TreeWalk> trees;
    // Shared by the schema tree and the trees it lists, so a page reached from two of them fails
    // in claim().
    std::set<uint32_t> used;
};

std::unique_ptr<FileWalk> walkFile(const std::string& file) {
    // On the heap because the walks in `trees` refer to `used`: returning the pointer leaves that
    // set where it is.
    auto out = std::make_unique<FileWalk>();
    // The reader supplies just the names and root pages; the trees themselves are walked by
    // TreeWalk.
    Reader reader(FileImage::fromBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    out->master = reader.readSchema();
    TreeWalk schema(file, out->used);
    schema.walk(2);
    for (const MasterEntry& e : out->master) {
        // Built in place, since a TreeWalk has reference members and no default constructor, which
        // operator[] would need.
        TreeWalk& tree = out->trees.try_emplace(e.name, file, out->used).first->second;
        tree.walk(e.rootPage);
    }
    return out;
}

// Writes `contents` into `dir`/NAME and gives the file's bytes.
std::string written(const testsupport::TempDir& dir, const std::string& name,
                    const Sqlite2Contents& contents) {
    writeSqlite2File((dir / name).string(), contents);
    return testsupport::readFile(dir / name);
}

// The parameter is the golden file's name without ".db".
class RoundTrip : public testing::TestWithParam<const char*> {};

TEST_P(RoundTrip, RewrittenGoldenHoldsTheSameSchemaRowsAndIndexEntries) {
    const std::string name = GetParam();
    const std::string golden = testsupport::readFile(testsupport::dataPath(name + ".db"));
    const Sqlite2Contents read = readSqlite2Contents(testsupport::dataPath(name + ".db").string());
    const fs::path rewritten = testsupport::rewrittenGolden(name);
    const Sqlite2Contents again = readSqlite2Contents(rewritten.string());
    EXPECT_EQ(again.schema, read.schema);
    ASSERT_EQ(again.rows.size(), read.rows.size());
    size_t rows = 0;
    for (const auto& [table, expected] : read.rows) {
        // at() throws for a table lost in the rewriting, which fails the test; with the equal
        // counts above, both sides hold the same tables.
        const auto& got = again.rows.at(table);
        ASSERT_EQ(got.size(), expected.size()) << table;
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].rowid, expected[i].rowid) << table << " row " << i;
            ASSERT_EQ(got[i].values, expected[i].values) << table << " row " << i;
        }
        rows += got.size();
    }
    // Keeps the comparison from passing merely because nothing was read.
    if (name != "empty") {
        EXPECT_GT(rows, 0u);
    }

    const auto before = walkFile(golden);
    // The temporary string is gone after this statement. That is enough, because the checks below
    // use the copied entries and the page set, not the file's bytes.
    const auto after = walkFile(testsupport::readFile(rewritten));
    ASSERT_EQ(after->master.size(), before->master.size());
    for (size_t i = 0; i < before->master.size(); ++i) {
        // The root pages are not compared: the rewritten file may place its trees on other pages.
        const MasterEntry &b = before->master[i], &a = after->master[i];
        EXPECT_EQ(a.type, b.type) << i;
        EXPECT_EQ(a.name, b.name) << i;
        EXPECT_EQ(a.tableName, b.tableName) << i;
        EXPECT_EQ(a.sql, b.sql) << i;
        // Each tree (the indexes' keys included) holds the same entries.
        EXPECT_EQ(after->trees.at(a.name).entries, before->trees.at(b.name).entries) << a.name;
    }
    // No page is left out of a tree: there is no free list.
    const auto file = testsupport::readFile(rewritten);
    // The one page not claimed is page 1.
    EXPECT_EQ(after->used.size(), file.size() / kPage - 1);
    EXPECT_EQ(le32(file, 52), 0u);
    EXPECT_EQ(le32(file, 56), 0u);
    EXPECT_EQ(le32(file, 64), 4u);
}

INSTANTIATE_TEST_SUITE_P(Goldens, RoundTrip,
                         testing::Values("basic", "edge", "empty", "foreign", "loose", "overflow",
                                         "ties", "ties_loose"));

TEST(WriterPages, RecordsOverflowTreesGrowLevelsEmptyTablesStayEmpty) {
    testsupport::TempDir dir;
    Sqlite2Contents c;
    c.schema = {"CREATE TABLE big (id INTEGER PRIMARY KEY, body TEXT, n INTEGER)",
                "CREATE TABLE many (a INTEGER, b TEXT)", "CREATE INDEX many_a ON many(a)",
                "CREATE TABLE none (x INTEGER)"};
    // The long text exceeds 65535 bytes, so its size needs the high byte too.
    const std::string longText(70000, 'x'), mediumText(3000, 'y');
    // Row ids given, taken from the INTEGER PRIMARY KEY, or assigned (one
    // more than the largest so far).
    c.rows["big"] = {{1, {std::nullopt, mediumText, "1"}},
                     {std::nullopt, {"2", longText, std::nullopt}},
                     {-5, {std::nullopt, "short", "-5"}}};
    // Only 97 different values of `a` for 6000 rows, so many index keys differ in nothing but the
    // row id at their end.
    for (int32_t i = 1; i <= 6000; ++i)
        c.rows["many"].push_back(
            {std::nullopt, {std::to_string(i % 97), "row " + std::to_string(i)}});
    const std::string file = written(dir, "pages.db", c);
    const auto walk = walkFile(file);
    // The long text takes 69 overflow pages and the medium one 3, so 72 are expected and the bound
    // leaves a little slack.
    EXPECT_GE(walk->trees.at("big").overflowPages, 70u);
    EXPECT_GE(walk->trees.at("many").depth, 3);  // the root, interior pages, leaves
    EXPECT_GE(walk->trees.at("many_a").depth, 3);
    EXPECT_EQ(walk->trees.at("none").depth, 1);
    EXPECT_TRUE(walk->trees.at("none").entries.empty());
    EXPECT_EQ(walk->used.size(), file.size() / kPage - 1);

    // The walk does not decode records, so the values are checked by queries.
    sqliteplus::SqliteConnection db;
    db.open((dir / "pages.db").string());
    using testsupport::Rows;
    // Rows 1 and -5 were given no `id` and show their row id there; row 2 was given no row id and
    // took it from `id`.
    EXPECT_EQ(testsupport::queryRows(db, "SELECT id, length(body), n FROM big ORDER BY rowid"),
              (Rows{{"-5", "5", "-5"}, {"1", "3000", "1"}, {"2", "70000", std::nullopt}}));
    EXPECT_EQ(testsupport::queryRows(db, "SELECT count(*), min(b), max(rowid) FROM many"),
              (Rows{{"6000", "row 1", "6000"}}));
    EXPECT_EQ(testsupport::queryRows(db, "SELECT a, b FROM many WHERE rowid IN (1, 3001, 6000)"),
              (Rows{{"1", "row 1"}, {"91", "row 3001"}, {"83", "row 6000"}}));
    EXPECT_EQ(testsupport::queryRows(db, "SELECT count(*) FROM none"), (Rows{{"0"}}));
}

TEST(WriterPages, IndexKeysAsTheHostEngineBuildsThem) {
    testsupport::TempDir dir;
    Sqlite2Contents c;
    c.schema = {"CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER, s VARCHAR(10), u UNIQUE)",
                "CREATE INDEX t_ns ON t(n, s)", "CREATE INDEX t_id ON t(id)"};
    // Given out of key order. In t_ns the NULL of row 2 sorts first, then the numbers 0 and 7 of
    // rows 4 and 1, then the text "abc" of row 3. Row 1 has "7" in both columns: a number key in
    // `n`, a text key in `s`.
    c.rows["t"] = {{3, {std::nullopt, "abc", std::nullopt, "x"}},
                   {1, {std::nullopt, "7", "7", "y"}},
                   {2, {std::nullopt, std::nullopt, "ペン", std::nullopt}},
                   {4, {std::nullopt, "0", "abc", "z"}}};
    const auto walk = walkFile(written(dir, "keys.db", c));
    auto keys = [&](const std::string& index) {
        std::vector<std::string> out;
        for (const Entry& e : walk->trees.at(index).entries) {
            // An index entry is all key: the row id is the key's tail and the data stays empty.
            EXPECT_TRUE(e.data.empty()) << index;
            out.push_back(e.key);
        }
        return out;
    };
    using namespace std::string_literals;
    // The row id ends a key as four big-endian bytes with the top bit flipped, so that negative
    // ids would sort before positive ones. The s suffix is needed because a plain C string would
    // stop at the first zero byte.
    const std::string row1 = "\x80\0\0\x01"s, row2 = "\x80\0\0\x02"s, row3 = "\x80\0\0\x03"s,
                      row4 = "\x80\0\0\x04"s;
    // A numeric column: NULL "a", numbers "b" and their sortable text, other
    // text "c"; a text column: "c" whatever the text.
    EXPECT_EQ(keys("t_ns"), (std::vector<std::string>{"a\0c\xe3\x83\x9a\xe3\x83\xb3\0"s + row2,
                                                      "b000W\0cabc\0"s + row4,
                                                      "b0G1d\0c7\0"s + row1, "cabc\0a\0"s + row3}));
    // The rows hold NULL in `id`, yet the keys are those of the numbers 1 to 4: the row id stands
    // in for the column.
    EXPECT_EQ(keys("t_id"), (std::vector<std::string>{"b0G1X\0"s + row1, "b0G1Y\0"s + row2,
                                                      "b0G1Z\0"s + row3, "b0G1a\0"s + row4}));
    EXPECT_EQ(keys("(t autoindex 1)"), (std::vector<std::string>{"a\0"s + row2, "cx\0"s + row3,
                                                                 "cy\0"s + row1, "cz\0"s + row4}));
    // Three statements give four entries, because UNIQUE adds an index of its own, placed right
    // after its table and without SQL text.
    ASSERT_EQ(walk->master.size(), 4u);
    EXPECT_EQ(walk->master[1].name, "(t autoindex 1)");
    EXPECT_FALSE(walk->master[1].sql);
}

TEST(WriterErrors, ContentsItCannotStoreAreRefused) {
    struct Case {
        const char* what;
        Sqlite2Contents contents;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"rows of an unknown table",
         {{"CREATE TABLE a (x)"}, {{"b", {{1, {"1"}}}}}},
         "rows for table b, which is not defined"},
        {"two rows, one row id",
         {{"CREATE TABLE a (x)"}, {{"a", {{1, {"1"}}, {1, {"2"}}}}}},
         "table a: two rows have the row id 1"},
        {"more values than columns",
         {{"CREATE TABLE a (x)"}, {{"a", {{1, {"1", "2"}}}}}},
         "table a: a row of 2 values for 1 columns"},
        {"a primary key that is not the row id",
         {{"CREATE TABLE a (id INTEGER PRIMARY KEY, x)"}, {{"a", {{1, {"2", "x"}}}}}},
         "table a: the INTEGER PRIMARY KEY 2 is not the row id 1"},
        {"a primary key that is no integer",
         {{"CREATE TABLE a (id INTEGER PRIMARY KEY, x)"}, {{"a", {{std::nullopt, {"x1", "x"}}}}}},
         "table a: the INTEGER PRIMARY KEY x1 is not an integer"},
        {"an index of a missing column",
         {{"CREATE TABLE a (x)", "CREATE INDEX a_y ON a(y)"}, {}},
         "index a_y: table a has no column y"},
        {"an index before its table",
         {{"CREATE INDEX a_x ON a(x)", "CREATE TABLE a (x)"}, {}},
         "index a_x: no table a before it"},
    };
    for (const Case& c : cases) {
        // sqlite2FileBytes builds the file in memory, so a refusal is tested without touching the
        // disk. The message must match in full.
        try {
            sqlite2FileBytes(c.contents);
            ADD_FAILURE() << c.what << ": written";
        } catch (const WriterError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
}

TEST(WriterStagedStates, AppendedRowsComeUnderANewInodeAndATornFileRollsBack) {
    testsupport::TempDir dir;
    const std::string path = (dir / "host.db").string();
    testsupport::buildHostFile(
        "CREATE TABLE log (did INTEGER PRIMARY KEY, n INTEGER);"
        "CREATE INDEX log_n ON log(n);"
        "INSERT INTO log VALUES (1, 10); INSERT INTO log VALUES (2, 20);",
        path);
    const std::string before = testsupport::readFile(path);
    struct stat first {};
    ASSERT_EQ(::stat(path.c_str(), &first), 0);

    std::vector<StoredRow> more;
    // The NULL stands for `did`, which is the row id. These 398 rows join the 2 already there.
    for (int32_t i = 3; i <= 400; ++i) more.push_back({i, {std::nullopt, std::to_string(i * 10)}});
    appendRows(path, "log", more);
    struct stat second {};
    ASSERT_EQ(::stat(path.c_str(), &second), 0);
    // Writing in place would have kept the inode.
    EXPECT_NE(second.st_ino, first.st_ino);
    const std::string after = testsupport::readFile(path);
    EXPECT_EQ(readSqlite2Contents(path).rows.at("log").size(), 400u);

    // Back to `before`, then caught on the way to `after`: with its journal
    // the file reads as `before` wherever the write stopped.
    using testsupport::Rows;
    for (size_t pages : {size_t{0}, size_t{1}, size_t{3}, SIZE_MAX}) {
        testsupport::writeFile(path, before);
        writeInterruptedTransaction(path, before, after, pages);
        EXPECT_TRUE(fs::exists(path + "-journal"));
        sqliteplus::SqliteConnection db;
        db.open(path);
        // The two old rows sum to 10 + 20 = 30; the state in `after` would give 400 rows and
        // 802000.
        EXPECT_EQ(testsupport::queryRows(db, "SELECT count(*), sum(n) FROM log"),
                  (Rows{{"2", "30"}}))
            << pages << " pages written";
        if (pages == SIZE_MAX) {
            // The query saw the old rows while the file on disk still holds the new bytes, so
            // reading did not roll it back there. Once the journal is removed, the same bytes read
            // as 400 rows.
            EXPECT_EQ(testsupport::readFile(path), after);
            fs::remove(path + "-journal");
            EXPECT_EQ(readSqlite2Contents(path).rows.at("log").size(), 400u);
        }
    }
}

// The writer replaces a file by the programs' one rule: a name reached
// through a symbolic link is written where the link points (the link stays),
// a folder in the way is refused untouched, and nothing is left beside them.
TEST(WriterStagedStates, FilesAreReplacedByTheOneRuleOfEveryOutput) {
    testsupport::TempDir dir;
    const fs::path real = dir / "real.db", link = dir / "host.db", folder = dir / "folder";
    const Sqlite2Contents contents{{"CREATE TABLE log (n)"}, {{"log", {{1, {"10"}}}}}};
    testsupport::writeFile(real.string(), "old");
    // The link's target is relative, so it must be resolved from the link's folder, not the
    // working directory.
    fs::create_symlink("real.db", link);
    fs::create_directory(folder);

    writeSqlite2File(link.string(), contents);
    EXPECT_TRUE(fs::is_symlink(link));
    // Also relies on the same contents giving the same bytes each time.
    EXPECT_EQ(testsupport::readFile(real.string()), sqlite2FileBytes(contents));
    try {
        writeSqlite2File(folder.string(), contents);
        ADD_FAILURE() << "a folder was written over";
    } catch (const WriterError& e) {
        EXPECT_NE(std::string(e.what()).find("it is a folder"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    // A leftover temporary file or journal would show up here as an extra name.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"folder", "host.db", "real.db"}));
}

}  // namespace
