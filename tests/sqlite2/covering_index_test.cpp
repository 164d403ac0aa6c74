// The imported copy answers the report's heaviest statements from its
// indexes alone: on a file with the host's indexes (widened on import) and
// on one without any (the program's own), the plan of every statement reads
// daily_question_log, daily_log and section only through covering indexes,
// and never searches daily_question_log by (did, qid) pairs, a plan that
// made the one-set and smart-list reports many times slower.
#include <gtest/gtest.h>

#include <string>

#include "model/schema.h"
#include "rows.h"

namespace {

using testsupport::Rows;

// Statement shapes of the analysis, with constants in place of the request.
const char* const kStatements[] = {
    "SELECT qid FROM daily_log AS dl, daily_question_log AS dql WHERE dl.did=dql.did  AND "
    "EndTime<1300000000  AND lid IN (SELECT lid FROM log_id WHERE uid=1 AND mid=0)  AND qid IN "
    "(SELECT qid FROM section WHERE sid=101) GROUP BY qid HAVING (sum(nc1)+sum(ni1)>0 AND "
    "sum(nc1)/(sum(nc1)+sum(ni1)) <= 0.900000)  OR sum(nc1)+sum(ni1)==0",
    "SELECT qid FROM daily_log AS dl, daily_question_log AS dql WHERE dl.did=dql.did  AND "
    "EndTime<1300000000  AND lid IN (SELECT lid FROM log_id WHERE uid=1 AND mid=0)  GROUP BY qid",
    "SELECT sum(ReplySec) FROM daily_question_log WHERE did IN  (SELECT did FROM daily_log WHERE "
    "1200000000 <= StartTime AND EndTime <= 1300000000   AND lid IN (SELECT lid FROM log_id "
    "WHERE uid=1))  AND qid IN (SELECT qid FROM section WHERE sid=101) AND ReplySec>0",
    "SELECT sid, count(qid) FROM section as s WHERE qid IN (SELECT qid FROM daily_question_log "
    "WHERE did IN  (SELECT did FROM daily_log WHERE 1200000000 <= StartTime AND EndTime <= "
    "1300000000   AND lid IN (SELECT lid FROM log_id WHERE uid=1))  GROUP BY qid) GROUP BY sid "
    "ORDER BY count(qid) DESC",
    "SELECT count(*) FROM section WHERE qid NOT IN (1001,1002,1003) AND sid=101",
};

class CoveringIndexTest : public testing::TestWithParam<const char*> {};

TEST_P(CoveringIndexTest, ReportStatementsReadOnlyCoveringIndexes) {
    sqliteplus::SqliteConnection db(schema::importPlan());
    db.open(testsupport::dataPath(GetParam()));
    for (const char* sql : kStatements) {
        Rows plan = testsupport::queryRows(db, std::string("EXPLAIN QUERY PLAN ") + sql);
        ASSERT_FALSE(plan.empty()) << sql;
        for (const auto& row : plan) {
            const std::string step = row.back().value_or("");
            const bool readsTable = step.find(" daily_question_log") != std::string::npos ||
                                    step.find(" dql") != std::string::npos ||
                                    step.find(" daily_log") != std::string::npos ||
                                    step.find(" dl ") != std::string::npos ||
                                    step.find(" section") != std::string::npos ||
                                    step.rfind("SEARCH s ", 0) == 0;
            if (!readsTable) continue;
            EXPECT_NE(step.find("COVERING INDEX"), std::string::npos) << step << "\n  in " << sql;
            const bool questionLog = step.find(" daily_question_log") != std::string::npos ||
                                     step.find(" dql ") != std::string::npos;
            if (questionLog) {
                EXPECT_EQ(step.find("qid=?"), std::string::npos) << step << "\n  in " << sql;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CoveringIndexTest, testing::Values("basic.db", "loose.db"));

}  // namespace
