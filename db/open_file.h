// Internal to db/: a host file opened into a new engine handle, and what the
// connection remembers of an SQLite 2 file to follow it (refresh.cpp).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/import.h"
#include "db/sqlite2/file_state.h"
#include "db/sqliteplus.h"

struct sqlite3;

namespace sqliteplus::detail {

// The SQLite 2 file an in-memory copy was made of, and how the file and its
// journal looked when it was read.
struct FollowedFile {
    std::string path;
    sqlite2::FilePairState files;
};

// A new handle on the host file, ready for the program's statements; closed
// by the destructor unless taken.
struct OpenedFile {
    OpenedFile() = default;
    OpenedFile(OpenedFile&& o) noexcept
        : db(o.db),
          followed(std::move(o.followed)),
          hostIndexes(std::move(o.hostIndexes)),
          lists(std::move(o.lists)) {
        o.db = nullptr;
    }
    OpenedFile& operator=(OpenedFile&&) = delete;
    ~OpenedFile();

    sqlite3* db = nullptr;
    std::unique_ptr<FollowedFile> followed;  // null for a file the engine reads live
    std::vector<HostIndex> hostIndexes;      // the indexes the file itself declares
    NamedLists lists;                        // the import plan's lists (SQLite 2 only)
};

// Opens the file at `path` as SqliteConnection::open describes, an SQLite 2
// file imported as `plan` asks, its copy filled by `method`
// (db/import.h).  Throws ConnectionException.
OpenedFile openFile(const std::string& path, const ImportPlan& plan,
                    CopyMethod method = defaultCopyMethod());

}  // namespace sqliteplus::detail
