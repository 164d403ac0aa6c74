// Internal to db/ (and the charts' pictures): large blocks of memory backed
// by huge pages.  Each first touch of a small (4 KiB) page costs a fault,
// which on some virtual machines is dearer than writing the page; a 2 MiB
// huge page faults once for 512 of them.  The kernel gives huge pages only
// for whole 2 MiB ranges on their boundary inside one mapping, and only where
// asked (transparent huge pages in "madvise" mode): every large block the
// program fills at once (a host file's bytes, the copy's pages, the import's
// arrays, a chart's pixels) asks here.  Each request is a hint: where the
// kernel cannot, the pages are small and all works as before.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace sqliteplus {

inline constexpr size_t kHugePageBytes = size_t{2} << 20;

// `bytes` rounded up to whole huge pages.
inline size_t wholeHugePages(size_t bytes) {
    return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

// Asks for huge pages under the whole 2 MiB pages of a block, when first
// touched; room never touched stays unbacked.
//
// A block that begins within the first small page of a huge one is taken to
// be a mapping of its own with an allocator's header before it (the C
// library's for a block it maps itself), and that huge page is advised too.
// The header is written already, as a small page, so the rest of that huge
// page would fault in page by page: it is made one huge page at once.
inline void adviseHugePages(const void* block, size_t bytes) {
    constexpr uintptr_t kHuge = kHugePageBytes;
    constexpr int kCollapse = 25;  // MADV_COLLAPSE (Linux 6.1); refused before
    const auto start = reinterpret_cast<uintptr_t>(block);
    const bool headed = start % kHuge != 0 && start % kHuge < 4096;
    const auto begin = headed ? start & ~(kHuge - 1) : (start + kHuge - 1) & ~(kHuge - 1);
    const auto end = (start + bytes) & ~(kHuge - 1);
    if (end <= begin) return;
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    if (headed) ::madvise(reinterpret_cast<void*>(begin), kHuge, kCollapse);
}

// A private anonymous mapping of `length` bytes (whole huge pages: see
// wholeHugePages) asking for huge pages; nullptr when the kernel refuses
// it.  Given back with unmapHugePages.
inline void* mapHugePages(size_t length) {
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    ::madvise(p, length, MADV_HUGEPAGE);
    return p;
}

inline void unmapHugePages(void* p, size_t length) { ::munmap(p, length); }

}  // namespace sqliteplus
