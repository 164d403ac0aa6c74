// The period presets as pure functions of "now", in the process's local
// time.  Rolling presets subtract fixed numbers of seconds; calendar presets
// split "now" into local calendar fields and build the bounds from fields
// with mktime, leaving daylight saving to the system.  Weeks begin on
// Sunday.
//
// A typed moment is read field by field; its date must be on the calendar
// and its time on the clock.  It is made into a time without mktime, whose
// choice between the two moments of a repeated hour, and whose quiet move
// of a skipped time, are its own: the fields read as UTC, less each UTC
// offset in force nearby, give every moment they can name (see FromLocal).
#include "report/period.h"

#include <charconv>
#include <ctime>

namespace report {

namespace {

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

// A typed local date and time.
struct TypedTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;

    // Whether the calendar has this date and the clock this time of day.
    bool exists() const {
        static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
            return false;
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    }
    bool sameDay(const std::tm& t) const {
        return t.tm_year == year - 1900 && t.tm_mon == month - 1 && t.tm_mday == day;
    }
    bool sameMoment(const std::tm& t) const {
        return sameDay(t) && t.tm_hour == hour && t.tm_min == minute && t.tm_sec == second;
    }
};

// The earliest moment whose local time is `f`; nothing when daylight saving
// skips it.  With `sameDayWillDo`, the earliest moment of f's day that an
// offset in force around f gives (where a skipped hour ends).
//
// The fields read as UTC, less the UTC offset in force, give the moment.
// The offsets tried are those in force a day before, at, and a day after
// that reading, so both sides of a change of offset near f are tried; a
// moment counts only when it turns back into the same fields.
std::optional<int64_t> FromLocal(const TypedTime& f, bool sameDayWillDo) {
    std::tm asUtc{};
    asUtc.tm_year = f.year - 1900;
    asUtc.tm_mon = f.month - 1;
    asUtc.tm_mday = f.day;
    asUtc.tm_hour = f.hour;
    asUtc.tm_min = f.minute;
    asUtc.tm_sec = f.second;
    const int64_t wall = static_cast<int64_t>(timegm(&asUtc));
    std::optional<int64_t> best;
    for (int64_t probe : {wall - kSecondsPerDay, wall, wall + kSecondsPerDay}) {
        const int64_t t = wall - LocalFields(probe).tm_gmtoff;
        const std::tm back = LocalFields(t);
        if (!(sameDayWillDo ? f.sameDay(back) : f.sameMoment(back))) continue;
        if (!best || t < *best) best = t;
    }
    return best;
}

// The whole of `text` as a number of plain digits.
bool ParseDigits(std::string_view text, int& out) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

}  // namespace

std::optional<PeriodPreset> FindPreset(std::string_view option) {
    for (const PresetName& preset : kPresetNames)
        if (option == preset.option) return preset.code;
    return std::nullopt;
}

ParsedMoment ParseMoment(std::string_view s, DateOnly dateOnly) {
    const ParsedMoment bad{ParsedMoment::BadForm, 0};
    if (!s.empty() && s[0] == '@') {
        std::string_view digits = s.substr(1);
        int64_t value = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (digits.empty() || ptr != digits.data() + digits.size()) return bad;
        if (ec == std::errc::result_out_of_range) return {ParsedMoment::OutOfRange, 0};
        if (ec != std::errc()) return bad;
        return {IsReportMoment(value) ? ParsedMoment::Ok : ParsedMoment::OutOfRange, value};
    }
    // YYYY-MM-DD[ HH:MM[:SS]]
    if (s.size() != 10 && s.size() != 16 && s.size() != 19) return bad;
    TypedTime typed;
    if (s[4] != '-' || s[7] != '-') return bad;
    if (!ParseDigits(s.substr(0, 4), typed.year) || !ParseDigits(s.substr(5, 2), typed.month) ||
        !ParseDigits(s.substr(8, 2), typed.day))
        return bad;
    if (s.size() >= 16) {
        if (s[10] != ' ' || s[13] != ':') return bad;
        if (!ParseDigits(s.substr(11, 2), typed.hour) ||
            !ParseDigits(s.substr(14, 2), typed.minute))
            return bad;
    }
    if (s.size() == 19) {
        if (s[16] != ':' || !ParseDigits(s.substr(17, 2), typed.second)) return bad;
    }
    const bool dateAlone = s.size() == 10;
    if (dateAlone && dateOnly == DateOnly::DayEnd) {
        typed.hour = 23;
        typed.minute = 59;
        typed.second = 59;
    }
    if (!typed.exists()) return bad;

    std::optional<int64_t> t = FromLocal(typed, false);
    // The first moment of a day whose midnight daylight saving skips is
    // where the skipped hour ends.
    if (!t && dateAlone && dateOnly == DateOnly::DayStart) t = FromLocal(typed, true);
    if (!t) return {ParsedMoment::InGap, 0};
    return {IsReportMoment(*t) ? ParsedMoment::Ok : ParsedMoment::OutOfRange, *t};
}

std::string FormatMoment(int64_t t) {
    const std::tm local = LocalFields(t);
    char text[64] = "";
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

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
            return Period{now - kSecondsPerDay, now};
        case PeriodPreset::Last48Hours:
            return Period{now - 2 * kSecondsPerDay, now};
        case PeriodPreset::Last1Week:
            return Period{now - 7 * kSecondsPerDay, now};
        case PeriodPreset::Last2Weeks:
            return Period{now - 14 * kSecondsPerDay, now};
        case PeriodPreset::Today:
            return Period{DayStart(now), now};
        case PeriodPreset::Yesterday: {
            int64_t t = now - kSecondsPerDay;
            return Period{DayStart(t), DayEnd(t)};
        }
        case PeriodPreset::ThisWeek:
            return Period{DayStart(now - f.tm_wday * kSecondsPerDay), now};
        case PeriodPreset::PreviousWeek: {
            int64_t start = DayStart(now - (f.tm_wday + 7) * kSecondsPerDay);
            return Period{start, start + 7 * kSecondsPerDay - 1};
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
