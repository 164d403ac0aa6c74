// The period presets at pinned "now"s, in Asia/Tokyo (no daylight saving:
// local time is UTC + 9 h), with the expected bounds written as calendar
// dates and converted here independently of the code under test.
#include "report/period.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using report::PeriodPreset;

// A UTC calendar moment as seconds since the epoch.
int64_t Utc(int year, int month, int day, int hour, int minute, int second) {
    // The braces zero every field, so members that are not assigned below, such as tm_isdst, hold
    // a defined value.
    std::tm f{};
    // struct tm counts years from 1900 and months from 0, so March 2026 is stored as 126 and 2.
    f.tm_year = year - 1900;
    f.tm_mon = month - 1;
    f.tm_mday = day;
    f.tm_hour = hour;
    f.tm_min = minute;
    f.tm_sec = second;
    // timegm reads the fields as UTC whatever TZ holds. The expected values therefore do not
    // depend on the zone a test sets, and the constants below can be computed during static
    // initialisation, before any SetUp has run.
    return static_cast<int64_t>(timegm(&f));
}

// A Japan Standard Time calendar moment as seconds since the epoch.
int64_t Jst(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    // A fixed offset is enough because these dates have no daylight saving: Jst(2026, 3, 18) is
    // 2026-03-17 15:00:00 UTC.
    return Utc(year, month, day, hour, minute, second) - 9 * 3600;
}

// Both bounds are inclusive. A period still running ends at now itself, a finished one at 23:59:59
// of its last day.
struct PresetCase {
    // Also becomes the suffix of the generated test's name, so it must be unique and may hold only
    // letters, digits and underscores.
    const char* name;
    PeriodPreset preset;
    int64_t now;
    int64_t start;
    int64_t end;
};

class Presets : public ::testing::TestWithParam<PresetCase> {
  protected:
    // Runs before each case's body. tzset makes the C library take up the new TZ before the code
    // under test converts to local time.
    void SetUp() override {
        ::setenv("TZ", "Asia/Tokyo", 1);
        ::tzset();
    }
};

TEST_P(Presets, GiveTheirPeriod) {
    const auto& c = GetParam();
    // The preset goes in as a plain integer code, which is what lets PresetCodes below try values
    // that no preset has.
    auto period = report::ComputePreset(static_cast<int>(c.preset), c.now);
    // ASSERT rather than EXPECT: it leaves the test here, so an empty optional is not dereferenced
    // below.
    ASSERT_TRUE(period.has_value());
    EXPECT_EQ(period->start, c.start);
    EXPECT_EQ(period->end, c.end);
}

// 2026-03-15 is a Sunday, 2026-03-21 a Saturday; 2024 is a leap year.
const int64_t kSunday = Jst(2026, 3, 15, 8, 0, 0);
// The last day of a week that starts on Sunday: its week began six days earlier, on the 15th, the
// same week that kSunday opens.
const int64_t kSaturday = Jst(2026, 3, 21, 23, 0, 0);
// The odd time of day tells the two kinds of preset apart: rolling ones keep 10:15:30 in their
// start, calendar ones go back to 00:00:00.
const int64_t kWednesday = Jst(2026, 3, 18, 10, 15, 30);

