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

// How the import fills the copy.  Written: its pages are written here
// (db/sqlite3_copy.h) and handed to the engine whole, the way every open
// goes.  Reference: through the engine's public interface, the rows by one
// INSERT a table in row id order and the indexes made after them, as the
// engine would build the copy itself; slower, it is what the written copy
// is checked against (tests, fuzz/copy_fuzzer.cpp, bench/open_bench.cpp).
// Both give the same tables, rows, indexes, schema and lists.
enum class CopyMethod { Written, Reference };

// The method of every open in this process: Reference when the environment
// variable ORV_REFERENCE_IMPORT is "1" when it is first asked, else Written.
CopyMethod defaultCopyMethod();

// Returns the copy: a new in-memory SQLite 3 database holding the tables of
// the SQLite 2 file whose image is given (the connection reads it as last
// committed, its hot journal rolled back), imported as `plan` asks; fills
// `hostIndexes` with the indexes the file declares and `lists` with the
// plan's lists.  Throws ConnectionException with a message that names the
// problem.
sqlite3* importCopyOf(sqlite2::FileImage image, const ImportPlan& plan,
                      std::vector<HostIndex>& hostIndexes, NamedLists& lists,
                      CopyMethod method = defaultCopyMethod());

// The same, for callers that need no description.
sqlite3* importCopyOf(sqlite2::FileImage image, const ImportPlan& plan,
                      CopyMethod method = defaultCopyMethod());

}  // namespace sqliteplus::detail
