// report_bench: the time of one analysis (PrepareRequest and Generate, after
// the database is open) on the large bench database, for periods of 1 day,
// 1 week, 1 month, 1 year and 5 years ending at its last session, in each
// scope (all sets, the smart-learning list, one set); and of the study
// history of the 5-year period in the scope "all" (PrepareRequest,
// SeriesMoments and ComputeHistory) by day, week and month; and of the
// study calendar of ten years (3 653 days) ending at its last session
// (PrepareRequest and ComputeCalendar); and of the breakdown by set, folder
// and hour of the 5-year period (PrepareRequest and ComputeBreakdown); and
// of the questions behind the 5-year report's counts (PrepareRequest and
// ComputeQuestions; with /csv, their CSV in the drill order too).
//
//   report_bench [Google Benchmark options]
//
// The packed database comes from $ORV_BENCH_DB_XZ or the path configured at
// build time; it is unpacked with xz once, beside this program.  The user
// is the one with the most sessions; the one set is the set that user
// studied most.  The whole orvtamo-report process is timed by
// bench/report_process.sh.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/large_db.h"
#include "db/query.h"
#include "db/sqliteplus.h"
#include "model/schema.h"
#include "report/breakdown.h"
#include "report/calendar.h"
#include "report/history.h"
#include "report/questions.h"
#include "report/report.h"

