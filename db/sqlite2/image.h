// Internal to db/: the bytes of a whole database file, read with one read.
//
// A large file goes into an anonymous mapping that the kernel may back with
// huge pages: on some virtual machines each first touch of a 4 KiB page costs
// tens of microseconds, which for a 17 MB file is most of the time it takes
// to read.  Small files (and every file under AddressSanitizer, which does not
// watch mappings) use the ordinary heap.  The bytes are the reader's own: the
// host may change or cut its file meanwhile without harm to the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sqliteplus::sqlite2 {

// Frees a FileImage's memory: a mapping of `mapped` bytes, or heap memory.
struct ImageRelease {
    size_t mapped = 0;
    void operator()(uint8_t* p) const;
};

class FileImage {
  public:
    FileImage() = default;
    // Uninitialised room for `size` bytes.  Throws ConnectionException when
    // memory runs out.
    explicit FileImage(size_t size);

    // An image holding `size` bytes from `data`, which the caller keeps.
    static FileImage fromBytes(const uint8_t* data, size_t size);

    uint8_t* data() { return bytes_.get(); }
    const uint8_t* data() const { return bytes_.get(); }
    size_t size() const { return size_; }
    // Forgets the bytes after the first `size` (a file that shrank while read).
    void shrink(size_t size) {
        if (size < size_) size_ = size;
    }

  private:
    std::unique_ptr<uint8_t, ImageRelease> bytes_;
    size_t size_ = 0;
};

}  // namespace sqliteplus::sqlite2
