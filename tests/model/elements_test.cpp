// Elements and folders on the edge-case host database: names with "/", with
// an apostrophe, empty and duplicated; an element without a folder row, one
// whose parent has no element row, one in two folders, a leaf holding an
// element, two folders that contain each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "db/query.h"
#include "host_db.h"
#include "model/model.h"

namespace {

// Two folders that hold each other (1 and 2), a set in one of them (3) and a
// folder that holds itself (4).
const char* const kFoldersHoldingEachOther = R"(
        CREATE TABLE element_info (eid INTEGER PRIMARY KEY, type INTEGER, name TEXT);
        CREATE TABLE folder (eid INTEGER, fid INTEGER);
        INSERT INTO element_info VALUES (1, 0, 'A');
        INSERT INTO element_info VALUES (2, 0, 'B');
        INSERT INTO element_info VALUES (3, 2, 'Leaf');
        INSERT INTO element_info VALUES (4, 0, 'Self');
        INSERT INTO folder VALUES (1, 2);
        INSERT INTO folder VALUES (2, 1);
        INSERT INTO folder VALUES (3, 1);
        INSERT INTO folder VALUES (4, 4);
)";

class EdgeElements : public EdgeHostTest {};

TEST_F(EdgeElements, PathFromTheRootFolder) {
    struct Case {
        int32_t eid;
        bool reached;
        const char* path;  // nullptr: out keeps what it held
    };
    const Case cases[] = {
        {0, true, ""},
        {100, true, "SmartLearning"},
        {101, true, "SmartLearning/1"},
        {107, true, "Level 1/Unit 1/Words 1"},
        {109, true, "問題集/A/B"},          // a "/" inside a name is written as is
        {112, true, "問題集/Shared"},       // in two folders: its first folder row counts
        {118, true, "問題集/Note/Hidden"},  // the parent is a leaf, not a folder
        {119, true, "問題集/"},             // the empty name
        {116, true, "CycleA/CycleB"},       // CycleA's first folder row is the top level
        {113, false, "Orphan"},             // no folder row
        {114, false, "Lost child"},         // the parent 777 has no element row
        {99999, false, nullptr},            // unknown: out unchanged
        {-1, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eid);
        std::string out = "previous content";
        EXPECT_EQ(model::getElementPath(host_->db(), c.eid, out), c.reached);
        EXPECT_EQ(out, c.path ? c.path : "previous content");
    }
}

TEST_F(EdgeElements, PathWalkSendsTwoStatementsPerLevel) {
    std::string out;
    ASSERT_TRUE(model::getElementPath(host_->db(), 101, out));
    EXPECT_EQ(host_->takeSent(), (std::vector<std::string>{
                                     "SELECT name FROM element_info WHERE eid = 101",
                                     "SELECT fid FROM folder WHERE eid = 101",
                                     "SELECT name FROM element_info WHERE eid = 100",
                                     "SELECT fid FROM folder WHERE eid = 100",
                                 }));
    ASSERT_TRUE(model::getElementPath(host_->db(), 0, out));
    EXPECT_TRUE(host_->takeSent().empty());
}

TEST_F(EdgeElements, ResolvePathOneStatementPerSegment) {
    struct Case {
        int32_t fid;
        const char* path;
        int32_t eid;
        std::size_t statements;
    };
    const Case cases[] = {
        {0, "SmartLearning/1", 101, 2},
        {0, "問題集/It's mine", 108, 2},  // the quote is doubled in the statement
        {0, "Level 1/Unit 1/Words 1", 107, 3},
        {0, "問題集/Note/Hidden", 118, 3},
        {102, "It's mine", 108, 1},    // from a folder below the root
        {0, "smartlearning", 120, 1},  // exact match: no case folding
        {0, "smartlearning/1", -1, 2},
        {0, "問題集/A/B", -1, 2},  // "A" is not found: the walk ends there
        {0, "nothing/1/2", -1, 1},
        {0, "", -1, 1},          // no element with the empty name at the top level
        {0, "Level 1/", -1, 2},  // nor in "Level 1"
        {0, "問題集/", 119, 2},  // but there is one in "問題集"
        {0, "/SmartLearning", -1, 1},
        {0, " SmartLearning", -1, 1},    // no trimming
        {-1, "SmartLearning/1", -1, 0},  // a negative folder sends nothing
        {-5, "", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fid << " \"" << c.path << '"');
        EXPECT_EQ(model::resolveElementPath(host_->db(), c.fid, c.path), c.eid);
        EXPECT_EQ(host_->takeSent().size(), c.statements);
    }
}

TEST_F(EdgeElements, NameInFolder) {
    struct Case {
        int32_t fid;
        const char* name;
        int32_t eid;
    };
    const Case cases[] = {
        {105, "Twin", 110},                          // two elements of that name: the first row
        {105, "twin", -1},         {0, "Twin", -1},  // only inside its folder
        {102, "It's mine", 108},   {102, "A/B", 109}, {102, "", 119},
        {102, "x' OR '1'='1", -1},  // text stays inside its literal
        {777, "Lost child", 114},   // a folder id without an element row still holds elements
        {-1, "SmartLearning", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fid << " \"" << c.name << '"');
        EXPECT_EQ(model::findElementInFolder(host_->db(), c.fid, c.name), c.eid);
    }
}

