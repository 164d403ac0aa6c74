// orvtamo-soak: many analyses in one process, to show that memory stays flat.
//
//   orvtamo-soak DATABASE [ANALYSES [REOPEN_EVERY]]
//
// Opens the host database once, as the window does, and runs ANALYSES
// analyses (default 1000) on it, one fresh statement each, rotating through
// kRequests requests: the users, the three scopes (ten question sets for
// one set), the never-studied flag and 30-day periods spread over the
// database's years.
// With REOPEN_EVERY > 0 the database is closed and opened again (a new
// import) before every REOPEN_EVERY-th analysis.
//
// Every report is compared (by its hash) with the first report of the same
// request: an analysis must not depend on what ran before it.  Only these
// kRequests hashes are kept, so nothing of the tool grows after the first
// round.  The resident set size
// (VmRSS), the bytes the C library's allocator holds in use and the part
// of them SQLite holds (its caches, the in-memory copy) are printed after
// analyses 1, 2, 10, 100 and every 100th.  glibc keeps freed blocks in
// per-thread caches that count as in use, so the heap figure creeps up to a
// bound; run with GLIBC_TUNABLES=glibc.malloc.tcache_count=0 to see the
// bytes really held.  Build with -fsanitize=address to have LeakSanitizer
// check the exit (the allocator figure is then meaningless, and the
// sanitizer's quarantine makes the resident size grow to its bound).  Exit
// status 1 when a report differs.
#include <malloc.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/query.h"
#include "db/sqliteplus.h"
#include "model/model.h"
#include "model/schema.h"
#include "report/report.h"

namespace {

constexpr long kRequests = 90;

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

size_t heapInUse() { return mallinfo2().uordblks; }

struct Plan {
    std::vector<int32_t> users;
    std::vector<int32_t> sets;
    int64_t first = 0, last = 0;
};

Plan makePlan(sqliteplus::SqliteConnection& connection) {
    auto db = connection.createStatement();
    Plan plan;
    sqliteplus::getSqlIntList(db, plan.users, "SELECT uid FROM user_info ORDER BY uid");
    for (const model::QuestionSetEntry& set : model::listQuestionSets(db))
        plan.sets.push_back(set.eid);
    plan.first = sqliteplus::tryGetSqlInt(db, "SELECT min(StartTime) FROM daily_log");
    plan.last = sqliteplus::tryGetSqlInt(db, "SELECT max(EndTime) FROM daily_log");
    return plan;
}

// Request `i` (0 to kRequests-1) of the rotation.
report::AnalysisRequest requestFor(const Plan& plan, long i, int32_t& chosenSet) {
    report::AnalysisRequest request;
    request.uid = plan.users[i % plan.users.size()];
    const int scope = static_cast<int>((i / 3) % 3);
    request.scope = scope == 0   ? report::ScopeKind::AllSets
                    : scope == 1 ? report::ScopeKind::SmartLearningList
                                 : report::ScopeKind::OneSet;
    chosenSet = plan.sets.empty() ? 0 : plan.sets[(i / 9) % plan.sets.size()];
    request.includeUnlearned = (i / 2) % 2 == 0;
    const int64_t month = 30 * 86400;
    const int64_t slots = std::max<int64_t>(1, (plan.last - plan.first) / month);
    request.start = plan.first + ((i * 7) % slots) * month;
    request.end = request.start + month;
    return request;
}

}  // namespace

// Long because it is the tool's one run: the arguments, the plan, the loop
// of analyses (reopening, comparing each report with its request's first,
// printing the memory figures) and the summary with its status.
int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: orvtamo-soak DATABASE [ANALYSES [REOPEN_EVERY]]\n");
        return 2;
    }
    const std::string path = argv[1];
    const long analyses = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1000;
    const long reopenEvery = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 0;

    std::printf("before open: rss %ld KiB, heap %zu KiB\n", residentKiB(), heapInUse() / 1024);
    auto opened = std::chrono::steady_clock::now();
    auto connection = std::make_unique<sqliteplus::SqliteConnection>(schema::importPlan());
    connection->open(path);
    std::printf("opened in %.2f s: rss %ld KiB, heap %zu KiB\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count(),
                residentKiB(), heapInUse() / 1024);
    const Plan plan = makePlan(*connection);
    if (plan.users.empty()) {
        std::fprintf(stderr, "%s has no users\n", path.c_str());
        return 1;
    }

    std::vector<size_t> firstReports(kRequests, 0);
    long differing = 0, failed = 0;
    size_t reportBytes = 0;
    long firstRss = 0;
    size_t firstHeap = 0;
    sqlite3_int64 firstSqlite = 0;
    long peakRss = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long n = 1; n <= analyses; ++n) {
        if (reopenEvery > 0 && n > 1 && (n - 1) % reopenEvery == 0) {
            connection.reset();
            connection = std::make_unique<sqliteplus::SqliteConnection>(schema::importPlan());
            connection->open(path);
        }
        const long i = (n - 1) % kRequests;
        int32_t chosenSet = 0;
        report::AnalysisRequest request = requestFor(plan, i, chosenSet);
        std::string text;
        {
            sqliteplus::StatementPtr db = connection->createStatement();
            report::PrepareRequest(request, db, chosenSet, nullptr);
            report::ReportGenerator generator;
            generator.diagnostics = nullptr;
            try {
                generator.Generate(request, db, text);
            } catch (const report::AnalysisError& e) {
                ++failed;
                text += std::string("\n(failed: ") + e.what() + ")";
            }
        }
        reportBytes += text.size();
        const size_t hash = std::hash<std::string>{}(text);
        if (n <= kRequests)
            firstReports[i] = hash;
        else if (firstReports[i] != hash)
            ++differing;

        const long rss = residentKiB();
        peakRss = std::max(peakRss, rss);
        if (n == 1) {
            firstRss = rss;
            firstHeap = heapInUse();
            firstSqlite = sqlite3_memory_used();
        }
        if (n == 1 || n == 2 || n == 10 || n % 100 == 0 || n == analyses) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf(
                "after %5ld analyses: rss %ld KiB (%+ld since the first), heap %zu KiB "
                "(%+ld), of it SQLite %lld KiB (%+lld), %.1f ms per analysis\n",
                n, rss, rss - firstRss, heapInUse() / 1024,
                (static_cast<long>(heapInUse()) - static_cast<long>(firstHeap)) / 1024,
                static_cast<long long>(sqlite3_memory_used() / 1024),
                static_cast<long long>((sqlite3_memory_used() - firstSqlite) / 1024),
                seconds * 1000 / n);
            std::fflush(stdout);
        }
    }
    std::printf(
        "%ld analyses of %ld requests, %zu report bytes in all, %ld ended in the "
        "analysis error, %ld reports differed from the first of their request; peak rss "
        "%ld KiB\n",
        analyses, kRequests, reportBytes, failed, differing, peakRss);
    return differing == 0 ? 0 : 1;
}
