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
    std::tm f{};
    f.tm_year = year - 1900;
    f.tm_mon = month - 1;
    f.tm_mday = day;
    f.tm_hour = hour;
    f.tm_min = minute;
    f.tm_sec = second;
    return static_cast<int64_t>(timegm(&f));
}

// A Japan Standard Time calendar moment as seconds since the epoch.
int64_t Jst(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return Utc(year, month, day, hour, minute, second) - 9 * 3600;
}

struct PresetCase {
    const char* name;
    PeriodPreset preset;
    int64_t now;
    int64_t start;
    int64_t end;
};

class Presets : public ::testing::TestWithParam<PresetCase> {
  protected:
    void SetUp() override {
        ::setenv("TZ", "Asia/Tokyo", 1);
        ::tzset();
    }
};

TEST_P(Presets, GiveTheirPeriod) {
    const auto& c = GetParam();
    auto period = report::ComputePreset(static_cast<int>(c.preset), c.now);
    ASSERT_TRUE(period.has_value());
    EXPECT_EQ(period->start, c.start);
    EXPECT_EQ(period->end, c.end);
}

// 2026-03-15 is a Sunday, 2026-03-21 a Saturday; 2024 is a leap year.
const int64_t kSunday = Jst(2026, 3, 15, 8, 0, 0);
const int64_t kSaturday = Jst(2026, 3, 21, 23, 0, 0);
const int64_t kWednesday = Jst(2026, 3, 18, 10, 15, 30);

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
    std::string restore = saved ? saved : "";
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    auto period = report::ComputePreset(static_cast<int>(PeriodPreset::PreviousWeek),
                                        Utc(2026, 3, 18, 16, 0, 0));  // Wednesday 12:00 EDT
    ::setenv("TZ", restore.c_str(), 1);
    ::tzset();
    ASSERT_TRUE(period.has_value());
    EXPECT_EQ(period->start, Utc(2026, 3, 8, 5, 0, 0));  // Sunday 00:00 EST
    EXPECT_EQ(period->end - period->start, 604799);
}

}  // namespace
