// The twelve period presets, as pure functions of "now" in local time.
#pragma once

#include <cstdint>
#include <optional>

namespace report {

enum class PeriodPreset : int {
    Last24Hours = 0,
    Last48Hours = 1,
    Last1Week = 2,
    Last2Weeks = 3,
    ThisMonth = 4,
    PreviousMonth = 5,
    ThisWeek = 6,
    PreviousWeek = 7,
    Today = 8,
    Yesterday = 9,
    ThisYear = 10,
    PreviousYear = 11,
};

struct Period {
    int64_t start;
    int64_t end;
};

// The period of preset `code` at `now`; nothing for a code outside 0 to 11.
std::optional<Period> ComputePreset(int code, int64_t now);

// A local date and time as seconds since the epoch (daylight saving decided
// by the system); -1 when it cannot be represented.
int64_t MakeLocalTime(int year, int month, int day, int hour, int minute, int second);

}  // namespace report
