// Study logs on the edge-case host database: user 10 studied set 103 in mode
// 3 (log 1: counters and a question looped twice), in mode 7 (log 2: no
// counters row) and in mode -1 (log 3).
#include <gtest/gtest.h>

#include "host_db.h"
#include "model/model.h"

namespace {

class Logs : public EdgeHostTest {};

TEST_F(Logs, Lookup) {
    struct Case {
        int32_t uid, eid, mid, lid;
    };
    // The -1 in the third row is a stored mode and finds log 3, whereas -1 as the expected lid
    // means no log. The last three rows each change one part of the key of log 1 (mode, user,
    // element) and so find nothing.
    const Case cases[] = {
        {10, 103, 3, 1},  {10, 103, 7, 2},  {10, 103, -1, 3}, {10, 108, 5, 4},
        {10, 103, 0, -1}, {11, 103, 3, -1}, {10, 104, 3, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(model::findLog(db(), c.uid, c.eid, c.mid), c.lid)
            << c.uid << " " << c.eid << " " << c.mid;
    }
    const std::vector<std::string> sent = host_->takeSent();
    // Seven lookups must send seven statements, so a miss costs one query just like a hit. ASSERT
    // ends the test on a wrong count, before front() could touch an empty vector.
    ASSERT_EQ(sent.size(), std::size(cases));
    EXPECT_EQ(sent.front(), "SELECT lid FROM log_id WHERE uid=10 AND eid=103 AND mid=3");
}

TEST_F(Logs, Counters) {
    struct Case {
        int32_t lid;
        int32_t nAccomplish, TotalStrokes, TotalReplySec, nRun, FirstReplyDate, looped;
    };
    const Case cases[] = {
        {1, 2, 10, 20, 3, 1141657200, 2},  // qid 1000 is recorded twice and counts once
        {2, 0, 0, 0, 0, 0, 0},             // a log without counters or looped rows
        {-1, 0, 0, 0, 0, 0, 0},            // no log at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lid);
        // Drops what the previous case's reads sent, so the emptiness check below covers
        // openElementLog alone.
        host_->takeSent();
        model::ElementLog log = model::openElementLog(db(), c.lid);
        // The lid is kept as given, even -1; a missing log shows up only as zeros in the reads
        // that follow.
        EXPECT_EQ(log.lid, c.lid);
        EXPECT_TRUE(host_->takeSent().empty()) << "opening a log runs nothing";
        EXPECT_EQ(log.nAccomplish.get(db(), log.lid), c.nAccomplish);
        EXPECT_EQ(log.TotalStrokes.get(db(), log.lid), c.TotalStrokes);
        EXPECT_EQ(log.TotalReplySec.get(db(), log.lid), c.TotalReplySec);
        EXPECT_EQ(log.nRun.get(db(), log.lid), c.nRun);
        EXPECT_EQ(log.FirstReplyDate.get(db(), log.lid), c.FirstReplyDate);
        EXPECT_EQ(log.loopedQuestionCount(), c.looped);
    }
}

TEST_F(Logs, CounterReadTwiceSendsOneStatement) {
    model::ElementLog log = model::openElementLog(db(), 1);
    EXPECT_EQ(log.nAccomplish.get(db(), log.lid), 2);
    // Answered from the value the first get left in the field: the record below holds a single
    // SELECT for both calls.
    EXPECT_EQ(log.nAccomplish.get(db(), log.lid), 2);
    EXPECT_EQ(host_->takeSent(),
              std::vector<std::string>{"SELECT nAccomplish FROM element_log WHERE lid=1"});

    model::ElementLog none = model::openElementLog(db(), -1);
    // The fallback 0 is remembered as well, so a missing row is asked for once, not at every get.
    // The earlier takeSent emptied the record, so the count of 1 belongs to this log alone.
    EXPECT_EQ(none.nAccomplish.get(db(), none.lid), 0);
    EXPECT_EQ(none.nAccomplish.get(db(), none.lid), 0);
    EXPECT_EQ(host_->takeSent().size(), 1u);
}

TEST_F(Logs, LoopedCountAsksEachTime) {
    model::ElementLog log = model::openElementLog(db(), 1);
    EXPECT_EQ(log.loopedQuestionCount(), 2);
    // Unlike the counters, this count is not kept: each call sends its SELECT again, and DISTINCT
    // makes a question recorded twice count once.
    EXPECT_EQ(log.loopedQuestionCount(), 2);
    EXPECT_EQ(host_->takeSent(),
              (std::vector<std::string>{"SELECT DISTINCT qid FROM looped_questions WHERE lid=1",
                                        "SELECT DISTINCT qid FROM looped_questions WHERE lid=1"}));
}

// A database without the host's tables: every operation answers its fallback
// and nothing escapes.
TEST(ForeignDatabase, EveryOperationFallsBack) {
    // db below is a reference into this object, so host must live until the last check.
    auto host = HostDb::fromFixture("foreign");
    const auto& db = host->db();
    // A marker value: the failed path lookup must return false and also leave the caller's string
    // alone.
    std::string out = "kept";
    EXPECT_FALSE(model::getElementPath(db, 101, out));
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(model::getElementType(db, 101), -1);
    EXPECT_EQ(model::findElementInFolder(db, 0, "SmartLearning"), -1);
    EXPECT_EQ(model::resolveElementPath(db, 0, "SmartLearning/1"), -1);
    EXPECT_EQ(model::findLog(db, 1, 101, 0), -1);
    // Lid 1 is made up here, as opening does not look it up; the fallbacks come from the reads, 0
    // for numbers and an empty string for text.
    model::ElementLog log = model::openElementLog(db, 1);
    EXPECT_EQ(log.loopedQuestionCount(), 0);
    EXPECT_EQ(log.nAccomplish.get(db, log.lid), 0);
    model::Section section = model::openSection(db, 101);
    EXPECT_EQ(section.info.author.get(db, section.sid), "");
    EXPECT_TRUE(model::listUserIds(db).empty());
    EXPECT_EQ(model::getUserName(db, 1), "");
}

}  // namespace
