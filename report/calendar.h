// The study calendar: one row per local calendar day that a request's period
// touches, with the study time of that day counted as the report counts it,
// and how many days in a row the user has studied up to it.  Knows nothing of
// the window.
//
// A day's study time is the report's (answers with ReplySec > 0 in scope, of
// the sessions wholly inside the period), each session put on the local day
// of its StartTime, so over a period the rows add up to the report's 学習時間,
// in total and per mode.  Streaks look further: every session of the user in
// scope, whether inside the period or not.  A day counts as studied when its
// time is above 0 or, with a daily goal of G minutes, at least G x 60
// seconds.  Days are the machine's local calendar days (a day of 23 or 25
// hours across a daylight-saving change is one day); weeks begin on Sunday.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "db/sqliteplus.h"
#include "report/calendar_types.h"
#include "report/report.h"

namespace report {

// Days since 1970-01-01 of a date (proleptic Gregorian), and back.
int64_t DayNumber(const CivilDate& date);
CivilDate DateOfDayNumber(int64_t dayNumber);
// 0 Sunday to 6 Saturday.
int WeekdayOf(int64_t dayNumber);
// The local date of a moment.
CivilDate LocalDate(int64_t time);
// "YYYY-MM-DD".
std::string DateText(const CivilDate& date);

struct CalendarDay {
    CivilDate date;
    int weekday = 0;                  // 0 Sunday to 6 Saturday
    double studySeconds = 0;          // all modes, each session once
    std::vector<double> modeSeconds;  // per Calendar::modes
    int64_t sessions = 0;             // sessions with study time
    int64_t answers = 0;              // their answers (correct plus incorrect)
    int64_t streak = 0;               // studied days in a row ending here, 0 if not studied
    bool goalMet = false;             // studySeconds counts as a studied day
};

struct CalendarSummary {
    // Ending today, or yesterday when today is not (yet) a studied day.
    int64_t currentStreak = 0;
    // The longest run of studied days that ends on a day of the period
    // (begun before it, perhaps); 0 and no dates when there is none.
    int64_t longestStreak = 0;
    CivilDate longestFrom, longestTo;
    int64_t days = 0;         // days the period touches, up to today
    int64_t studiedDays = 0;  // of those, days with study time
    int64_t goalDays = 0;     // of those, days that count as studied (goalMet)
    double totalSeconds = 0;  // on those days
    double averagePerStudiedDay = 0;
    double averagePerDay = 0;
};

struct Calendar {
    std::vector<int32_t> modes;  // the report's mode list, ascending
    std::vector<CalendarDay> days;
    CalendarSummary summary;
    int goalMinutes = 0;
    // Study seconds where shades 2 to kShadeSteps begin, taken from every
    // studied day of the user's whole history (so the same for any period).
    std::array<double, kShadeSteps - 1> shadeFrom{};
};

// The calendar of `request` (prepared as for the report: PrepareRequest)
// with a daily goal of `goalMinutes` (0 for none), "today" being the local
// day of `now`.  Reads its rows with a fixed number of statements, whatever
// the period's length.  A session that starts exactly at the end of the
// period, when that end is a midnight, is counted on the period's last day.
Calendar ComputeCalendar(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                         int goalMinutes, int64_t now);

// The shade step of a day's study seconds, 0 to kShadeSteps.
int ShadeOf(const Calendar& calendar, double seconds);

// The rows as CSV: the header
// "date,study_sec,streak,sessions,answers,goal_met,study_sec_m<mid>..."
// (modes ascending), then one line per day, oldest first: the date as
// YYYY-MM-DD, seconds with "%.15g", goal_met as 0 or 1; LF line ends.
std::string CalendarCsv(const Calendar& calendar);

}  // namespace report
