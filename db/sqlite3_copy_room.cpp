// The copy's room; see sqlite3_copy_room.h.
#include "db/sqlite3_copy_room.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "db/huge_pages.h"

namespace sqliteplus::detail {

void CopyRoom::Free::operator()(unsigned char* p) const { sqlite3_free(p); }

// An estimate of 1 MiB or more is raised to at least 33 MiB, so one of 17 MiB gets 33; a smaller
// one is raised only to `leastBytes`.
size_t CopyRoom::firstRoom(size_t expectedBytes, size_t leastBytes) {
    constexpr size_t kOwnMapping = size_t{33} << 20;
    if (expectedBytes >= (size_t{1} << 20)) expectedBytes = std::max(expectedBytes, kOwnMapping);
    return std::max(expectedBytes, leastBytes);
}

void CopyRoom::grow(size_t bytes) {
    constexpr size_t kHeader = 64;
    if (bytes >= kHugePageBytes) bytes = wholeHugePages(bytes + kHeader) - kHeader;
    auto* grown = static_cast<unsigned char*>(sqlite3_realloc64(block_.get(), bytes));
    // A failed reallocation leaves the old block valid and still owned by block_. After a success
    // the old pointer is no longer ours to free, so it is released first; reset alone would free
    // it again.
    if (!grown) throw std::bad_alloc();
    (void)block_.release();
    block_.reset(grown);
    capacity_ = bytes;
    adviseHugePages(grown, bytes);
}

CopyRoom::Block CopyRoom::release(size_t size, size_t spareBytes) {
    auto* data = static_cast<unsigned char*>(sqlite3_realloc64(block_.get(), size + spareBytes));
    if (!data) throw std::bad_alloc();
    (void)block_.release();
    capacity_ = 0;
    std::memset(data + size, 0, spareBytes);
    return Block(data);
}

}  // namespace sqliteplus::detail
