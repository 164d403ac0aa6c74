// Import of SQLite 2 host files into the SQLite 3 engine.
#include "db/import.h"
#include "db/sqliteplus.h"

namespace sqliteplus::detail {

sqlite3* importSqlite2(const std::string& path) {
    throw ConnectionException(path + " is an SQLite 2 database, which this build cannot read yet");
}

}  // namespace sqliteplus::detail
