// Lazily loaded column values: loaded once, a default after a failed load,
// kept through later failures, carried by copies, never written back.
#include <gtest/gtest.h>

#include "host_db.h"
#include "model/model.h"

namespace {

// Checks when lazily loaded columns send their SELECT, what they return afterwards and what a copy
// takes along. get loads on first use and then answers from the cached value, while load asks the
// database again. The tests count statements with takeSent(), which hands over those sent since
// its last call and empties the list, so the place of each call decides what is counted.
class Columns : public EdgeHostTest {};

TEST_F(Columns, ElementRecordReadsEachColumnOnce) {
    model::ElementInfo info(103, db());
    EXPECT_TRUE(host_->takeSent().empty());
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(info.author.get(db(), info.eid), "author");
        EXPECT_EQ(info.writer.get(db(), info.eid), "writer");
        EXPECT_EQ(info.description.get(db(), info.eid), "");
        EXPECT_EQ(info.ctime.get(db(), info.eid), 1141657200);
        EXPECT_EQ(info.utime.get(db(), info.eid), 1141657200);
        // Five columns cost one SELECT each in the first round; the second is answered from the
        // cache and sends none.
        EXPECT_EQ(host_->takeSent().size(), round == 0 ? 5u : 0u) << "round " << round;
    }
}

// A failed load leaves the default value, and the attribute counts as loaded:
// get does not ask again.
TEST_F(Columns, FailedLoadReadsTheDefaultOnce) {
    struct Case {
        const char* what;
        int32_t eid;
        const char* column;
        std::size_t firstStatements;  // a statement that does not compile never starts
    };
    const Case cases[] = {
        {"no such row", 99999, schema::element_info::kCtime, 1},
        {"root folder", 0, schema::element_info::kUtime, 1},
        {"no such column", 103, "no_such_column", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model::ElementInfoIntColumn number(c.column);
        model::ElementInfoTextColumn text(c.column);
        EXPECT_FALSE(number.isLoaded());
        EXPECT_EQ(number.get(db(), c.eid), 0);
        EXPECT_EQ(text.get(db(), c.eid), "");
        EXPECT_TRUE(number.isLoaded());
        EXPECT_TRUE(text.isLoaded());
        // The number and the text column each try once: 2 * 1 statements for a missing row, 2 * 0
        // for a column name that does not compile.
        EXPECT_EQ(host_->takeSent().size(), 2 * c.firstStatements);
        EXPECT_EQ(number.get(db(), c.eid), 0);
        EXPECT_EQ(text.get(db(), c.eid), "");
        // True means that a value is held, even if it is the default left by a failed load; it
        // does not mean that the row was found.
        EXPECT_TRUE(number.ensureLoaded(db(), c.eid));
        EXPECT_TRUE(text.ensureLoaded(db(), c.eid));
        EXPECT_TRUE(host_->takeSent().empty());
    }
}

TEST_F(Columns, LaterFailedLoadKeepsTheValue) {
    model::ElementLogIntColumn number(schema::element_log::kNAccomplish);
    EXPECT_TRUE(number.load(db(), 1));
    EXPECT_EQ(number.get(db(), 1), 2);
    EXPECT_FALSE(number.load(db(), 99999));
    // A column holds one value and does not compare ids: the 2 read from row 1 is returned for
    // 99999 too. Use a separate column object for each row.
    EXPECT_EQ(number.get(db(), 99999), 2);

    model::ElementInfoTextColumn text("name");
    EXPECT_TRUE(text.load(db(), 109));
    EXPECT_FALSE(text.load(db(), 99999));
    EXPECT_EQ(text.get(db(), 99999), "A/B");

    model::ElementInfoIntColumn first(schema::element_info::kCtime);
    EXPECT_FALSE(first.load(db(), 99999));  // the first failed load makes the default
    EXPECT_TRUE(first.isLoaded());
    // Row 103 does have a ctime, but the default already counts as loaded, so get returns 0
    // without asking; another load would be needed to fetch it.
    EXPECT_EQ(first.get(db(), 103), 0);
}

TEST_F(Columns, CopiesCarryTheirOwnCache) {
    model::ElementLog loaded = model::openElementLog(db(), 1);
    ASSERT_EQ(loaded.nAccomplish.get(db(), 1), 2);
    // Drops the statements sent so far, so that the checks below count just what the copy causes.
    host_->takeSent();

    model::ElementLog copy = loaded;
    EXPECT_EQ(copy.handle, loaded.handle);
    EXPECT_TRUE(copy.nAccomplish.isLoaded());
    EXPECT_FALSE(copy.nRun.isLoaded());
    EXPECT_EQ(copy.nAccomplish.get(db(), 1), 2);
    EXPECT_TRUE(host_->takeSent().empty());

    EXPECT_EQ(copy.nRun.get(db(), 1), 3);  // the copy loads on its own ...
    EXPECT_FALSE(loaded.nRun.isLoaded());  // ... and the source stays unloaded
    EXPECT_EQ(host_->takeSent().size(), 1u);

    // Starts from another id to show that assignment replaces the id and the loaded state as well.
    model::ElementLog other = model::openElementLog(db(), 99999);
    other = loaded;
    EXPECT_EQ(other.lid, 1);
    EXPECT_TRUE(other.nAccomplish.isLoaded());
    // Assigned from the source, whose nRun was never loaded; the value loaded by the first copy
    // did not reach it.
    EXPECT_FALSE(other.nRun.isLoaded());

    model::Section section = model::openSection(db(), 103);
    model::Section sectionCopy = section;
    EXPECT_EQ(sectionCopy.sid, 103);
    EXPECT_EQ(sectionCopy.info.eid, 103);
    EXPECT_EQ(sectionCopy.info.handle, db());
    EXPECT_FALSE(sectionCopy.info.ctime.isLoaded());
    // Covers everything since the last takeSent(): opening a log or a section, copying and
    // assigning send nothing.
    EXPECT_TRUE(host_->takeSent().empty());
}

// store loads first and then sends its UPDATE; the host database is opened
// read-only, so the write fails and the row stays as it was.
TEST_F(Columns, StoreSendsItsUpdateAndChangesNothing) {
    model::ElementInfoTextColumn name("name");
    EXPECT_FALSE(name.store(db(), 108));
    model::ElementInfoIntColumn ctime(schema::element_info::kCtime);
    EXPECT_FALSE(ctime.store(db(), 108));
    model::ElementLogIntColumn runs(schema::element_log::kNRun);
    EXPECT_FALSE(runs.store(db(), 1));
    // Each store sends a SELECT and then writes back the value just read. The apostrophe in the
    // name is doubled inside the SQL literal, while numbers go in without quotes.
    EXPECT_EQ(host_->takeSent(), (std::vector<std::string>{
                                     "SELECT name FROM element_info WHERE eid=108",
                                     "UPDATE element_info SET name='It''s mine' WHERE eid=108",
                                     "SELECT ctime FROM element_info WHERE eid=108",
                                     "UPDATE element_info SET ctime=1141657200 WHERE eid=108",
                                     "SELECT nRun FROM element_log WHERE lid=1",
                                     "UPDATE element_log SET nRun=3 WHERE lid=1",
                                 }));
    std::string path;
    // The path is read from the database by new statements, not from the column's cached name.
    ASSERT_TRUE(model::getElementPath(db(), 108, path));
    EXPECT_EQ(path, "問題集/It's mine");
}

}  // namespace
