// The breakdown's plain types (report/breakdown.h): the sums of a set, a
// folder or an hour of the week, and the week's 7 x 24 cells.  Plain data
// only, so that the charts and the plug-in can hold a week without the code
// that computes it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace report {

struct BreakdownSums {
    double studySeconds = 0;
    std::vector<double> modeSeconds;  // per Breakdown::modes
    int64_t sessions = 0;
    int64_t answers = 0;
    int64_t correct = 0;
    int64_t firstSession = 0;  // StartTime of the first session; 0 with none
    int64_t lastSession = 0;   // StartTime of the last session; 0 with none

    // correct / answers; nothing without answers.
    std::optional<double> CorrectRate() const {
        if (answers <= 0) return std::nullopt;
        return static_cast<double>(correct) / static_cast<double>(answers);
    }
    // studySeconds / answers; nothing without answers.
    std::optional<double> SecondsPerAnswer() const {
        if (answers <= 0) return std::nullopt;
        return studySeconds / static_cast<double>(answers);
    }
};

inline constexpr int kWeekdays = 7;
inline constexpr int kHoursPerDay = 24;

// A cell with fewer answers than this is thin by default: drawn hatched and
// left out of the rate scale (the grid lets the user change it).
inline constexpr int kThinCellAnswers = 20;

// cells[weekday][hour], weekday 0 Sunday to 6 Saturday, local time.
using WeekCells = std::array<std::array<BreakdownSums, kHoursPerDay>, kWeekdays>;

}  // namespace report
