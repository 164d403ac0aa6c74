// Writing an SQLite 2 database the way the host's engine does, for tests
// that read while the host writes.
//
// A transaction from the committed bytes `from` to the new bytes `to`:
//   1. "<file>-journal" gets the journal header and, for every page of
//      `from` that the transaction changes or drops, the page's original
//      content (format 3: page number, 1024 bytes, checksum), as our SQLite
//      2 writer makes it (db/sqlite2/writer.h);
//   2. the changed pages are written into the file, one by one, then the
//      file is cut or grown to the new size;
//   3. deleting the journal commits.
// Between any two steps the file and its journal together hold `from`; the
// file alone is torn until step 3.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "db/byte_order.h"
#include "db/sqlite2/writer.h"

namespace testsupport {

inline constexpr size_t kHostPageSize = 1024;

inline std::string hostPage(const std::string& image, uint32_t number) {
    return image.substr(size_t{number - 1} * kHostPageSize, kHostPageSize);
}

// Pages of `from` that the move to `to` changes or drops, in order.
inline std::vector<uint32_t> changedPages(const std::string& from, const std::string& to) {
    std::vector<uint32_t> pages;
    const uint32_t count = static_cast<uint32_t>(from.size() / kHostPageSize);
    for (uint32_t p = 1; p <= count; ++p)
        if (size_t{p} * kHostPageSize > to.size() || hostPage(from, p) != hostPage(to, p))
            pages.push_back(p);
    return pages;
}

struct JournalRecord {
    uint32_t page;
    std::string bytes;  // kHostPageSize bytes
};

// The journal bytes, format 1 (little-endian integers), 2 or 3.
// `recordCount` is format 3's count field (-1: the number of records).
inline std::string journalBytes(int format, uint32_t originalPages, uint32_t checksumInit,
                                const std::vector<JournalRecord>& records,
                                int64_t recordCount = -1) {
    static const char kMagic[7] = {'\xd9', '\xd5', '\x05', '\xf9', '\x20', '\xa1', '\x63'};
    std::string out(kMagic, sizeof kMagic);
    out += static_cast<char>(format == 3 ? 0xd6 : format == 2 ? 0xd5 : 0xd4);
    auto put = [&](uint32_t v) {
        format == 1 ? sqliteplus::appendLittleEndian(out, v, 4)
                    : sqliteplus::appendBigEndian(out, v, 4);
    };
    if (format == 3) {
        put(recordCount < 0 ? static_cast<uint32_t>(records.size())
                            : static_cast<uint32_t>(recordCount));
        put(checksumInit);
    }
    put(originalPages);
    for (const JournalRecord& r : records) {
        put(r.page);
        out += r.bytes;
        if (format == 3) put(checksumInit + r.page);
    }
    return out;
}

// The records that keep `from` while moving to `to`.
inline std::vector<JournalRecord> rollbackRecords(const std::string& from, const std::string& to) {
    std::vector<JournalRecord> records;
    for (uint32_t p : changedPages(from, to)) records.push_back({p, hostPage(from, p)});
    return records;
}

inline bool writeAt(int fd, const std::string& bytes, off_t offset) {
    return ::pwrite(fd, bytes.data(), bytes.size(), offset) == static_cast<ssize_t>(bytes.size());
}

inline bool writeWhole(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = writeAt(fd, bytes, 0);
    return ::close(fd) == 0 && ok;
}

// One transaction on the file at `path`, which holds `from`, to `to`.
// Sleeps `pause` after every `pagesPerPause` pages written to the file.
inline bool writeTransaction(const std::string& path, const std::string& from,
                             const std::string& to, int pagesPerPause,
                             std::chrono::microseconds pause) {
    const std::string journal = path + "-journal";
    if (!writeWhole(journal, sqliteplus::sqlite2::rollbackJournal(from, to))) return false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int written = 0;
    bool ok = true;
    const uint32_t pages = static_cast<uint32_t>(to.size() / kHostPageSize);
    for (uint32_t p = 1; p <= pages && ok; ++p) {
        if (size_t{p} * kHostPageSize <= from.size() && hostPage(from, p) == hostPage(to, p))
            continue;
        ok = writeAt(fd, hostPage(to, p), off_t{p - 1} * static_cast<off_t>(kHostPageSize));
        if (++written % pagesPerPause == 0) std::this_thread::sleep_for(pause);
    }
    ok = ok && ::ftruncate(fd, static_cast<off_t>(to.size())) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok && ::unlink(journal.c_str()) == 0;
}

}  // namespace testsupport
