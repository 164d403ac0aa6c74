// The study history's plain types and the figures that shape it: the memory
// grades and their levels, the rate that counts as low, the steps of a
// series and their limits, and the rows of a history.  Plain data only, with
// no database behind it, so that the charts, the window and the plug-in can
// hold a history without the code that computes it (report/history.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "report/period.h"

namespace report {

// The memory grades S, A, B, C, D, E, F, best first: each a one-letter name
// and the range of memory levels it takes.  Level 10 belongs to none.
struct GradeLevels {
    char name;
    int low;
    int high;
};
inline constexpr std::size_t kGradeCount = 7;
inline constexpr std::array<GradeLevels, kGradeCount> kGradeLevels = {
    {{'S', 8, 9}, {'A', 5, 7}, {'B', 4, 4}, {'C', 3, 3}, {'D', 2, 2}, {'E', 1, 1}, {'F', 0, 0}}};
// The index in kGradeLevels of the grade that takes memory level `level`;
// nothing for level 10 (or any level outside 0 to 9).
inline constexpr std::optional<std::size_t> GradeOfLevel(int level) {
    for (std::size_t g = 0; g < kGradeCount; ++g)
        if (kGradeLevels[g].low <= level && level <= kGradeLevels[g].high) return g;
    return std::nullopt;
}
// Question counts per grade, in the order of kGradeLevels.
using GradeCounts = std::array<int64_t, kGradeCount>;

// The largest correct-answer rate that still counts as low, and the same
// as a percentage, as the report's heading and the study page show it.
inline constexpr double kLowRateThreshold = 0.9;
inline constexpr double kLowRatePercent = kLowRateThreshold * 100;

enum class SeriesStep { Day, Week, Month, Auto };

// "day", "week", "month", "auto"; nothing for any other text.
std::optional<SeriesStep> ParseSeriesStep(std::string_view text);

// SeriesStep::Auto takes days for a period up to kAutoDaysUpTo seconds long,
// weeks up to kAutoWeeksUpTo (two years, one of them a leap year), months
// beyond.
inline constexpr int64_t kAutoDaysUpTo = 62 * kSecondsPerDay;
inline constexpr int64_t kAutoWeeksUpTo = 731 * kSecondsPerDay;
// The most moments a series may have.
inline constexpr std::size_t kMaxSeriesMoments = 100000;

struct HistoryRow {
    int64_t time = 0;
    // Per mode of History::modes: the study seconds of the sessions the
    // report counts whose StartTime lies in [previous moment, time) (the
    // last row also takes StartTime == end); 0 in the first row, unless it
    // is also the last (a single moment: end <= start).
    std::vector<double> studySeconds;
    // Per mode of History::modes: the low-rate count at `time`.
    std::vector<int64_t> lowRate;
    // The questions per memory grade at `time`.
    GradeCounts grades{};
};

struct History {
    std::vector<int32_t> modes;    // the report's mode list, ascending
    std::vector<HistoryRow> rows;  // one per moment, in order
};

}  // namespace report
