// Internal to db/: a growable array of plain values in an anonymous mapping
// of its own, for the import's large transient arrays (the indexes' entries
// and their sort).  Unlike the heap, a mapping is given back whole when it
// goes (the heap keeps what a large block freed, and a later block may not
// fit there); it grows by the kernel remapping its pages, never by copying
// them; and huge pages are asked for once it is large, since each first touch
// of a small page costs a fault that on some virtual machines is dearer than
// writing it.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "db/huge_pages.h"

namespace sqliteplus::detail {

template <typename T>
class MappedArray {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    MappedArray() = default;
    MappedArray(const MappedArray&) = delete;
    MappedArray& operator=(const MappedArray&) = delete;
    MappedArray(MappedArray&& o) noexcept
        : data_(std::exchange(o.data_, nullptr)),
          size_(std::exchange(o.size_, 0)),
          capacity_(std::exchange(o.capacity_, 0)),
          populated_(std::exchange(o.populated_, 0)) {}
    MappedArray& operator=(MappedArray&& o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        std::swap(capacity_, o.capacity_);
        std::swap(populated_, o.populated_);
        return *this;
    }
    ~MappedArray() {
        if (data_) ::munmap(data_, capacity_ * sizeof(T));
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }

    // `n` more values at the end, not initialised; returns the first.
    T* extend(size_t n) {
        if (size_ + n > capacity_) grow(size_ + n);
        T* first = data_ + size_;
        size_ += n;
        populate(size_ * sizeof(T));
        return first;
    }
    void push_back(const T& value) { *extend(1) = value; }

  private:
    // Backs the room up to `bytes` and up to 64 KiB beyond with memory at
    // once, in one call for many pages instead of a fault at the first
    // touch of each.  A hint: where the kernel cannot, pages fault in as
    // usual.
    void populate(size_t bytes) {
        constexpr size_t kAhead = size_t{64} << 10;
        if (bytes <= populated_) return;
        const size_t from = populated_;
        const size_t upTo = std::min(capacity_ * sizeof(T), (bytes / kAhead + 1) * kAhead);
        ::madvise(reinterpret_cast<char*>(data_) + from, upTo - from, MADV_POPULATE_WRITE);
        populated_ = upTo;
    }

    void grow(size_t needed) {
        constexpr size_t kFirstBytes = size_t{1} << 20;
        size_t bytes = capacity_ ? capacity_ * sizeof(T) * 2 : kFirstBytes;
        while (bytes < needed * sizeof(T)) bytes *= 2;
        void* p = data_ ? ::mremap(data_, capacity_ * sizeof(T), bytes, MREMAP_MAYMOVE)
                        : ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        // Huge pages for a large array only: a small one would take a whole
        // 2 MiB for what it holds.
        if (bytes >= kHugePageBytes) adviseHugePages(p, bytes);
        data_ = static_cast<T*>(p);
        capacity_ = bytes / sizeof(T);
    }

    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    size_t populated_ = 0;  // bytes from the start backed by memory
};

}  // namespace sqliteplus::detail
