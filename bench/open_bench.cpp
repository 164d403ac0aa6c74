// open_bench: the time to open the large bench database (read the SQLite 2
// file, import it into SQLite 3, build the indexes), the file's MB/s, and
// the process's peak resident memory; the cost of the check a long-lived
// connection makes before each action (refresh on an unchanged file), and of
// a new copy after the file changed.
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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/large_db.h"
#include "db/open_file.h"
#include "db/sqliteplus.h"
#include "model/schema.h"

namespace {

double peakRssMb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// The bench database's path; empty, with the benchmark skipped, when it
// cannot be had.
std::string largeDbOrSkip(benchmark::State& state) {
    const std::string path = bench::largeDbPath();
    if (path.empty()) state.SkipWithError(("cannot unpack " + bench::packedDbPath()).c_str());
    return path;
}

// The open as the program makes it (/written: the copy's pages written by
// db/sqlite3_copy.h), and with the copy the engine builds itself from
// INSERTs and CREATE INDEX (/reference: db/import.h), side by side.
void BM_OpenLargeDb(benchmark::State& state) {
    const std::string path = largeDbOrSkip(state);
    if (path.empty()) return;
    struct stat st {};
    ::stat(path.c_str(), &st);
    const double rssBefore = peakRssMb();
    const auto method = state.range(0) ? sqliteplus::detail::CopyMethod::Reference
                                       : sqliteplus::detail::CopyMethod::Written;
    for (auto _ : state) {
        sqliteplus::detail::OpenedFile opened =
            sqliteplus::detail::openFile(path, schema::importPlan(), method);
        benchmark::DoNotOptimize(opened.db);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * st.st_size);
    state.counters["file_MB"] = static_cast<double>(st.st_size) / 1e6;
    state.counters["peak_rss_MB"] = peakRssMb();
    state.counters["rss_before_MB"] = rssBefore;
}
BENCHMARK(BM_OpenLargeDb)
    ->ArgName("reference")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The check alone: the file and its journal looked at, nothing read.
void BM_RefreshUnchanged(benchmark::State& state) {
    const std::string path = largeDbOrSkip(state);
    if (path.empty()) return;
    sqliteplus::SqliteConnection db(schema::importPlan());
    db.open(path);
    for (auto _ : state) benchmark::DoNotOptimize(db.refresh());
    if (db.copiesMade() != 1) state.SkipWithError("the unchanged file was read again");
}
BENCHMARK(BM_RefreshUnchanged);

// A new copy after the file's times changed (as a write by the host changes
// them), to compare with an open.  The pause after the touch stands for the
// time between the host's write and the user's next action: a file changed in
// the very clock tick of the read is read twice to be sure of it.
void BM_RefreshChanged(benchmark::State& state) {
    const std::string path = largeDbOrSkip(state);
    if (path.empty()) return;
    sqliteplus::SqliteConnection db(schema::importPlan());
    db.open(path);
    for (auto _ : state) {
        state.PauseTiming();
        ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state.ResumeTiming();
        benchmark::DoNotOptimize(db.refresh());
    }
    if (db.copiesMade() != 1 + static_cast<int>(state.iterations()))
        state.SkipWithError("the changed file was not read again each time");
    state.counters["peak_rss_MB"] = peakRssMb();
}
BENCHMARK(BM_RefreshChanged)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
