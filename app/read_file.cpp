// readWholeFile; see read_file.h.
#include "app/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace app {
namespace {

// Returning false lets a caller store the reason and fail in one statement; `reason` may be null.
bool refuse(std::string* reason, const char* why) {
    if (reason) *reason = why;
    return false;
}

}  // namespace

bool readWholeFile(const std::string& path, std::string& out, bool& exists, std::string* reason) {
    out.clear();
    exists = false;
    // O_NONBLOCK makes opening a FIFO without a writer return at once, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return true;  // no such file (can be)
        exists = true;
        struct stat st {};
        // open() fails with ENXIO on a socket, so no descriptor exists to examine and the path is
        // looked up instead.
        if (errno == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            return refuse(reason, "it is a socket, not a file");
        return refuse(reason, std::strerror(errno));
    }
    exists = true;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // a FIFO would block the reads
        // close() may change errno, which the failed-fstat case below still needs.
        const int saved = errno;
        ::close(fd);
        if (S_ISCHR(st.st_mode)) return true;
        return refuse(reason, S_ISDIR(st.st_mode)    ? "it is a folder"
                              : S_ISFIFO(st.st_mode) ? "it is a FIFO, not a file"
                              : st.st_mode == 0      ? std::strerror(saved)
                                                     : "it is not a file");
    }
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            ::close(fd);
            // `out` may hold the blocks read before the error, so its contents count only when the
            // result is true.
            return refuse(reason, std::strerror(saved));
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace app
