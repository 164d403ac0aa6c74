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
//
// Rest days: with N rest days a week, the first N days of a calendar week
// that are not studied while a streak runs keep it alive without adding to
// it.  With N = 0 a streak is the plain run of studied days.  Today, while it
// is not (yet) a studied day, is still to come: it neither breaks a streak
// nor takes a rest day.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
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

// What a day is to the streaks.  Future: after today, or today while it is
// not a studied day (it still can be).
enum class DayKind { Studied, Rest, Missed, Future };
// "studied", "rest", "missed", "future".
const char* DayKindName(DayKind kind);

// The streaks of one user's days (days since the epoch with their study
// seconds, each day once), by the rule above, with a daily goal of
// `goalSeconds` (0: any study counts).  Knows nothing of the database, so
// that every engine that speaks of streaks counts them here.
class StudyStreaks {
  public:
    struct Day {
        DayKind kind = DayKind::Missed;
        int64_t streak = 0;   // the streak as it stands on this day (kept on a rest day)
        int64_t runFrom = 0;  // its first day, when streak > 0
        int restTaken = 0;    // rest days of its week up to and including it
    };
    StudyStreaks(const std::unordered_map<int64_t, double>& secondsByDay, double goalSeconds,
                 int restDaysPerWeek, int64_t today);
    Day On(int64_t day) const;
    // Ending today, or yesterday when today is not (yet) a studied day.
    int64_t Current() const;
    // Rest days still free in the week of today.
    int RestDaysLeftThisWeek() const;
    bool CountsAsStudied(double seconds) const {
        return goalSeconds_ > 0 ? seconds >= goalSeconds_ : seconds > 0;
    }

  private:
    double goalSeconds_;
    int restDays_;
    int64_t today_;
    int64_t first_ = 0;  // the first studied day; days_[0] is its
    std::vector<Day> days_;
};

struct CalendarDay {
    CivilDate date;
    int weekday = 0;                  // 0 Sunday to 6 Saturday
    double studySeconds = 0;          // all modes, each session once
    std::vector<double> modeSeconds;  // per Calendar::modes
    int64_t sessions = 0;             // sessions with study time
    int64_t answers = 0;              // their answers (correct plus incorrect)
    int64_t correct = 0;              // of those, the correct ones
    int64_t streak = 0;               // studied days in a row ending here, 0 if not studied
    bool goalMet = false;             // studySeconds counts as a studied day
    DayKind kind = DayKind::Missed;
    // The study seconds of this day and the six before it over seven, from
    // the whole history in scope (as the streaks), not only the period.
    double average7Seconds = 0;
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
    // Of today, whatever the period: its study seconds (the whole history's
    // sessions begun today), the seven days' average ending today, and the
    // rest days still free this week.
    double todaySeconds = 0;
    double averageLast7Seconds = 0;
    int restDaysLeft = 0;
    // The last day of the whole history with study time, if any.
    std::optional<CivilDate> lastStudied;
};

struct Calendar {
    std::vector<int32_t> modes;  // the report's mode list, ascending
    std::vector<CalendarDay> days;
    CalendarSummary summary;
    int goalMinutes = 0;
    int restDaysPerWeek = 0;
    // Study seconds where shades 2 to kShadeSteps begin, taken from every
    // studied day of the user's whole history (so the same for any period).
    std::array<double, kShadeSteps - 1> shadeFrom{};
};

// The calendar of `request` (prepared as for the report: PrepareRequest)
// with a daily goal of `goalMinutes` (0 for none), "today" being the local
// day of `now`.  Reads its rows with a fixed number of statements, whatever
// the period's length.  A session that starts exactly at the end of the
// period, when that end is a midnight, is counted on the period's last day.
// `restDaysPerWeek` (0 to 6) as above.
Calendar ComputeCalendar(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                         int goalMinutes, int64_t now, int restDaysPerWeek = 0);

// The shade step of a day's study seconds, 0 to kShadeSteps.
int ShadeOf(const Calendar& calendar, double seconds);

// The rows as CSV: the header
// "date,study_sec,streak,sessions,answers,goal_met,study_sec_m<mid>...,day_kind,avg7_sec"
// (modes ascending), then one line per day, oldest first: the date as
// YYYY-MM-DD, seconds with "%.15g", goal_met as 0 or 1, day_kind by
// DayKindName; LF line ends.
std::string CalendarCsv(const Calendar& calendar);

}  // namespace report
