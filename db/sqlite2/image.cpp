// FileImage: one read of a whole file into memory; see image.h.
#include "db/sqlite2/image.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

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

constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

void ImageRelease::operator()(uint8_t* p) const {
    if (mapped)
        ::munmap(p, mapped);
    else
        delete[] p;
}

FileImage::FileImage(size_t size) : size_(size) {
    if (size == 0) return;
    if (kUseMappings && size >= kHugePage) {
        const size_t length = (size + kHugePage - 1) / kHugePage * kHugePage;
        void* p =
            ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw ConnectionException("Can't read the database: out of memory");
        ::madvise(p, length, MADV_HUGEPAGE);  // a hint; without it the pages are small
        bytes_ =
            std::unique_ptr<uint8_t, ImageRelease>(static_cast<uint8_t*>(p), ImageRelease{length});
        return;
    }
    uint8_t* p = new (std::nothrow) uint8_t[size];
    if (!p) throw ConnectionException("Can't read the database: out of memory");
    bytes_ = std::unique_ptr<uint8_t, ImageRelease>(p, ImageRelease{0});
}

FileImage FileImage::copyOf(const uint8_t* data, size_t size) {
    FileImage image(size);
    if (size) std::memcpy(image.data(), data, size);
    return image;
}

FileImage FileImage::read(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw ConnectionException("Can't open " + path + ": " + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw ConnectionException("Can't open " + path + ": " + std::strerror(errno));
    FileImage image(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < image.size()) {
        ssize_t n = ::pread(fd, image.data() + done, image.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw ConnectionException("Can't read " + path + ": " + std::strerror(errno));
        if (n == 0) break;  // the file shrank since fstat
        done += static_cast<size_t>(n);
    }
    image.shrink(done);
    return image;
}

}  // namespace sqliteplus::sqlite2
