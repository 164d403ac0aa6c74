// Internal to db/: the bridge from a host file in the SQLite 2 format to the
// SQLite 3 engine.
#pragma once

#include <string>

struct sqlite3;

namespace sqliteplus::detail {

// Reads the SQLite 2 database file at `path` and returns a new in-memory
// SQLite 3 database holding its tables.  Throws ConnectionException with a
// message that names the problem.  The file is never written.
sqlite3* importSqlite2(const std::string& path);

}  // namespace sqliteplus::detail
