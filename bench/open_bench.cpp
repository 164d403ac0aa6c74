// open_bench: the time to open the large bench database (read the SQLite 2
// file, import it into SQLite 3, build the indexes), the file's MB/s, and
// the process's peak resident memory.
//
//   open_bench [Google Benchmark options]
//
// The packed database comes from $ORV_BENCH_DB_XZ or the path configured at
// build time; it is unpacked with xz once, beside this program.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "db/sqliteplus.h"

extern char** environ;

namespace {

std::string packedPath() {
    const char* env = std::getenv("ORV_BENCH_DB_XZ");
    return env && *env ? env : ORV_BENCH_DB_XZ;
}

// Unpacks `xz` to `out` with the xz program (no shell involved).
bool unpack(const std::string& xz, const std::string& out) {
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

std::string largeDb() {
    static const std::string path = [] {
        const std::string out = std::string(ORV_BENCH_DIR) + "/large.db";
        struct stat packed {
        }, unpacked{};
        const std::string xz = packedPath();
        if (::stat(xz.c_str(), &packed) != 0) return std::string();
        if (::stat(out.c_str(), &unpacked) == 0 && unpacked.st_mtime >= packed.st_mtime) return out;
        return unpack(xz, out) ? out : std::string();
    }();
    return path;
}

double peakRssMb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

void BM_OpenLargeDb(benchmark::State& state) {
    const std::string path = largeDb();
    if (path.empty()) {
        state.SkipWithError(("cannot unpack " + packedPath()).c_str());
        return;
    }
    struct stat st {};
    ::stat(path.c_str(), &st);
    const double rssBefore = peakRssMb();
    for (auto _ : state) {
        sqliteplus::SqliteConnection db;
        db.open(path);
        benchmark::DoNotOptimize(db.handle());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * st.st_size);
    state.counters["file_MB"] = static_cast<double>(st.st_size) / 1e6;
    state.counters["peak_rss_MB"] = peakRssMb();
    state.counters["rss_before_MB"] = rssBefore;
}
BENCHMARK(BM_OpenLargeDb)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
