// FileImage: the memory that holds a whole database file; see image.h.
#include "db/sqlite2/image.h"

#include <cstring>
#include <new>

#include "db/huge_pages.h"
#include "db/sqliteplus.h"

namespace sqliteplus::sqlite2 {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUseMappings = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUseMappings = false;
#else
constexpr bool kUseMappings = true;
#endif
#else
constexpr bool kUseMappings = true;
#endif

}  // namespace

// A `mapped` of zero marks heap memory, so the constructor must set it to match how the block was
// obtained.
void ImageRelease::operator()(uint8_t* p) const {
    if (mapped)
        unmapHugePages(p, mapped);
    else
        delete[] p;
}

FileImage::FileImage(size_t size) : size_(size) {
    // An empty image owns no block, and its data() is null.
    if (size == 0) return;
    if (kUseMappings && size >= kHugePageBytes) {
        const size_t length = wholeHugePages(size);
        void* p = mapHugePages(length);
        if (!p) throw ConnectionException("Can't read the database: out of memory");
        // The deleter keeps the mapped length itself, since shrink() may lower size_ before the
        // memory is released.
        bytes_ =
            std::unique_ptr<uint8_t, ImageRelease>(static_cast<uint8_t*>(p), ImageRelease{length});
        return;
    }
    // With nothrow a failed allocation gives null, not std::bad_alloc, so both branches report it
    // as ConnectionException.
    uint8_t* p = new (std::nothrow) uint8_t[size];
    if (!p) throw ConnectionException("Can't read the database: out of memory");
    bytes_ = std::unique_ptr<uint8_t, ImageRelease>(p, ImageRelease{0});
}

FileImage FileImage::fromBytes(const uint8_t* data, size_t size) {
    FileImage image(size);
    // memcpy must not be given a null pointer, even for zero bytes.
    if (size) std::memcpy(image.data(), data, size);
    return image;
}

}  // namespace sqliteplus::sqlite2
