// Study logs: the lookup of one user's log of a question set in a study mode,
// the log record with its lazily loaded counters, and the number of distinct
// questions the log's current pass has gone through.
#include "db/query.h"
#include "model/model.h"

namespace model {

using sqliteplus::getSqlIntList;
using sqliteplus::tryGetSqlInt;

int32_t findLog(const StatementPtr& db, int32_t uid, int32_t eid, int32_t mid) {
    return tryGetSqlInt(db, "SELECT lid FROM log_id WHERE uid=%d AND eid=%d AND mid=%d", uid, eid,
                        mid);
}

ElementLog::ElementLog(int32_t id, StatementPtr db) : handle(std::move(db)), lid(id) {}

int32_t ElementLog::loopedQuestionCount() {
    std::vector<int32_t> qids;
    if (!getSqlIntList(handle, qids, "SELECT DISTINCT qid FROM looped_questions WHERE lid=%d", lid))
        return 0;
    return static_cast<int32_t>(qids.size());
}

ElementLog openElementLog(const StatementPtr& db, int32_t lid) { return ElementLog(lid, db); }

}  // namespace model
