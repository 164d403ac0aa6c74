// The concrete column kinds: lazily loaded values of one element_info or
// element_log row.
//
// load creates the cache holding the default value first, so that after any
// attempt, successful or not, get has a value to give.  The integer kinds set
// the cache only when the statement yields a value and leave it untouched on
// any failure; the text kind sets it only when a row was found.  store loads
// first (its result does not matter) and then writes the cached value back;
// nothing in this program calls it, and the host database is opened
// read-only, so on a real host file it always answers false.
#include "db/query.h"
#include "model/model.h"

namespace model {

using sqliteplus::escapeSqlString;
using sqliteplus::executeSqlf;
using sqliteplus::getSqlInt;
using sqliteplus::getSqlString;

namespace {

bool loadInt(std::unique_ptr<int32_t>& cache, const StatementPtr& db, const char* format,
             const char* column, int32_t key) {
    if (!cache) cache = std::make_unique<int32_t>(0);
    try {
        *cache = getSqlInt(db, format, column, key);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

bool ElementInfoTextColumn::load(const StatementPtr& db, int32_t eid) {
    if (!cache_) cache_ = std::make_unique<std::string>();
    return getSqlString(db, *cache_, "SELECT %s FROM element_info WHERE eid=%d", column_, eid);
}

bool ElementInfoTextColumn::store(const StatementPtr& db, int32_t eid) {
    ensureLoaded(db, eid);
    return executeSqlf(db, "UPDATE element_info SET %s='%s' WHERE eid=%d", column_,
                       escapeSqlString(*cache_), eid);
}

bool ElementInfoIntColumn::load(const StatementPtr& db, int32_t eid) {
    return loadInt(cache_, db, "SELECT %s FROM element_info WHERE eid=%d", column_, eid);
}

bool ElementInfoIntColumn::store(const StatementPtr& db, int32_t eid) {
    ensureLoaded(db, eid);
    return executeSqlf(db, "UPDATE element_info SET %s=%d WHERE eid=%d", column_, *cache_, eid);
}

bool ElementLogIntColumn::load(const StatementPtr& db, int32_t lid) {
    return loadInt(cache_, db, "SELECT %s FROM element_log WHERE lid=%d", column_, lid);
}

bool ElementLogIntColumn::store(const StatementPtr& db, int32_t lid) {
    ensureLoaded(db, lid);
    return executeSqlf(db, "UPDATE element_log SET %s=%d WHERE lid=%d", column_, *cache_, lid);
}

}  // namespace model
