// Internal to db/: a host file opened into a new engine handle, and what the
// connection remembers of an SQLite 2 file to follow it (refresh.cpp).
#pragma once

#include <memory>
#include <string>

#include "db/sqlite2/file_state.h"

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
    OpenedFile(OpenedFile&& o) noexcept : db(o.db), followed(std::move(o.followed)) { o.db = nullptr; }
    OpenedFile& operator=(OpenedFile&&) = delete;
    ~OpenedFile();

    sqlite3* db = nullptr;
    std::unique_ptr<FollowedFile> followed;  // null for a file the engine reads live
};

// Opens the file at `path` as SqliteConnection::open describes.  Throws
// ConnectionException.
OpenedFile openFile(const std::string& path);

}  // namespace sqliteplus::detail
