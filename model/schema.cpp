// The import plan of the host's database: the tables every analysis reads,
// and the indexes its statements want.  Each index is the table, the
// searched column first, then the columns that make it covering for the
// statements that search it.  In daily_question_log the searched column did
// is followed by the summed columns before qid: with qid second, a statement
// that also restricts qid to a list would search every (did, qid) pair.
//
// The one list is each session's answered questions (did -> qid): the
// questions answered in a period are then the lists of its sessions, a few
// thousand rows where the answers themselves are tens of thousands.
#include "model/schema.h"

namespace schema {

const sqliteplus::ImportPlan& importPlan() {
    static const sqliteplus::ImportPlan kPlan = {
        {kTables.begin(), kTables.end()},
        {
            {"folder", {"eid"}},
            {"folder", {"fid"}},
            {"log_id", {"uid"}},
            {"element_log", {"lid"}},
            {"looped_questions", {"lid"}},
            {"section", {"sid", "qid"}},
            {"section", {"qid", "sid"}},
            {"daily_log", {"lid", "EndTime", "StartTime"}},
            {"daily_question_log", {"did", "nc1", "ni1", "ReplySec", "qid"}},
            {"memory_rate", {"uid"}},
        },
        {
            {kAnswersBySession, "daily_question_log", "did", "qid"},
        },
    };
    return kPlan;
}

}  // namespace schema
