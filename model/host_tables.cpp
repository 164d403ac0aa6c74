// Whether a database is the host program's at all: one of its tables is
// enough.  Another program's database would otherwise give a report of
// zeros that looks like a real one.
#include "db/query.h"
#include "model/model.h"

namespace model {

bool hasAnyHostTable(const StatementPtr& db) {
    for (const char* table : schema::kTables) {
        if (sqliteplus::tryGetSqlInt(db,
                                     "SELECT count(*) FROM sqlite_master WHERE type='table' AND "
                                     "name='%s' COLLATE NOCASE",
                                     table) != 0)
            return true;
    }
    return false;
}

}  // namespace model
