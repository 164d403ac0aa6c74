// The study history between a report's two moments: per moment of a series
// t0 = start < t1 < ... < tn = end, the study time per mode in the bucket
// ending at that moment, the low-rate count per mode at that moment and the
// spread over the memory grades S to F at that moment, each counted exactly as
// the report counts it.  The first and last rows agree with the report's counts
// at the start and the end, and the study times add up to the report's time
// per mode.  Knows nothing of the window.  The types it fills are plain data
// of their own (report/history_types.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/sqliteplus.h"
#include "report/history_types.h"
#include "report/report.h"

namespace report {

// The moments of a series: `start`, every local-time boundary of `step`
// strictly inside (start, end) (weeks begin on Sunday 00:00, months on the
// 1st 00:00; Auto as kAutoDaysUpTo and kAutoWeeksUpTo say), and `end`.  Just
// `start` when end <= start.  Throws std::length_error (what(): a message
// for the command line) rather than give more than kMaxSeriesMoments moments.
std::vector<int64_t> SeriesMoments(int64_t start, int64_t end, SeriesStep step);

// The answers the low-rate counts are made of, read once for a report and a
// history of the same request: given to the report's generator
// (ReportGenerator::sharedAnswers), which keeps the answers it read for its
// two moments, then to ComputeHistory on the same, unchanged database, which
// takes them instead of reading them again.  Empty until a report read them
// whole.
class SharedAnswers {
  public:
    SharedAnswers();
    ~SharedAnswers();
    SharedAnswers(const SharedAnswers&) = delete;
    SharedAnswers& operator=(const SharedAnswers&) = delete;

    struct Rows;  // the answers and what they were read for (history.cpp)
    std::unique_ptr<Rows> rows;

    // Set before the report where the question engine of the same request
    // follows (report/questions.h): the report's study time then reads the
    // answers of the period's sessions as that engine does and keeps them
    // here for it (report/period_answers.h).
    bool keepPeriodAnswers = false;
    struct PeriodAnswers;
    std::unique_ptr<PeriodAnswers> periodAnswers;
};

// The history of `request` (prepared as for the report: PrepareRequest) over
// `moments` (ascending; the first is request.start, the last request.end).
// Reads its rows with a fixed number of statements, whatever the number of
// moments; the answers of the low-rate counts are taken from `shared` where
// a report of the same request kept them there (and it is left empty).
History ComputeHistory(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                       const std::vector<int64_t>& moments, SharedAnswers* shared = nullptr);

// The report's low-rate counts at request.start and request.end (in that
// order) for each mode of `modes`, from the rows the history reads (a fixed
// number of statements, where the report's own statements read every answer
// before each moment once per mode and moment): the questions met whose rate
// is low and the never-studied rows apart, as the report's diagnostic lines
// show them.  Nothing when any statement fails, and then nothing is written
// out: the report's own statements decide, with their failure conventions.
// The answers read are kept in `keep` when given (SharedAnswers).
struct LowRateParts {
    int64_t lowRate = 0;
    int64_t neverStudied = 0;
};
using LowRateAtEnds = std::array<LowRateParts, 2>;
std::optional<std::vector<LowRateAtEnds>> ComputeLowRateAtEnds(const AnalysisRequest& request,
                                                               const sqliteplus::StatementPtr& db,
                                                               const std::vector<int32_t>& modes,
                                                               SharedAnswers* keep = nullptr);

// The history as CSV text: the header
// "time,date,study_sec_m<mid>...,lowrate_m<mid>...,S,A,B,C,D,E,F" (modes
// ascending), then one line per row: the time in seconds since the epoch,
// the local date "YYYY-MM-DD HH:MM:SS", study seconds as "%.15g", counts as
// whole numbers; LF line ends.
std::string HistoryCsv(const History& history);

}  // namespace report
