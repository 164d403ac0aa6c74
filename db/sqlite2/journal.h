// Internal to db/: rolling an SQLite 2 rollback journal back in memory.
//
// While the host writes, SQLite 2 keeps the original content of every page
// it changes in "<database>-journal" and may already have written changed
// pages into the database file.  A journal that exists and has a valid
// header is "hot": the committed state is the file with the journal's pages
// laid back over it.  The host's engine would write them into the file; we
// may not, so the same replay runs on the bytes read into memory.
//
// Journal layout (integers big-endian, except format 1: the writer's byte
// order, taken here from the database's page 1):
//
//   format 3: magic d9 d5 05 f9 20 a1 63 d6, record count (0xffffffff:
//             as many as the file holds), checksum initialiser, original
//             size in pages; records of page number, 1024 bytes, checksum
//             (initialiser + page number, mod 2^32)
//   format 2: magic ... d5, original size; records of page number, 1024 bytes
//   format 1: magic ... d4, as format 2
//
// Replay: the image is first cut (or grown) to the original size, then the
// records are laid over it in order.  The replay stops at the record count,
// a short record, page number 0 or (format 3) a wrong checksum; a record for
// a page above the original size is skipped.  A journal shorter than its
// header, or with another magic, is not hot and changes nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "db/sqlite2/image.h"

namespace sqliteplus::sqlite2 {

struct JournalReplay {
    bool hot = false;            // the journal had a valid header and was applied
    int format = 0;              // 1, 2 or 3 when hot
    uint32_t originalPages = 0;  // the database's size before the transaction
    uint32_t restored = 0;       // pages laid back over the image
};

// Applies `journal` to `image` (the database file's bytes).  A journal
// whose original size cannot be real (more pages than the file and the
// journal's records together hold) throws ConnectionException "database
// disk image is malformed: ...".
JournalReplay rollBackJournal(FileImage& image, std::string_view journal);

}  // namespace sqliteplus::sqlite2
