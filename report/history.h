// The study history between a report's two moments: per moment of a series
// t0 = start < t1 < ... < tn = end, the study time per mode in the bucket
// ending at that moment, the low-rate count per mode at that moment and the
// spread over the memory grades S to F at that moment, each counted exactly as
// the report counts it.  The first and last rows agree with the report's counts
// at the start and the end, and the study times add up to the report's time
// per mode.  Knows nothing of the window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqliteplus.h"
#include "report/report.h"

namespace report {

enum class SeriesStep { Day, Week, Month, Auto };

// "day", "week", "month", "auto"; nothing for any other text.
std::optional<SeriesStep> ParseSeriesStep(std::string_view text);

// The moments of a series: `start`, every local-time boundary of `step`
// strictly inside (start, end) (weeks begin on Sunday 00:00, months on the
// 1st 00:00; Auto is Day up to 62 days, Week up to two years, Month beyond),
// and `end`.  Just `start` when end <= start.  Throws std::length_error
// (what(): a message for the user) rather than give more than
// kMaxSeriesMoments moments.
inline constexpr std::size_t kMaxSeriesMoments = 100000;
std::vector<int64_t> SeriesMoments(int64_t start, int64_t end, SeriesStep step);

struct HistoryRow {
    int64_t time = 0;
    // Per mode of History::modes: the study seconds of the sessions the
    // report counts whose StartTime lies in [previous moment, time) (the
    // last row also takes StartTime == end); 0 in the first row, unless it
    // is also the last (a single moment: end <= start).
    std::vector<double> studySeconds;
    // Per mode of History::modes: the low-rate count at `time`.
    std::vector<int64_t> lowRate;
    // The memory grades S, A, B, C, D, E, F at `time`.
    std::array<int64_t, 7> grades{};
};

struct History {
    std::vector<int32_t> modes;    // the report's mode list, ascending
    std::vector<HistoryRow> rows;  // one per moment, in order
};

// The history of `request` (prepared as for the report: PrepareRequest) over
// `moments` (ascending; the first is request.start, the last request.end).
// Reads its rows with a fixed number of statements, whatever the number of
// moments.
History ComputeHistory(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                       const std::vector<int64_t>& moments);

// The history as CSV text: the header
// "time,date,study_sec_m<mid>...,lowrate_m<mid>...,S,A,B,C,D,E,F" (modes
// ascending), then one line per row: the time in seconds since the epoch,
// the local date "YYYY-MM-DD HH:MM:SS", study seconds as "%.15g", counts as
// whole numbers; LF line ends.
std::string HistoryCsv(const History& history);

}  // namespace report
