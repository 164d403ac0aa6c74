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

#include "bench/large_db.h"
#include "db/sqliteplus.h"
#include "model/schema.h"

namespace {

double peakRssMb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

void BM_OpenLargeDb(benchmark::State& state) {
    const std::string path = bench::largeDbPath();
    if (path.empty()) {
        state.SkipWithError(("cannot unpack " + bench::packedDbPath()).c_str());
        return;
    }
    struct stat st {};
    ::stat(path.c_str(), &st);
    const double rssBefore = peakRssMb();
    for (auto _ : state) {
        sqliteplus::SqliteConnection db(schema::importPlan());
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
