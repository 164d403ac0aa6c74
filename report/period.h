// The twelve period presets, as pure functions of "now" in local time, with
// the names both front ends show for them; and the moments a user types.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace report {

// A day of 24 hours, in seconds (a calendar day may be an hour longer or shorter).
inline constexpr int64_t kSecondsPerDay = 86400;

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

// The presets in the window's list order: the command line's name and the
// window's label of each.
struct PresetName {
    const char* option;
    const char* label;
    PeriodPreset code;
};
inline constexpr std::array<PresetName, 12> kPresetNames = {{
    {"last24h", "２４時間以内", PeriodPreset::Last24Hours},
    {"last48h", "４８時間以内", PeriodPreset::Last48Hours},
    {"last-week", "過去１週間", PeriodPreset::Last1Week},
    {"last-2-weeks", "過去２週間", PeriodPreset::Last2Weeks},
    {"today", "今日", PeriodPreset::Today},
    {"yesterday", "昨日", PeriodPreset::Yesterday},
    {"this-week", "今週", PeriodPreset::ThisWeek},
    {"previous-week", "先週", PeriodPreset::PreviousWeek},
    {"this-month", "今月", PeriodPreset::ThisMonth},
    {"previous-month", "先月", PeriodPreset::PreviousMonth},
    {"this-year", "今年", PeriodPreset::ThisYear},
    {"previous-year", "去年", PeriodPreset::PreviousYear},
}};

// The preset of a command-line name; nothing for an unknown name.
std::optional<PeriodPreset> FindPreset(std::string_view option);

// The period of preset `code` at `now`; nothing for a code outside 0 to 11.
std::optional<Period> ComputePreset(int code, int64_t now);

// A local date and time as seconds since the epoch (daylight saving decided
// by the system); -1 when it cannot be represented.
int64_t MakeLocalTime(int year, int month, int day, int hour, int minute, int second);

// The moments a period may have at its ends, the command line's and the
// window's date fields alike: those the report's heading can show.  The
// host's 32-bit times end at 2038-01-19 03:14:07 UTC; the heading shows a
// moment before the epoch as the empty text and the epoch itself as
// "<未設定>" (report/format.h), so the first is one second after it.
inline constexpr int64_t kEarliestMoment = 1;
inline constexpr int64_t kLatestMoment = 2147483647LL;
inline constexpr const char* kMomentRangeText = "1970-01-01 00:00:01 to 2038-01-19 03:14:07 UTC";
inline bool IsReportMoment(int64_t t) { return t >= kEarliestMoment && t <= kLatestMoment; }

// A moment as a user types it: YYYY-MM-DD, YYYY-MM-DD HH:MM or
// YYYY-MM-DD HH:MM:SS in local time (missing fields are 0), or @SECONDS since
// the epoch.  A date alone is the first moment of that day, or with
// `DateOnly::DayEnd` its 23:59:59.  A local time that exists twice (the
// hour daylight saving repeats) is the earlier of the two.
enum class DateOnly { DayStart, DayEnd };
struct ParsedMoment {
    enum Status {
        Ok,
        BadForm,     // none of the forms, or a date or time no calendar has
        InGap,       // skipped by daylight saving in the local time zone
        OutOfRange,  // outside kEarliestMoment to kLatestMoment
    } status;
    int64_t seconds;  // when Ok
};
ParsedMoment ParseMoment(std::string_view text, DateOnly dateOnly = DateOnly::DayStart);

// A moment as YYYY-MM-DD HH:MM:SS in local time, a form ParseMoment reads.
std::string FormatMoment(int64_t t);

}  // namespace report