TEST_F(EdgeElements, ElementKind) {
    const std::pair<int32_t, int32_t> cases[] = {
        {100, static_cast<int32_t>(schema::ElementKind::Folder)},
        {101, static_cast<int32_t>(schema::ElementKind::QuestionSet)},
        {117, 5},
        {0, -1},
        {99999, -1},
    };
    for (auto [eid, type] : cases) EXPECT_EQ(model::getElementType(host_->db(), eid), type) << eid;
}

// Every statement the element, log and user operations send is one the host's
// own engine answered, word for word and blank for blank.
TEST_F(EdgeElements, StatementsAreTheHostsOwn) {
    const auto& db = host_->db();
    for (int32_t eid : {0, -1, 99999, 100, 101, 103, 108, 109, 110, 111}) {
        std::string out;
        model::getElementPath(db, eid, out);
        model::getElementType(db, eid);
        model::ElementInfo info(eid, db);
        info.author.get(db, eid);
        info.writer.get(db, eid);
        info.description.get(db, eid);
        info.ctime.get(db, eid);
        info.utime.get(db, eid);
        model::ElementLog log = model::openElementLog(db, eid);
        log.nAccomplish.get(db, eid);
        log.TotalStrokes.get(db, eid);
        log.loopedQuestionCount();
    }
    for (const char* path : {"問題集/It's mine", "問題集/", "CycleA"})
        model::resolveElementPath(db, 0, path);
    for (const char* name : {"Twin", "A/B", "nothing"}) model::findElementInFolder(db, 103, name);
    for (int32_t mid = 0; mid <= 7; ++mid) model::findLog(db, 10, 0, mid);
    model::listUserIds(db);
    model::getUserName(db, 10);

    const std::vector<std::string> sent = host_->takeSent();
    ASSERT_FALSE(sent.empty());
    const std::vector<std::string> parity = parityStatements("edge");
    const std::set<std::string> known(parity.begin(), parity.end());
    for (const std::string& sql : sent) EXPECT_TRUE(known.count(sql)) << sql;
}

