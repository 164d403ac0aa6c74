// Internal to db/: a consistent, committed image of a live SQLite 2 file.
//
// The host program may write its database while we read it.  So the file
// and its rollback journal ("<file>-journal") are read as a pair and
// checked: each name's identity (device, inode), size, modification and
// change times are taken before and after reading both.  If anything
// differs, the pair was caught in a write and is read again.
//
// Timestamps have the granularity of the kernel's clock tick, so a write in
// the same tick as the first look could leave them unchanged.  A file whose
// change time falls inside the read (from the coarse clock before the first
// look to the clock after the last) is therefore read again too; after a
// short pause its change time lies in the past.  The change time cannot be
// set by programs, so copying old times onto the file does not hide a write.
//
// A pair that stays still is then committed: a hot journal is rolled back
// over the file's bytes in memory (journal.h).  After kSnapshotTries reads
// that all changed under us the read fails with ConnectionException "the
// host program is writing its database; try again".
//
// Neither file is written, locked or created.  Files are opened without
// blocking and must be regular files (a FIFO put in the database's place
// never hangs the reader).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "db/sqlite2/file_state.h"
#include "db/sqlite2/image.h"
#include "db/sqlite2/journal.h"

namespace sqliteplus::sqlite2 {

inline constexpr int kSnapshotTries = 5;
inline constexpr std::chrono::milliseconds kSnapshotPause{40};
inline constexpr const char* kHostIsWritingMessage =
    "the host program is writing its database; try again";

struct Snapshot {
    FileImage image;        // the committed bytes of the database
    JournalReplay journal;  // what the journal did to them
    int reads = 0;          // how many reads it took
    FilePairState files;    // the file and its journal as they were read
};

// Reads the committed state of the SQLite 2 database at `path`.  Throws
// ConnectionException when the file or a journal beside it cannot be read
// (with the reason), or kHostIsWritingMessage.
// `afterRead`, when given, runs after each read of the pair, before the
// second look (tests change the files there).
Snapshot readCommittedSnapshot(const std::string& path,
                               const std::function<void()>& afterRead = {});

}  // namespace sqliteplus::sqlite2
