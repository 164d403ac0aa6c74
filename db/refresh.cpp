// SqliteConnection::refresh: the in-memory copy of an SQLite 2 host file
// follows the file.
//
// The copy remembers how the file and its journal looked when they were read
// (file_state.h).  Looking again costs two stat calls and reads nothing.  When
// anything differs (the host wrote, a journal appeared or went, the file was
// replaced or removed), the file is opened again exactly as at open: its
// committed state, a hot journal rolled back in memory, retried while the
// host writes.  Only a complete new copy replaces the old one; a failed read
// throws and leaves the connection on the copy it had, so the caller can
// report the failure and try again later.
#include <sqlite3.h>

#include "db/open_file.h"
#include "db/sqliteplus.h"

namespace sqliteplus {
namespace {

bool differs(const detail::FollowedFile& followed) {
    try {
        return sqlite2::lookAtPair(followed.path) != followed.files;
    } catch (const SqliteException&) {
        return true;  // the new read reports why the name cannot be looked at
    }
}

}  // namespace

bool SqliteConnection::refresh() {
    if (!db_ || !followed_ || !differs(*followed_)) return false;
    detail::OpenedFile fresh = detail::openFile(followed_->path, plan_);
    close();
    adopt(std::move(fresh));
    return true;
}

}  // namespace sqliteplus
