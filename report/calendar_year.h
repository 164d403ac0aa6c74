// The study calendar a year at a time, as the window and the picture of
// orvtamo-report --calendar show it: the periods a year and a run of days
// stand for, and one year of a computed calendar laid out as squares in week
// columns, with each square's tooltip and the summary's lines in Japanese.
// Both front ends draw what this gives, so they say the same.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "report/calendar.h"
#include "report/calendar_types.h"
#include "report/period.h"

namespace report {

// From 1 January of `year` 00:00 to 1 January of the next year 00:00, local
// time; nothing when either end is not a moment the host's times hold.
std::optional<Period> YearPeriod(int year);

// From `first` 00:00 to the day after `last` 00:00, local time (first <=
// last); nothing when either end is not a moment the host's times hold.
std::optional<Period> DaysPeriod(const CivilDate& first, const CivilDate& last);

// The summary's line of the seven days' average ending today, in whole
// minutes (rounded down), against the goal when there is one:
// "今週の平均 N 分／目標 M 分".
std::string AverageLine(const Calendar& calendar);

// The day a period's calendar shows first, in the window and in the
// picture of orvtamo-report --calendar (whose year is this day's): the local
// day of the period's last moment (the moment before `end`, for a period
// with a length: a period ending at midnight is the day before's, at a new
// year's midnight the old year's).
CivilDate LastDayOf(int64_t start, int64_t end);

// The year of the calendar's days as drawn.  `calendar` was computed over
// YearPeriod(year); today is the local day of `now`.
CalendarYear CalendarYearOf(const Calendar& calendar, int year, int64_t now);

// The whole `year` of the calendar of `request`'s user and scope (the
// request prepared as for the report; its period replaced by the year's),
// with a daily goal of `goalMinutes` and `restDaysPerWeek` (ComputeCalendar),
// as drawn; nothing when the year reaches beyond the host's times.
std::optional<CalendarYear> ComputeCalendarYear(const AnalysisRequest& request,
                                                const sqliteplus::StatementPtr& db, int year,
                                                int goalMinutes, int64_t now,
                                                int restDaysPerWeek = 0);

}  // namespace report
