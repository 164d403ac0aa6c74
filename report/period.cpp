// The period presets as pure functions of "now", in the process's local
// time.  Rolling presets subtract fixed numbers of seconds; calendar presets
// split "now" into local calendar fields and build the bounds from fields
// with mktime, leaving daylight saving to the system.  Weeks begin on
// Sunday.
#include "report/period.h"

#include <ctime>

namespace report {

namespace {

constexpr int64_t kDay = 86400;

std::tm LocalFields(int64_t t) {
    std::time_t value = static_cast<std::time_t>(t);
    std::tm fields{};
    localtime_r(&value, &fields);
    return fields;
}

int64_t DayStart(int64_t t) {
    std::tm f = LocalFields(t);
    return MakeLocalTime(f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, 0, 0, 0);
}

int64_t DayEnd(int64_t t) {
    std::tm f = LocalFields(t);
    return MakeLocalTime(f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, 23, 59, 59);
}

}  // namespace

int64_t MakeLocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    std::time_t t = std::mktime(&fields);
    return t == static_cast<std::time_t>(-1) ? -1 : static_cast<int64_t>(t);
}

std::optional<Period> ComputePreset(int code, int64_t now) {
    if (code < 0 || code > 11) return std::nullopt;
    std::tm f = LocalFields(now);
    int year = f.tm_year + 1900;
    int month = f.tm_mon + 1;
    switch (static_cast<PeriodPreset>(code)) {
        case PeriodPreset::Last24Hours:
            return Period{now - kDay, now};
        case PeriodPreset::Last48Hours:
            return Period{now - 2 * kDay, now};
        case PeriodPreset::Last1Week:
            return Period{now - 7 * kDay, now};
        case PeriodPreset::Last2Weeks:
            return Period{now - 14 * kDay, now};
        case PeriodPreset::Today:
            return Period{DayStart(now), now};
        case PeriodPreset::Yesterday: {
            int64_t t = now - kDay;
            return Period{DayStart(t), DayEnd(t)};
        }
        case PeriodPreset::ThisWeek:
            return Period{DayStart(now - f.tm_wday * kDay), now};
        case PeriodPreset::PreviousWeek: {
            int64_t start = DayStart(now - (f.tm_wday + 7) * kDay);
            return Period{start, start + 7 * kDay - 1};
        }
        case PeriodPreset::ThisMonth:
            return Period{MakeLocalTime(year, month, 1, 0, 0, 0), now};
        case PeriodPreset::PreviousMonth: {
            int64_t last = MakeLocalTime(year, month, 1, 0, 0, 0) - 1;
            std::tm l = LocalFields(last);
            return Period{MakeLocalTime(l.tm_year + 1900, l.tm_mon + 1, 1, 0, 0, 0), last};
        }
        case PeriodPreset::ThisYear:
            return Period{MakeLocalTime(year, 1, 1, 0, 0, 0), now};
        case PeriodPreset::PreviousYear:
            return Period{MakeLocalTime(year - 1, 1, 1, 0, 0, 0),
                          MakeLocalTime(year - 1, 12, 31, 23, 59, 59)};
    }
    return std::nullopt;
}

}  // namespace report