// The paths of many elements from the tables read once are those of the
// walk element by element, whatever the ids: every id of the edge host and
// some of none, two folders holding each other, and tables whose ids are
// not all integers (a text, a real, NULL, past 32 bits), which are asked
// element by element; fids of any kind; ids of several rows, whose first
// row is the one the index searched gives (by name, by fid), not the
// table's first.  Two statements at most, and none after where the ids are
// integers but for ids of several rows.
TEST(ElementPaths, AsTheWalkElementByElement) {
    const struct {
        const char* name;
        std::string sql;  // empty: the edge host
        bool readOnce;
        // Where read once, the ids whose walk meets an id of several rows,
        // which is asked as the walk asks it.
        std::set<int32_t> askedAlone = {};
    } cases[] = {
        {"the edge host", "", true, {112, 115, 116}},  // in two folders
        {"folders holding each other", kFoldersHoldingEachOther, true},
        {"odd fids, names twice",
         R"(
        CREATE TABLE element_info (eid, type, name);
        CREATE TABLE folder (eid, fid);
        INSERT INTO element_info VALUES (1, 0, 'Top');
        INSERT INTO element_info VALUES (2, 2, 'Null parent');
        INSERT INTO element_info VALUES (3, 2, 'Text parent');
        INSERT INTO element_info VALUES (4, 2, 'Real parent');
        INSERT INTO element_info VALUES (5, 2, 'Far parent');
        INSERT INTO element_info VALUES (6, 2, NULL);
        INSERT INTO element_info VALUES (6, 2, 'Second name');
        INSERT INTO element_info VALUES (-7, 2, 'Below zero');
        INSERT INTO element_info VALUES (2147483647, 0, 'Edge');
        INSERT INTO folder VALUES (1, 0);
        INSERT INTO folder VALUES (2, NULL);
        INSERT INTO folder VALUES (3, '1 and more');
        INSERT INTO folder VALUES (4, 1.5);
        INSERT INTO folder VALUES (5, 4294967297);
        INSERT INTO folder VALUES (6, 1);
        INSERT INTO folder VALUES (6, 0);
        INSERT INTO folder VALUES (-7, 2147483647);
        INSERT INTO folder VALUES (2147483647, -1);)",
         true,
         {6}},
        {"ids twice under indexes that order their rows",
         R"(
        CREATE TABLE element_info (eid INTEGER, type INTEGER, name TEXT);
        CREATE INDEX ei ON element_info(eid, name);
        CREATE TABLE folder (eid INTEGER, fid INTEGER);
        CREATE INDEX fe ON folder(eid, fid);
        INSERT INTO element_info VALUES (1, 0, 'Top');
        INSERT INTO element_info VALUES (1, 0, 'A top');
        INSERT INTO element_info VALUES (2, 0, 'Zed');
        INSERT INTO element_info VALUES (2, 0, 'Bee');
        INSERT INTO element_info VALUES (3, 2, 'Leaf');
        INSERT INTO folder VALUES (1, 0);
        INSERT INTO folder VALUES (3, 2);
        INSERT INTO folder VALUES (3, 1);
        INSERT INTO folder VALUES (2, 7);
        INSERT INTO folder VALUES (2, 0);)",
         true,
         {1, 2, 3}},
        {"an id as text", R"(
        CREATE TABLE element_info (eid TEXT, type, name);
        CREATE TABLE folder (eid, fid);
        INSERT INTO element_info VALUES (1, 0, 'Top');
        INSERT INTO element_info VALUES ('2', 2, 'Text id');
        INSERT INTO folder VALUES (1, 0);
        INSERT INTO folder VALUES (2, 1);)",
         false},
        {"an id as a real", R"(
        CREATE TABLE element_info (eid, type, name);
        CREATE TABLE folder (eid, fid);
        INSERT INTO element_info VALUES (1, 0, 'Top');
        INSERT INTO element_info VALUES (2, 2, 'Two');
        INSERT INTO folder VALUES (1, 0);
        INSERT INTO folder VALUES (2.5, 1);)",
         false},
        {"an id NULL and one past 32 bits", R"(
        CREATE TABLE element_info (eid, type, name);
        CREATE TABLE folder (eid, fid);
        INSERT INTO element_info VALUES (1, 0, 'Top');
        INSERT INTO element_info VALUES (4294967298, 2, 'Far');
        INSERT INTO element_info VALUES (NULL, 2, 'None');
        INSERT INTO folder VALUES (1, 0);
        INSERT INTO folder VALUES (2, 1);)",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = c.sql.empty() ? HostDb::fromFixture("edge") : HostDb::fromSql(c.sql);
        std::set<int32_t> ids = {0, -1, 2, 777, 99999, 2147483647, -2147483647 - 1};
        for (const char* sql : {"SELECT eid FROM element_info", "SELECT eid, fid FROM folder"})
            sqliteplus::forEachRow(host->db(), sql, [&](const sqliteplus::SqliteCursor& row) {
                for (int i = 0; i < row.getColumnCount(); ++i) ids.insert(row.getInt(i));
            });
        host->takeSent();
        const model::ElementPaths paths(host->db());
        EXPECT_LE(host->takeSent().size(), 2u);
        for (int32_t eid : ids) {
            SCOPED_TRACE(eid);
            std::string walked = "previous content";
            std::string found = walked;
            const bool reached = model::getElementPath(host->db(), eid, walked);
            host->takeSent();
            EXPECT_EQ(paths.get(eid, found), reached);
            EXPECT_EQ(found, walked);
            EXPECT_EQ(host->takeSent().empty(),
                      (c.readOnce && !c.askedAlone.count(eid)) || eid == 0);  // the root: no walk
        }
    }
}

// Two folders that hold each other, and a folder that holds itself: the walk
// stops with false when an element comes back, keeping the names gathered.
TEST(FolderCycle, PathWalkStops) {
    auto host = HostDb::fromSql(kFoldersHoldingEachOther);
    struct Case {
        int32_t eid;
        const char* path;
    };
    const Case cases[] = {{3, "B/A/Leaf"}, {1, "B/A"}, {2, "A/B"}, {4, "Self"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eid);
        host->takeSent();
        std::string out;
        EXPECT_FALSE(model::getElementPath(host->db(), c.eid, out));
        EXPECT_EQ(out, c.path);
        EXPECT_LE(host->takeSent().size(), 8u);
    }
}

// Every question set by id; one whose walk does not reach the root is listed
// with an empty path.
TEST(QuestionSets, ListedByIdWithTheirPaths) {
    auto host = HostDb::fromSql(R"(
        CREATE TABLE element_info (eid INTEGER PRIMARY KEY, type INTEGER, name TEXT);
        CREATE TABLE folder (eid INTEGER, fid INTEGER);
        INSERT INTO element_info VALUES (5, 2, 'Set B');
        INSERT INTO element_info VALUES (1, 0, 'Folder');
        INSERT INTO element_info VALUES (3, 2, 'Set A');
        INSERT INTO element_info VALUES (4, 2, 'Lost');
        INSERT INTO folder VALUES (5, 1);
        INSERT INTO folder VALUES (1, 0);
        INSERT INTO folder VALUES (3, 0);
        INSERT INTO folder VALUES (4, 777);
    )");
    const std::vector<model::QuestionSetEntry> sets = model::listQuestionSets(host->db());
    std::vector<std::pair<int32_t, std::string>> got;
    for (const auto& set : sets) got.emplace_back(set.eid, set.path);
    EXPECT_EQ(got, (std::vector<std::pair<int32_t, std::string>>{
                       {3, "Set A"}, {4, ""}, {5, "Folder/Set B"}}));
}

}  // namespace
