// Internal to db/: what one look at a file's name tells without reading it.
//
// A file's identity (device, inode), size, modification and change times, as
// stat reports them, with the nanoseconds the kernel keeps.  Two equal looks
// mean the name shows the same file, unwritten in between: a write moves the
// modification time (unless a program sets it back) and always the change
// time, which no program can set; a rename over the name shows another inode.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <string>

namespace sqliteplus::sqlite2 {

struct FileState {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileState& o) const;
};

// The state of the regular file at `path`; `exists` false when there is none.
// Throws ConnectionException "<what> <path>: <reason>" when the name cannot
// be looked at or is not a regular file.
FileState look(const std::string& path, const char* what);

// The state of a database file and of its journal beside it.
struct FilePairState {
    FileState file;
    FileState journal;

    bool operator==(const FilePairState&) const = default;
};

// ConnectionException "<what> <path>: <reason>" for the error `err`, or for a
// name that shows no regular file (`mode`).
[[noreturn]] void throwFileError(const std::string& what, const std::string& path, int err);
[[noreturn]] void throwNotRegular(const std::string& what, const std::string& path, mode_t mode);

// Both looks: the file at `path` and "<path>-journal".  Throws as look does.
FilePairState lookAtPair(const std::string& path);

}  // namespace sqliteplus::sqlite2
