// Internal to db/: a compiled statement of the engine's own interface, for
// the code that works on a copy or a file below sqliteplus (the import, the
// description of a file's indexes, the tied sets' order).  The handle
// finalizes the statement when it goes.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

namespace sqliteplus {

struct StatementFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// `sql` (its first statement) compiled on `db`; null when it does not
// compile or there is no `db`.
inline StatementHandle prepareStatement(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    if (!db || sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    return StatementHandle(raw);
}

}  // namespace sqliteplus
