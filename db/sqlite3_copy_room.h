// Internal to db/: the room the page writer (db/sqlite3_copy.h) writes the
// copy's file into.  sqlite3_deserialize takes the block over and frees it
// with sqlite3_free, so it comes from the engine's allocator, which is the C
// library's malloc; its size is chosen for that allocator and the kernel:
//
// - the room of a large file is asked for above the largest size glibc's
//   malloc ever serves from its heap (32 MiB): it comes as a mapping of its
//   own, given back whole when the copy closes, where the heap would keep it
//   (and raise the size it maps at, so that every later large block stayed
//   in the heap too).  Room never touched costs no memory;
// - a large block is asked for as whole 2 MiB pages less the allocator's
//   own header: the C library then maps exactly whole huge pages, which the
//   kernel places on a huge page's boundary, so that every page of the copy
//   can be a huge one (else up to 2 MiB of it, before the first boundary, is
//   in small pages that fault in one by one), and huge pages are asked for
//   it (db/huge_pages.h).
#pragma once

#include <cstddef>
#include <memory>

namespace sqliteplus::detail {

class CopyRoom {
  public:
    struct Free {
        void operator()(unsigned char* p) const;
    };
    using Block = std::unique_ptr<unsigned char, Free>;

    // The first room for a file of about `expectedBytes` (0: unknown), at
    // least `leastBytes`.
    static size_t firstRoom(size_t expectedBytes, size_t leastBytes);

    unsigned char* data() const { return block_.get(); }
    size_t capacity() const { return capacity_; }
    // Room for at least `bytes`, what is written kept.  Throws
    // std::bad_alloc.
    void grow(size_t bytes);
    // The block, its first `size` bytes as written and `spareBytes` zeroed
    // after them; the room is empty after.  Throws std::bad_alloc.
    Block release(size_t size, size_t spareBytes);

  private:
    Block block_;
    size_t capacity_ = 0;
};

}  // namespace sqliteplus::detail