// The cases sit on calendar edges. 2026-01-01 is a Thursday whose week began on Sunday 2025-12-28,
// so the previous week is 12-21 to 12-27, wholly in the old year. Midnight itself belongs to the
// new day, so yesterday at 2026-01-01 00:00:00 is 12-31. From 31 March, stepping back a month must
// not turn into a 31 February that spills over into March: the result is 1 to 28 February, or to
// the 29th in 2024.
INSTANTIATE_TEST_SUITE_P(
    PinnedNow, Presets,
    ::testing::Values(
        PresetCase{"last24h", PeriodPreset::Last24Hours, kWednesday, Jst(2026, 3, 17, 10, 15, 30),
                   kWednesday},
        PresetCase{"last48h", PeriodPreset::Last48Hours, kWednesday, Jst(2026, 3, 16, 10, 15, 30),
                   kWednesday},
        PresetCase{"last_week", PeriodPreset::Last1Week, kWednesday, Jst(2026, 3, 11, 10, 15, 30),
                   kWednesday},
        PresetCase{"last_2_weeks", PeriodPreset::Last2Weeks, kWednesday,
                   Jst(2026, 3, 4, 10, 15, 30), kWednesday},
        PresetCase{"today", PeriodPreset::Today, kWednesday, Jst(2026, 3, 18), kWednesday},
        PresetCase{"yesterday_new_year", PeriodPreset::Yesterday, Jst(2026, 1, 1, 10, 15, 30),
                   Jst(2025, 12, 31), Jst(2025, 12, 31, 23, 59, 59)},
        PresetCase{"yesterday_at_midnight", PeriodPreset::Yesterday, Jst(2026, 1, 1),
                   Jst(2025, 12, 31), Jst(2025, 12, 31, 23, 59, 59)},
        PresetCase{"this_week_sunday", PeriodPreset::ThisWeek, kSunday, Jst(2026, 3, 15), kSunday},
        PresetCase{"this_week_saturday", PeriodPreset::ThisWeek, kSaturday, Jst(2026, 3, 15),
                   kSaturday},
        PresetCase{"previous_week_sunday", PeriodPreset::PreviousWeek, kSunday, Jst(2026, 3, 8),
                   Jst(2026, 3, 14, 23, 59, 59)},
        PresetCase{"previous_week_saturday", PeriodPreset::PreviousWeek, kSaturday, Jst(2026, 3, 8),
                   Jst(2026, 3, 14, 23, 59, 59)},
        PresetCase{"previous_week_new_year", PeriodPreset::PreviousWeek, Jst(2026, 1, 1, 12),
                   Jst(2025, 12, 21), Jst(2025, 12, 27, 23, 59, 59)},
        PresetCase{"this_month", PeriodPreset::ThisMonth, kWednesday, Jst(2026, 3, 1), kWednesday},
        PresetCase{"previous_month_january", PeriodPreset::PreviousMonth, Jst(2026, 1, 20, 12),
                   Jst(2025, 12, 1), Jst(2025, 12, 31, 23, 59, 59)},
        PresetCase{"previous_month_leap_march_first", PeriodPreset::PreviousMonth, Jst(2024, 3, 1),
                   Jst(2024, 2, 1), Jst(2024, 2, 29, 23, 59, 59)},
        PresetCase{"previous_month_leap_march_last", PeriodPreset::PreviousMonth,
                   Jst(2024, 3, 31, 23, 59, 59), Jst(2024, 2, 1), Jst(2024, 2, 29, 23, 59, 59)},
        PresetCase{"previous_month_plain_march", PeriodPreset::PreviousMonth, Jst(2026, 3, 31),
                   Jst(2026, 2, 1), Jst(2026, 2, 28, 23, 59, 59)},
        PresetCase{"this_year", PeriodPreset::ThisYear, kWednesday, Jst(2026, 1, 1), kWednesday},
        PresetCase{"previous_year", PeriodPreset::PreviousYear, kWednesday, Jst(2025, 1, 1),
                   Jst(2025, 12, 31, 23, 59, 59)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PresetCodes, OutsideTheTableGiveNothing) {
    for (int code : {-1, 12, 100})
        EXPECT_FALSE(report::ComputePreset(code, 1141948800).has_value()) << code;
}

// In a zone with daylight saving the previous week still starts at a local
// Sunday 00:00 and spans 604 799 s, even across the change (New York
// moved its clocks on Sunday 2026-03-08 at 02:00).
TEST(PresetCodes, PreviousWeekAcrossDaylightSaving) {
    const char* saved = std::getenv("TZ");
    // Copied at once, because the setenv below may change or free the storage that getenv's
    // pointer refers to.
    std::string restore = saved ? saved : "";
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    // This Wednesday's week began on Sunday 03-15, so the previous week starts on 03-08, the very
    // day the clocks change.
    auto period = report::ComputePreset(static_cast<int>(PeriodPreset::PreviousWeek),
                                        Utc(2026, 3, 18, 16, 0, 0));  // Wednesday 12:00 EDT
    ::setenv("TZ", restore.c_str(), 1);
    ::tzset();
    // Checked only after TZ is put back, since a failing ASSERT returns from the test at once.
    ASSERT_TRUE(period.has_value());
    // Midnight comes two hours before the change, so UTC-5 still applies and 00:00 is 05:00 UTC.
    EXPECT_EQ(period->start, Utc(2026, 3, 8, 5, 0, 0));  // Sunday 00:00 EST
    // 7 * 86400 - 1 seconds of elapsed time. As 03-08 has only 23 hours, the end is 03-15 04:59:59
    // UTC, which a New York clock shows as Sunday 00:59:59, not Saturday 23:59:59.
    EXPECT_EQ(period->end - period->start, 604799);
}

// Typed moments in zones with and without daylight saving: the forms, the
// calendar, a date alone as the start or the end of its day, a skipped local
// time, a repeated one (the earlier), and the host's 32-bit range.
TEST(TypedMoments, ReadInTheirZone) {
    using Status = report::ParsedMoment::Status;
    using report::DateOnly;
    struct Case {
        const char* tz;
        const char* text;
        DateOnly dateOnly;
        Status status;
        int64_t seconds;  // when Ok
    };
    const Case cases[] = {
        {"Asia/Tokyo", "2006-03-10", DateOnly::DayStart, Status::Ok, Jst(2006, 3, 10)},
        {"Asia/Tokyo", "2006-03-10", DateOnly::DayEnd, Status::Ok, Jst(2006, 3, 10, 23, 59, 59)},
        {"Asia/Tokyo", "2006-03-10 09:00", DateOnly::DayEnd, Status::Ok, Jst(2006, 3, 10, 9)},
        {"Asia/Tokyo", "2006-03-10 09:00:30", DateOnly::DayStart, Status::Ok,
         Jst(2006, 3, 10, 9, 0, 30)},
        {"Asia/Tokyo", "2024-02-29", DateOnly::DayStart, Status::Ok, Jst(2024, 2, 29)},
        {"Asia/Tokyo", "2026-02-29", DateOnly::DayStart, Status::BadForm, 0},
        {"Asia/Tokyo", "2026-04-31", DateOnly::DayEnd, Status::BadForm, 0},
        {"Asia/Tokyo", "2100-02-29", DateOnly::DayStart, Status::BadForm, 0},
        {"Asia/Tokyo", "2026-13-01", DateOnly::DayStart, Status::BadForm, 0},
        {"Asia/Tokyo", "2026-01-01 24:00", DateOnly::DayStart, Status::BadForm, 0},
        {"Asia/Tokyo", "2026-01-01 10:00:60", DateOnly::DayStart, Status::BadForm, 0},
        {"Asia/Tokyo", "2026-01-01T10:00", DateOnly::DayStart, Status::BadForm, 0},
        {"Asia/Tokyo", "@-5", DateOnly::DayStart, Status::OutOfRange, 0},
        {"Asia/Tokyo", "@", DateOnly::DayStart, Status::BadForm, 0},
        {"Asia/Tokyo", "@1x", DateOnly::DayStart, Status::BadForm, 0},
        // The moments a report can show: 1970-01-01 00:00:01 UTC (the heading
        // shows the epoch as unset and earlier moments as nothing) to the end of
        // the host's 32-bit times, 2038-01-19 03:14:07 UTC.
        {"Asia/Tokyo", "@0", DateOnly::DayStart, Status::OutOfRange, 0},
        {"Asia/Tokyo", "@1", DateOnly::DayStart, Status::Ok, 1},
        {"Asia/Tokyo", "@-2147483648", DateOnly::DayStart, Status::OutOfRange, 0},
        {"Asia/Tokyo", "@-2147483649", DateOnly::DayStart, Status::OutOfRange, 0},
        {"Asia/Tokyo", "@2147483647", DateOnly::DayStart, Status::Ok, 2147483647},
        {"Asia/Tokyo", "@2147483648", DateOnly::DayStart, Status::OutOfRange, 0},
        {"Asia/Tokyo", "@99999999999999999999", DateOnly::DayStart, Status::OutOfRange, 0},
        {"Asia/Tokyo", "1970-01-01 09:00:01", DateOnly::DayStart, Status::Ok, 1},
        {"Asia/Tokyo", "1970-01-01 09:00:00", DateOnly::DayStart, Status::OutOfRange, 0},
        {"Asia/Tokyo", "1960-06-01", DateOnly::DayStart, Status::OutOfRange, 0},
        {"Asia/Tokyo", "2038-01-19 12:14:07", DateOnly::DayStart, Status::Ok, 2147483647},
        {"Asia/Tokyo", "2038-01-19 12:14:08", DateOnly::DayStart, Status::OutOfRange, 0},
        {"Asia/Tokyo", "2038-01-19", DateOnly::DayEnd, Status::OutOfRange, 0},
        {"UTC", "0001-01-01", DateOnly::DayStart, Status::OutOfRange, 0},
        // New York skips 02:00-02:59 on 2026-03-08 and repeats 01:00-01:59
        // on 2026-11-01: first in EDT (UTC-4), then in EST (UTC-5).
        {"America/New_York", "2026-03-08 02:30", DateOnly::DayStart, Status::InGap, 0},
        {"America/New_York", "2026-03-08 01:59:59", DateOnly::DayStart, Status::Ok,
         Utc(2026, 3, 8, 6, 59, 59)},
        {"America/New_York", "2026-03-08 03:00", DateOnly::DayStart, Status::Ok,
         Utc(2026, 3, 8, 7, 0, 0)},
        {"America/New_York", "2026-11-01 01:30", DateOnly::DayStart, Status::Ok,
         Utc(2026, 11, 1, 5, 30, 0)},
        {"America/New_York", "2026-11-01 00:59:59", DateOnly::DayStart, Status::Ok,
         Utc(2026, 11, 1, 4, 59, 59)},
        {"America/New_York", "2026-11-01 02:00", DateOnly::DayStart, Status::Ok,
         Utc(2026, 11, 1, 7, 0, 0)},
        // Santiago skips the midnight of 2026-09-06: that day begins at 01:00
        // (UTC-3); its midnight typed in full does not exist.
        {"America/Santiago", "2026-09-06", DateOnly::DayStart, Status::Ok,
         Utc(2026, 9, 6, 4, 0, 0)},
        {"America/Santiago", "2026-09-06 00:00", DateOnly::DayStart, Status::InGap, 0},
        {"America/Santiago", "2026-09-05", DateOnly::DayEnd, Status::Ok,
         Utc(2026, 9, 6, 3, 59, 59)},
    };
    const char* saved = std::getenv("TZ");
    const std::string restore = saved ? saved : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + c.text);
        ::setenv("TZ", c.tz, 1);
        ::tzset();
        const report::ParsedMoment t = report::ParseMoment(c.text, c.dateOnly);
        EXPECT_EQ(t.status, c.status);
        if (c.status == Status::Ok) {
            EXPECT_EQ(t.seconds, c.seconds);
            EXPECT_EQ(report::ParseMoment(report::FormatMoment(t.seconds)).seconds, t.seconds);
        }
    }
    ::setenv("TZ", restore.c_str(), 1);
    ::tzset();
}

}  // namespace
