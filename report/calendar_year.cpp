// The year as drawn: a day's square goes to column (its index in the year
// plus the weekday of 1 January) / 7 and to the row of its weekday, so the
// first column may begin below Sunday and the last end above Saturday.  The
// texts use the report's forms (report/format.h): its durations, its
// weekday names, its mode names.  A duration is shown in whole seconds,
// rounded down as the report shows its study time.
#include "report/calendar_year.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "report/format.h"

namespace report {
namespace {

// Negative seconds are raised to 0 before the floor, so 59.9 shows as 59 seconds and -0.5 as 0
// rather than -1.
std::string Duration(double seconds) {
    return FormatDuration(static_cast<int32_t>(std::floor(std::max(seconds, 0.0))));
}

std::string SlashDate(const CivilDate& date) {
    return fmt::format("{:04}/{:02}/{:02}", date.year, date.month, date.day);
}

// Entry m of modeSeconds belongs to entry m of calendar.modes, so the day must hold at least as
// many values as there are modes. Modes without time get no line. A rest day is tested before the
// streak because it too carries a streak above 0, the one it keeps alive, and would otherwise read
// as a further studied day.
std::string ToolTip(const Calendar& calendar, const CalendarDay& day) {
    std::string text = fmt::format("{}({})", SlashDate(day.date),
                                   kWeekdayNames.at(static_cast<std::size_t>(day.weekday)));
    text += "\n学習時間 : " + Duration(day.studySeconds);
    for (std::size_t m = 0; m < calendar.modes.size(); ++m)
        if (day.modeSeconds[m] > 0)
            text += fmt::format("\n  {} : {}", ModeName(calendar.modes[m]),
                                Duration(day.modeSeconds[m]));
    text += fmt::format("\nセッション : {} 回\n解答 : {} 問", day.sessions, day.answers);
    if (day.kind == DayKind::Rest)
        text += fmt::format("\n休息日 (連続 {} 日を維持)", day.streak);
    else if (day.streak > 0)
        text += fmt::format("\n連続 {} 日目", day.streak);
    // Without a goal, goalMet is still true on a day with study time, so the goal itself has to be
    // tested too.
    if (calendar.goalMinutes > 0 && day.goalMet) text += "\n目標達成";
    return text;
}

}  // namespace

// Dividing by 60 before the floor drops a started minute: an average of 1799 seconds gives 29.
std::string AverageLine(const Calendar& calendar) {
    const auto minutes =
        static_cast<int64_t>(std::floor(std::max(calendar.summary.averageLast7Seconds, 0.0) / 60));
    std::string line = fmt::format("今週の平均 {} 分", minutes);
    if (calendar.goalMinutes > 0) line += fmt::format("／目標 {} 分", calendar.goalMinutes);
    return line;
}

namespace {

std::vector<std::string> SummaryLines(const Calendar& calendar) {
    const CalendarSummary& s = calendar.summary;
    std::vector<std::string> lines;
    lines.push_back(fmt::format("現在の連続学習日数 : {} 日", s.currentStreak));
    std::string longest = fmt::format("最長の連続学習日数 : {} 日", s.longestStreak);
    if (s.longestStreak > 0)
        longest += fmt::format(" ({} 〜 {})", SlashDate(s.longestFrom), SlashDate(s.longestTo));
    lines.push_back(longest);
    // A period with no day up to today has s.days at 0, and the share is then 0 instead of a
    // division by zero. With 45 studied days of 60 it is 75.0.
    const double share =
        s.days > 0 ? 100.0 * static_cast<double>(s.studiedDays) / static_cast<double>(s.days) : 0;
    lines.push_back(
        fmt::format("学習日数 : {} 日 / {} 日 ({:.1f} %)", s.studiedDays, s.days, share));
    lines.push_back(fmt::format("平均学習時間 : 学習日 1 日あたり {}、全日 1 日あたり {}",
                                Duration(s.averagePerStudiedDay), Duration(s.averagePerDay)));
    if (calendar.goalMinutes > 0)
        lines.push_back(
            fmt::format("1 日の目標 : {} 分 (達成 {} 日)", calendar.goalMinutes, s.goalDays));
    lines.push_back(AverageLine(calendar));
    if (calendar.restDaysPerWeek > 0)
        lines.push_back(fmt::format("今週の休息日 : 残り {} 日 (週 {} 日まで)", s.restDaysLeft,
                                    calendar.restDaysPerWeek));
    return lines;
}

// Both ends must pass or there is no period at all. An end of -1 counts as no moment, even where
// it could be read as the second before the epoch.
std::optional<Period> HostPeriod(int64_t start, int64_t end) {
    if (start == -1 || end == -1 || !IsReportMoment(start) || !IsReportMoment(end))
        return std::nullopt;
    return Period{start, end};
}

}  // namespace

std::optional<Period> YearPeriod(int year) {
    return HostPeriod(MakeLocalTime(year, 1, 1, 0, 0, 0), MakeLocalTime(year + 1, 1, 1, 0, 0, 0));
}

// The end is asked for as last.day + 1, not as 86400 seconds later, so it stays a midnight when
// the clocks change. For 31 January this passes day 32, which MakeLocalTime has to carry into
// February.
std::optional<Period> DaysPeriod(const CivilDate& first, const CivilDate& last) {
    return HostPeriod(MakeLocalTime(first.year, first.month, first.day, 0, 0, 0),
                      MakeLocalTime(last.year, last.month, last.day + 1, 0, 0, 0));
}

// An empty period keeps its own moment; stepping back from one at midnight would give the day
// before.
CivilDate LastDayOf(int64_t start, int64_t end) { return LocalDate(end > start ? end - 1 : end); }

CalendarYear CalendarYearOf(const Calendar& calendar, int year, int64_t now) {
    CalendarYear out;
    out.year = year;
    out.goalMinutes = calendar.goalMinutes;
    out.restDaysPerWeek = calendar.restDaysPerWeek;
    const CivilDate today = LocalDate(now);
    const int64_t firstDay = DayNumber({year, 1, 1});
    const int firstWeekday = WeekdayOf(firstDay);
    for (const CalendarDay& day : calendar.days) {
        // A day of another year has no cell in this grid: its index would be negative or run on
        // past 31 December.
        if (day.date.year != year) continue;
        CalendarSquare square;
        square.date = day.date;
        // With 1 January on a Wednesday (3), that day is cell 3, column 0 and row 3, and 5 January
        // is cell 4 + 3 = 7, column 1 and row 0. A leap year beginning on a Saturday ends in cell
        // 365 + 6 = 371, column 53, and so needs 54 columns.
        const int cell = static_cast<int>(DayNumber(day.date) - firstDay) + firstWeekday;
        square.column = cell / 7;
        square.row = cell % 7;
        square.shade = ShadeOf(calendar, day.studySeconds);
        square.goalMet = calendar.goalMinutes > 0 && day.goalMet;
        square.rest = day.kind == DayKind::Rest;
        square.today = day.date == today;
        // Narrower than DayKind::Future, which also takes in today while it is not a studied day.
        square.future = day.date > today;
        square.average7Seconds = day.average7Seconds;
        square.toolTip = ToolTip(calendar, day);
        if (day.date.day == 1) out.months.push_back({square.column, day.date.month});
        out.columns = std::max(out.columns, square.column + 1);
        out.squares.push_back(std::move(square));
    }
    out.summary = SummaryLines(calendar);
    return out;
}

std::optional<CalendarYear> ComputeCalendarYear(const AnalysisRequest& request,
                                                const sqliteplus::StatementPtr& db, int year,
                                                int goalMinutes, int64_t now, int restDaysPerWeek) {
    const std::optional<Period> period = YearPeriod(year);
    if (!period) return std::nullopt;
    // The period is replaced in a copy, so the caller's request keeps its own. The fragments are
    // built only once both new ends are set, before ComputeCalendar uses the request.
    AnalysisRequest yearRequest = request;
    yearRequest.start = period->start;
    yearRequest.end = period->end;
    BuildSqlFragments(yearRequest);
    return CalendarYearOf(ComputeCalendar(yearRequest, db, goalMinutes, now, restDaysPerWeek), year,
                          now);
}

}  // namespace report
