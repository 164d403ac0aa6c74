// Internal to db/: the bridge from a host file in the SQLite 2 format to the
// SQLite 3 engine.
#pragma once

#include <vector>

#include "db/sqliteplus.h"

struct sqlite3;

namespace sqliteplus::sqlite2 {
class FileImage;
}

namespace sqliteplus::detail {

// Sets up a new connection of an in-memory copy (the import's, and
// SqliteConnection::openCopyOf's): nothing the host's schema holds may call
// functions with side effects, and a double-quoted name that names nothing
// is an error, never a string (an index of a damaged schema "on" a column
// its table lacks would otherwise be an index on a constant).
void configureCopy(sqlite3* db);

// Returns a new in-memory SQLite 3 database holding the tables of the
// SQLite 2 file whose bytes are given (the connection reads them as last
// committed, its hot journal rolled back), imported as `plan` asks; fills
// `hostIndexes` with the indexes the file declares and `lists` with the
// plan's lists.  Throws ConnectionException with a message that names the
// problem.
sqlite3* importSqlite2Image(sqlite2::FileImage image, const ImportPlan& plan,
                            std::vector<HostIndex>& hostIndexes, NamedLists& lists);

// The same, for callers that need no description.
sqlite3* importSqlite2Image(sqlite2::FileImage image, const ImportPlan& plan);

}  // namespace sqliteplus::detail
