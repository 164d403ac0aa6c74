// The study calendar's plain types: a local calendar date, the shade steps
// of a day's square, and one year of the calendar as it is drawn (its
// squares in week columns, its month labels, its summary's lines).  Plain
// data only, with no database behind it, so that the calendar's view in
// charts/ and the plug-in of orvtamo-report can hold a year without the code
// that computes it (report/calendar.h, report/calendar_year.h).
#pragma once

#include <compare>
#include <string>
#include <vector>

namespace report {

// A local calendar date.
struct CivilDate {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    auto operator<=>(const CivilDate&) const = default;
};

// The shade steps of a square: 0 for a day without study, 1 to kShadeSteps.
inline constexpr int kShadeSteps = 5;

// A day's square: its place in the grid, its shade and marks, its tooltip.
struct CalendarSquare {
    CivilDate date;
    int column = 0;  // the week, 0 being the week of 1 January (weeks begin on Sunday)
    int row = 0;     // the weekday, 0 Sunday to 6 Saturday
    int shade = 0;   // 0 to kShadeSteps
    bool goalMet = false;
    bool rest = false;    // a rest day: not studied, the streak kept
    bool future = false;  // after today
    bool today = false;
    double average7Seconds = 0;  // the seven days' average ending on this day
    std::string toolTip;  // UTF-8 lines: the date, the time in all and per mode, sessions, answers
};

struct CalendarMonthLabel {
    int column = 0;  // the week holding the month's 1st
    int month = 1;
};

struct CalendarYear {
    int year = 0;
    int columns = 0;                         // 53, or 54 when 31 December falls in a 54th week
    std::vector<CalendarSquare> squares;     // one per day, 1 January first
    std::vector<CalendarMonthLabel> months;  // twelve
    std::vector<std::string> summary;        // the summary's lines
    int goalMinutes = 0;                     // 0: no goal, no outline in the legend
    int restDaysPerWeek = 0;                 // 0: no rest days, none in the legend
};

}  // namespace report
