// Internal to db/: the bridge from a host file in the SQLite 2 format to the
// SQLite 3 engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace sqliteplus::sqlite2 {
class FileImage;
}

namespace sqliteplus::detail {

// Reads the SQLite 2 database file at `path` and returns a new in-memory
// SQLite 3 database holding its tables.  Throws ConnectionException with a
// message that names the problem.  The file is never written.
sqlite3* importSqlite2(const std::string& path);

// The same for the bytes of a whole SQLite 2 file.
sqlite3* importSqlite2Image(std::vector<uint8_t> image);
sqlite3* importSqlite2Image(sqlite2::FileImage image);

}  // namespace sqliteplus::detail