namespace {

struct Bench {
    sqliteplus::SqliteConnection connection{schema::importPlan()};
    sqliteplus::StatementPtr db;
    int32_t uid = 0;
    int32_t sid = 0;
    int64_t last = 0;
};

Bench& Shared() {
    static std::unique_ptr<Bench> bench = [] {
        auto b = std::make_unique<Bench>();
        std::string path = bench::largeDbPath();
        if (path.empty()) {
            std::fprintf(stderr, "report_bench: cannot unpack %s\n", bench::packedDbPath().c_str());
            std::exit(1);
        }
        b->connection.open(path);
        b->db = b->connection.createStatement();
        b->uid = sqliteplus::tryGetSqlInt(b->db,
                                          "SELECT uid FROM log_id, daily_log WHERE "
                                          "log_id.lid=daily_log.lid GROUP BY uid ORDER BY "
                                          "count(*) DESC LIMIT 1");
        b->sid = sqliteplus::tryGetSqlInt(b->db,
                                          "SELECT eid FROM log_id, daily_log WHERE "
                                          "log_id.lid=daily_log.lid AND uid=%d AND eid IN "
                                          "(SELECT eid FROM element_info WHERE type=2) GROUP BY "
                                          "eid ORDER BY count(*) DESC LIMIT 1",
                                          b->uid);
        b->last = sqliteplus::tryGetSqlInt(b->db, "SELECT max(EndTime) FROM daily_log");
        return b;
    }();
    return *bench;
}

report::AnalysisRequest Request(const Bench& b, report::ScopeKind scope, int64_t days) {
    report::AnalysisRequest request;
    request.start = b.last - days * 86400;
    request.end = b.last;
    request.uid = b.uid;
    request.scope = scope;
    request.includeUnlearned = true;
    report::PrepareRequest(request, b.db, b.sid, nullptr);
    return request;
}

void Analysis(benchmark::State& state, report::ScopeKind scope, int64_t days,
              report::FigurePath path = report::FigurePath::Sweep) {
    Bench& b = Shared();
    std::size_t bytes = 0;
    for (auto _ : state) {
        report::AnalysisRequest request = Request(b, scope, days);
        report::ReportGenerator generator;
        generator.diagnostics = nullptr;
        generator.figurePath = path;
        std::string text;
        generator.Generate(request, b.db, text);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["report_bytes"] = static_cast<double>(bytes);
}

const struct {
    const char* name;
    int64_t days;
} kPeriods[] = {{"1day", 1}, {"1week", 7}, {"1month", 30}, {"1year", 365}, {"5years", 5 * 365 + 1}};

const struct {
    const char* name;
    report::ScopeKind scope;
} kScopes[] = {{"all", report::ScopeKind::AllSets},
               {"smart", report::ScopeKind::SmartLearningList},
               {"set", report::ScopeKind::OneSet}};

void History(benchmark::State& state, report::SeriesStep step) {
    Bench& b = Shared();
    std::size_t moments = 0;
    for (auto _ : state) {
        report::AnalysisRequest request = Request(b, report::ScopeKind::AllSets, 5 * 365 + 1);
        report::History history = report::ComputeHistory(
            request, b.db, report::SeriesMoments(request.start, request.end, step));
        moments = history.rows.size();
        benchmark::DoNotOptimize(history);
    }
    state.counters["moments"] = static_cast<double>(moments);
}

void Calendar(benchmark::State& state) {
    Bench& b = Shared();
    std::size_t days = 0;
    for (auto _ : state) {
        report::AnalysisRequest request = Request(b, report::ScopeKind::AllSets, 3653);
        report::Calendar calendar = report::ComputeCalendar(request, b.db, 30, b.last);
        days = calendar.days.size();
        benchmark::DoNotOptimize(calendar);
    }
    state.counters["days"] = static_cast<double>(days);
}

void Breakdown(benchmark::State& state) {
    Bench& b = Shared();
    std::size_t entries = 0;
    for (auto _ : state) {
        report::AnalysisRequest request = Request(b, report::ScopeKind::AllSets, 5 * 365 + 1);
        report::Breakdown breakdown = report::ComputeBreakdown(request, b.db);
        entries = breakdown.entries.size();
        benchmark::DoNotOptimize(breakdown);
    }
    state.counters["entries"] = static_cast<double>(entries);
}

void Questions(benchmark::State& state, bool csv) {
    Bench& b = Shared();
    std::size_t rows = 0;
    for (auto _ : state) {
        report::AnalysisRequest request = Request(b, report::ScopeKind::AllSets, 5 * 365 + 1);
        report::QuestionTable table = report::ComputeQuestions(request, b.db);
        if (csv) benchmark::DoNotOptimize(report::QuestionsCsv(table));
        rows = table.rows.size();
        benchmark::DoNotOptimize(table);
    }
    state.counters["questions"] = static_cast<double>(rows);
}

const int kRegistered = [] {
    benchmark::RegisterBenchmark("Questions/all/5years", [](benchmark::State& state) {
        Questions(state, false);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Questions/all/5years/csv", [](benchmark::State& state) {
        Questions(state, true);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Breakdown/all/5years", Breakdown)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Calendar/all/10years", Calendar)->Unit(benchmark::kMillisecond);
    const struct {
        const char* name;
        report::SeriesStep step;
    } steps[] = {{"day", report::SeriesStep::Day},
                 {"week", report::SeriesStep::Week},
                 {"month", report::SeriesStep::Month}};
    for (const auto& step : steps)
        benchmark::RegisterBenchmark(
            (std::string("History/all/5years/") + step.name).c_str(),
            [step = step.step](benchmark::State& state) { History(state, step); })
            ->Unit(benchmark::kMillisecond);
    for (const auto& scope : kScopes)
        for (const auto& period : kPeriods)
            benchmark::RegisterBenchmark(
                (std::string("Generate/") + scope.name + "/" + period.name).c_str(),
                [scope = scope.scope, days = period.days](benchmark::State& state) {
                    Analysis(state, scope, days);
                })
                ->Unit(benchmark::kMillisecond);
    // The same reports with every figure from its statements, as on a
    // damaged file: what the sweeps save.
    for (const auto& scope : kScopes)
        benchmark::RegisterBenchmark(
            (std::string("Generate/") + scope.name + "/5years/statements").c_str(),
            [scope = scope.scope](benchmark::State& state) {
                Analysis(state, scope, 5 * 365 + 1, report::FigurePath::Statements);
            })
            ->Unit(benchmark::kMillisecond);
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
