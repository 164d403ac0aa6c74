// The benchmarks' database: the packed five-year host database, unpacked
// with xz (no shell involved) once beside the benchmark programs.  The packed
// file comes from $ORV_BENCH_DB_XZ or the path configured at build time.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace bench {

inline std::string packedDbPath() {
    const char* env = std::getenv("ORV_BENCH_DB_XZ");
    return env && *env ? env : ORV_BENCH_DB_XZ;
}

inline bool unpackXz(const std::string& xz, const std::string& out) {
    const std::string partial = out + ".part";
    int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
    char* argv[] = {const_cast<char*>("xz"), const_cast<char*>("-dc"), const_cast<char*>("--"),
                    const_cast<char*>(xz.c_str()), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "xz", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fd);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::remove(partial.c_str());
        return false;
    }
    return std::rename(partial.c_str(), out.c_str()) == 0;
}

// The unpacked database's path (unpacked again when the packed file is
// newer); empty when it cannot be had.
inline std::string largeDbPath() {
    static const std::string path = [] {
        const std::string out = std::string(ORV_BENCH_DIR) + "/large.db";
        struct stat packed {
        }, unpacked{};
        const std::string xz = packedDbPath();
        if (::stat(xz.c_str(), &packed) != 0) return std::string();
        if (::stat(out.c_str(), &unpacked) == 0 && unpacked.st_mtime >= packed.st_mtime) return out;
        return unpackXz(xz, out) ? out : std::string();
    }();
    return path;
}

}  // namespace bench
