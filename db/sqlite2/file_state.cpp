// Looking at a file without reading it (see file_state.h).
#include "db/sqlite2/file_state.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "db/sqliteplus.h"

namespace sqliteplus::sqlite2 {
namespace {

// Takes stat snapshots of a database file and its journal and compares them, so a caller can
// detect a change without reading either. lookAtPair calls look once for each name, and look fills
// a FileState or fails through one of the two throwing functions.
bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

void throwFileError(const std::string& what, const std::string& path, int err) {
    throw ConnectionException(what + " " + path + ": " + std::strerror(err));
}

void throwNotRegular(const std::string& what, const std::string& path, mode_t mode) {
    throw ConnectionException(what + " " + path + ": " +
                              (S_ISDIR(mode) ? "it is a directory" : "it is not a regular file"));
}

bool FileState::operator==(const FileState& o) const {
    // Two missing files are equal; the other fields count only when both exist.
    return exists == o.exists &&
           (!exists || (device == o.device && inode == o.inode && size == o.size &&
                        sameTime(modified, o.modified) && sameTime(changed, o.changed)));
}

FileState look(const std::string& path, const char* what) {
    FileState state;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // A missing file is a valid state, so a journal that appears or goes compares as a
        // difference.
        if (errno == ENOENT) return state;
        throwFileError(what, path, errno);
    }
    // stat follows symbolic links, so a link to a regular file passes.
    if (!S_ISREG(st.st_mode)) throwNotRegular(what, path, st.st_mode);
    state.exists = true;
    state.device = st.st_dev;
    state.inode = st.st_ino;
    state.size = st.st_size;
    state.modified = st.st_mtim;
    state.changed = st.st_ctim;
    return state;
}

FilePairState lookAtPair(const std::string& path) {
    // Braces evaluate left to right: the database file's error is thrown before the journal is
    // looked at.
    return {look(path, "Can't open"), look(path + "-journal", "Can't read")};
}

}  // namespace sqliteplus::sqlite2
