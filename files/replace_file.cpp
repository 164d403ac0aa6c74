// The output rule of replace_file.h: stat() decides between the
// replacement through a temporary file and a write straight into the file.
#include "files/replace_file.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace files {
namespace {

bool fail(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}

// The file a rename must replace: where the symbolic links lead, so that
// the links themselves survive.  realpath() resolves an existing target
// (the kernel's own links under /proc included); a dangling link is
// followed by hand to the name it would create.
std::string resolveTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char real[PATH_MAX];
    if (::realpath(path.c_str(), real)) return real;
    std::filesystem::path at(path);
    for (int hops = 0; hops < 40; ++hops) {
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::vector<char> buf(PATH_MAX);
        ssize_t n = ::readlink(at.c_str(), buf.data(), buf.size());
        if (n <= 0 || static_cast<size_t>(n) >= buf.size()) break;
        std::filesystem::path next(std::string(buf.data(), static_cast<size_t>(n)));
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return at.string();
}

mode_t newFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool writeAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool replaceRegularFile(const std::string& path, const std::string& bytes, std::string* error) {
    const std::string target = resolveTarget(path);
    std::filesystem::path targetPath(target);
    std::string dir = targetPath.parent_path().string();
    if (dir.empty()) dir = ".";
    std::string temp = dir + "/." + targetPath.filename().string() + ".XXXXXX";

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    const mode_t mode = exists ? (old.st_mode & 07777) : newFileMode();
    // A file this process may not write keeps its contents, as an ordinary
    // write would: replacing it through the folder would go round its mode.
    if (exists && ::access(target.c_str(), W_OK) != 0) return fail(error, "cannot write " + target);

    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail(error, "cannot create a temporary file in " + dir);

    auto abandon = [&](const std::string& what) {
        int saved = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = saved;
        return fail(error, what);
    };
    if (!writeAll(fd, bytes)) return abandon("cannot write " + temp);
    if (::fchmod(fd, mode) != 0) return abandon("cannot set the mode of " + temp);
    if (::fsync(fd) != 0) return abandon("cannot flush " + temp);
    if (::close(fd) != 0) {
        int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return fail(error, "cannot close " + temp);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return fail(error, "cannot replace " + target);
    }
    // Make the rename itself durable; a failure here loses nothing.
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// The process's own standard output or error when `st` is what it writes
// to, duplicated; -1 otherwise.
int ownStream(const struct stat& st) {
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat own {};
        if (::fstat(fd, &own) == 0 && own.st_dev == st.st_dev && own.st_ino == st.st_ino)
            return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    }
    return -1;
}

// A socket cannot be opened as a file.  When it is the process's own
// standard output or error (/dev/stdout under a service manager), that
// descriptor is written; otherwise the socket is connected to.
int openSocket(const std::string& path, const struct stat& st) {
    if (int fd = ownStream(st); fd >= 0) return fd;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    for (int type : {SOCK_STREAM, SOCK_DGRAM}) {
        int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return fd;
        int saved = errno;
        ::close(fd);
        errno = saved;
        if (errno != EPROTOTYPE) return -1;
    }
    return -1;
}

bool writeInto(const std::string& path, const struct stat& st, const std::string& bytes,
               std::string* error, int fd = -1) {
    if (fd < 0) fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENXIO && S_ISSOCK(st.st_mode)) fd = openSocket(path, st);
    if (fd < 0) return fail(error, "cannot open " + path);
    if (!writeAll(fd, bytes)) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return fail(error, "cannot write " + path);
    }
    if (::close(fd) != 0 && errno != EINTR) return fail(error, "cannot write " + path);
    return true;
}

bool refuse(std::string* error, const std::string& path, const char* why) {
    if (error) *error = "cannot write " + path + ": " + why + "; nothing is written";
    return false;
}

}  // namespace

bool replaceFileContents(const std::string& path, const std::string& bytes, std::string* error) {
    struct stat st {};
    // A path that does not resolve to anything yet (or not at all) is the
    // replacement's to create or to report.
    if (::stat(path.c_str(), &st) != 0) return replaceRegularFile(path, bytes, error);
    if (S_ISREG(st.st_mode)) {
        // The file this process's standard output goes to (/dev/stdout,
        // > file): replacing it would send what follows into a removed
        // file, so it is written where the stream stands, as tee does.
        if (int fd = ownStream(st); fd >= 0) return writeInto(path, st, bytes, error, fd);
        return replaceRegularFile(path, bytes, error);
    }
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode))
        return writeInto(path, st, bytes, error);
    return refuse(error, path, S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a file");
}

std::string lowerExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return {};
    std::string suffix = path.substr(dot + 1);
    for (char& c : suffix) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return suffix;
}

bool namesStandardOutput(const std::string& path) { return path == kStandardOutputName; }

bool writeOutput(const std::string& path, const std::string& bytes, std::string* error) {
    if (!namesStandardOutput(path)) return replaceFileContents(path, bytes, error);
    if (writeAll(STDOUT_FILENO, bytes)) return true;
    return fail(error, "cannot write to standard output");
}

std::vector<std::string> standardOutputOptions(const std::vector<NamedOutput>& outputs) {
    std::vector<std::string> options;
    for (const auto& [option, path] : outputs)
        if (path && namesStandardOutput(*path)) options.push_back(option);
    return options;
}

std::string standardOutputConflict(const std::vector<std::string>& options) {
    std::string names;
    for (size_t i = 0; i < options.size(); ++i)
        names += (i == 0 ? "" : i + 1 == options.size() ? " and " : ", ") + options[i];
    return "only one output can be standard output (-), not " + names;
}

}  // namespace files
