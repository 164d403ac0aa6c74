// Today's status against the daily goal, as orvtamo-report --today prints it
// and orvtamo-remind shows it: today's study time, the goal and what is left
// of it, the streak as it stands and what it becomes if today meets the goal.
// Taken from the study calendar (report/calendar.h), so the figures are the
// calendar's: today's time is of every session of the user in scope begun
// today, and the streak follows the calendar's rule, rest days included.
#pragma once

#include <cstdint>
#include <string>

#include "report/calendar.h"
#include "report/calendar_types.h"

namespace report {

struct TodayStatus {
    CivilDate date;
    double studySeconds = 0;
    int goalMinutes = 0;      // 0: no goal (any study meets it)
    bool met = false;         // today counts as a studied day
    double leftSeconds = 0;   // to the goal; 0 when met or without a goal
    int64_t streak = 0;       // as it stands (through yesterday while not met)
    int64_t streakIfMet = 0;  // what it becomes when today meets the goal
    int restDaysPerWeek = 0;
    int restDaysLeft = 0;  // this week
    double average7Seconds = 0;
};

// The status of the local day of `now`, from a calendar computed with that
// `now` (any period: the figures of today are of the whole history).
TodayStatus TodayStatusOf(const Calendar& calendar, int64_t now);

// The one line, e.g.
// "今日 3分12秒／目標 10分（あと 6分48秒）・連続 12 日（今日達成で 13 日）".
// Seconds shown are rounded down, what is left rounded up, so a goal is
// never shown as reached before it is.
std::string TodayLine(const TodayStatus& status);

// The status as one JSON object (docs/today.schema.json), with the user's
// id and name and the line; indented with `pretty`.
std::string TodayJson(const TodayStatus& status, int32_t uid, const std::string& userName,
                      bool pretty);

}  // namespace report
