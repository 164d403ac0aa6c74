// ComputeCalendar: the report's study time by local day, with streaks.
//
// Built on the history's reading of the study time (ReadCountedSessions):
// every session of the user with answers in scope is read once, with its
// sums and whether it lies wholly inside the period (the report's own
// condition, evaluated by the database as a column), so one pass serves
// both the period's rows and the streaks, which look at the whole history.
// A session adds its time to the local day of its StartTime: once to the
// day's total (each did once, as the report's total counts each answer
// once), and once per mode of its log (as the history's buckets do).
//
// Dates are days since the epoch in the proleptic Gregorian calendar, taken
// from the local fields localtime_r gives, so a day is a day however many
// hours it has.
#include "report/calendar.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <unordered_map>
#include <unordered_set>

#include "report/sections.h"

namespace report {

// Howard Hinnant's days_from_civil and civil_from_days.
int64_t DayNumber(const CivilDate& date) {
    const int64_t y = date.year - (date.month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t mp = (date.month + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + date.day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate DateOfDayNumber(int64_t dayNumber) {
    const int64_t z = dayNumber + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0)), month, day};
}

int WeekdayOf(int64_t dayNumber) {
    // 1970-01-01 was a Thursday.
    return static_cast<int>(((dayNumber + 4) % 7 + 7) % 7);
}

CivilDate LocalDate(int64_t time) {
    std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    if (!localtime_r(&t, &local)) return {};
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string DateText(const CivilDate& date) {
    return fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
}

const char* DayKindName(DayKind kind) {
    switch (kind) {
        case DayKind::Studied:
            return "studied";
        case DayKind::Rest:
            return "rest";
        case DayKind::Missed:
            return "missed";
        case DayKind::Future:
            return "future";
    }
    return "missed";
}

// One walk over every day from the first studied one to today (or the last
// studied one, if later), counting the rest days of each week as it goes:
// an unstudied day takes one while a streak runs and the week has one left,
// and is missed otherwise.  Taking the first free rest day is never worse
// than saving it, as every later unstudied day of the week needs one too.
StudyStreaks::StudyStreaks(const std::unordered_map<int64_t, double>& secondsByDay,
                           double goalSeconds, int restDaysPerWeek, int64_t today)
    : goalSeconds_(goalSeconds), restDays_(std::clamp(restDaysPerWeek, 0, 6)), today_(today) {
    std::vector<int64_t> studied;
    for (const auto& [day, seconds] : secondsByDay)
        if (CountsAsStudied(seconds)) studied.push_back(day);
    if (studied.empty()) return;
    std::sort(studied.begin(), studied.end());
    first_ = studied.front();
    const int64_t last = std::max(studied.back(), today);
    days_.resize(static_cast<std::size_t>(last - first_ + 1));
    auto next = studied.begin();
    int64_t streak = 0, runFrom = 0;
    int taken = 0;
    for (int64_t day = first_; day <= last; ++day) {
        if (WeekdayOf(day) == 0) taken = 0;
        Day& out = days_[static_cast<std::size_t>(day - first_)];
        if (next != studied.end() && *next == day) {
            ++next;
            if (streak == 0) runFrom = day;
            ++streak;
            out.kind = DayKind::Studied;
        } else if (day >= today) {
            streak = 0;
            out.kind = DayKind::Future;
        } else if (streak > 0 && taken < restDays_) {
            ++taken;
            out.kind = DayKind::Rest;
        } else {
            streak = 0;
            out.kind = DayKind::Missed;
        }
        out.streak = out.kind == DayKind::Future ? 0 : streak;
        out.runFrom = out.streak > 0 ? runFrom : 0;
        out.restTaken = taken;
    }
}

StudyStreaks::Day StudyStreaks::On(int64_t day) const {
    if (day >= first_ && day - first_ < static_cast<int64_t>(days_.size()))
        return days_[static_cast<std::size_t>(day - first_)];
    Day none;
    none.kind = day >= today_ ? DayKind::Future : DayKind::Missed;
    return none;
}

int64_t StudyStreaks::Current() const {
    const Day today = On(today_);
    return today.kind == DayKind::Studied ? today.streak : On(today_ - 1).streak;
}

int StudyStreaks::RestDaysLeftThisWeek() const {
    return std::max(restDays_ - On(today_).restTaken, 0);
}

namespace {

// The study seconds of `day` and the six days before it, over seven.
double AverageOfSevenDays(const std::unordered_map<int64_t, double>& secondsByDay, int64_t day) {
    double sum = 0;
    for (int64_t d = day - 6; d <= day; ++d)
        if (auto it = secondsByDay.find(d); it != secondsByDay.end()) sum += it->second;
    return sum / 7;
}

// Where shades 2 to kShadeSteps begin: the tops of the first four fifths of
// the studied days' times.
std::array<double, kShadeSteps - 1> ShadeLimits(
    const std::unordered_map<int64_t, double>& secondsByDay) {
    std::vector<double> studied;
    for (const auto& [day, seconds] : secondsByDay)
        if (seconds > 0) studied.push_back(seconds);
    std::sort(studied.begin(), studied.end());
    std::array<double, kShadeSteps - 1> limits{};
    if (studied.empty()) return limits;
    for (std::size_t i = 0; i < limits.size(); ++i) {
        std::size_t at = (i + 1) * studied.size() / kShadeSteps;
        limits[i] = studied[at > 0 ? at - 1 : 0];
    }
    return limits;
}

}  // namespace

Calendar ComputeCalendar(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                         int goalMinutes, int64_t now, int restDaysPerWeek) {
    std::vector<int32_t> modes = detail::StudyModes(request, db);
    const detail::LogModes logModes = detail::ReadLogModes(request, db, modes);
    return detail::CalendarOfSessions(request, std::move(modes), logModes,
                                      detail::ReadCountedSessions(request, db, true), goalMinutes,
                                      now, restDaysPerWeek);
}

namespace {

// The period's days, each empty, from its first moment's day to its last's.
std::vector<CalendarDay> DaysOfPeriod(const AnalysisRequest& request, std::size_t modes) {
    std::vector<CalendarDay> days;
    if (request.end <= request.start) return days;
    const int64_t last = DayNumber(LocalDate(request.end - 1));
    for (int64_t day = DayNumber(LocalDate(request.start)); day <= last; ++day) {
        CalendarDay row;
        row.date = DateOfDayNumber(day);
        row.weekday = WeekdayOf(day);
        row.modeSeconds.assign(modes, 0.0);
        days.push_back(std::move(row));
    }
    return days;
}

// Each session counted once: into its day of the period (its seconds,
// answers and modes) and into the seconds by day of the whole history, which
// it returns.
std::unordered_map<int64_t, double> CountSessions(
    Calendar& calendar, int64_t first, const detail::LogModes& logModes,
    const std::vector<detail::CountedSession>& sessions) {
    std::unordered_map<int64_t, double> secondsByDay;  // the whole history
    std::unordered_set<int32_t> inHistory, inPeriod;   // dids counted
    detail::SessionModes periodModes;
    for (const detail::CountedSession& session : sessions) {
        const int64_t day = DayNumber(LocalDate(session.startTime));
        if (inHistory.insert(session.did).second) secondsByDay[day] += session.seconds;
        if (!session.inPeriod || calendar.days.empty()) continue;
        const auto k = static_cast<std::size_t>(
            std::clamp<int64_t>(day - first, 0, static_cast<int64_t>(calendar.days.size()) - 1));
        CalendarDay& row = calendar.days[k];
        if (inPeriod.insert(session.did).second) {
            row.studySeconds += session.seconds;
            ++row.sessions;
            row.answers += std::llround(session.answers);
            row.correct += std::llround(session.correct);
        }
        periodModes.ForEachNewMode(logModes, session, [&](int mode) {
            row.modeSeconds[static_cast<std::size_t>(mode)] += session.seconds;
        });
    }
    return secondsByDay;
}

// The summary's figures beyond the period's days: the averages of its days
// so far, and of the whole history the last day studied, today's streak,
// rest days and study, and the last seven days' average.
void FinishSummary(CalendarSummary& summary,
                   const std::unordered_map<int64_t, double>& secondsByDay,
                   const StudyStreaks& streaks, int64_t today) {
    if (summary.studiedDays > 0)
        summary.averagePerStudiedDay =
            summary.totalSeconds / static_cast<double>(summary.studiedDays);
    if (summary.days > 0)
        summary.averagePerDay = summary.totalSeconds / static_cast<double>(summary.days);
    for (const auto& [day, seconds] : secondsByDay)
        if (seconds > 0 && (!summary.lastStudied || day > DayNumber(*summary.lastStudied)))
            summary.lastStudied = DateOfDayNumber(day);
    summary.currentStreak = streaks.Current();
    summary.restDaysLeft = streaks.RestDaysLeftThisWeek();
    if (auto it = secondsByDay.find(today); it != secondsByDay.end())
        summary.todaySeconds = it->second;
    summary.averageLast7Seconds = AverageOfSevenDays(secondsByDay, today);
}

}  // namespace

Calendar detail::CalendarOfSessions(const AnalysisRequest& request, std::vector<int32_t> modes,
                                    const LogModes& logModes,
                                    const std::vector<CountedSession>& sessions, int goalMinutes,
                                    int64_t now, int restDaysPerWeek) {
    Calendar calendar;
    calendar.goalMinutes = std::max(goalMinutes, 0);
    calendar.restDaysPerWeek = std::clamp(restDaysPerWeek, 0, 6);
    const double goalSeconds = calendar.goalMinutes * 60.0;
    calendar.modes = std::move(modes);

    const int64_t first = request.end > request.start ? DayNumber(LocalDate(request.start)) : 0;
    calendar.days = DaysOfPeriod(request, calendar.modes.size());

    const std::unordered_map<int64_t, double> secondsByDay =
        CountSessions(calendar, first, logModes, sessions);

    const int64_t today = DayNumber(LocalDate(now));
    const StudyStreaks streaks(secondsByDay, goalSeconds, calendar.restDaysPerWeek, today);
    calendar.shadeFrom = ShadeLimits(secondsByDay);
    CalendarSummary& summary = calendar.summary;
    for (std::size_t k = 0; k < calendar.days.size(); ++k) {
        CalendarDay& row = calendar.days[k];
        const int64_t day = first + static_cast<int64_t>(k);
        const StudyStreaks::Day streak = streaks.On(day);
        row.streak = streak.streak;
        row.kind = streak.kind;
        row.goalMet = streaks.CountsAsStudied(row.studySeconds);
        row.average7Seconds = AverageOfSevenDays(secondsByDay, day);
        // Days still to come (a year shown before its end) are not days
        // without study: the shares and averages leave them out.
        if (day <= today) {
            ++summary.days;
            if (row.goalMet) ++summary.goalDays;
            if (row.studySeconds > 0) ++summary.studiedDays;
            summary.totalSeconds += row.studySeconds;
        }
        if (row.streak > summary.longestStreak) {
            summary.longestStreak = row.streak;
            summary.longestFrom = DateOfDayNumber(streak.runFrom);
            summary.longestTo = row.date;
        }
    }
    FinishSummary(summary, secondsByDay, streaks, today);
    return calendar;
}

int ShadeOf(const Calendar& calendar, double seconds) {
    if (seconds <= 0) return 0;
    int shade = 1;
    for (double from : calendar.shadeFrom)
        if (seconds > from) ++shade;
    return shade;
}

std::string CalendarCsv(const Calendar& calendar) {
    std::string out = "date,study_sec,streak,sessions,answers,goal_met";
    for (int32_t mid : calendar.modes) out += fmt::format(",study_sec_m{}", mid);
    out += ",day_kind,avg7_sec\n";
    for (const CalendarDay& day : calendar.days) {
        out += DateText(day.date);
        out += fmt::sprintf(",%.15g", day.studySeconds);
        out +=
            fmt::format(",{},{},{},{}", day.streak, day.sessions, day.answers, day.goalMet ? 1 : 0);
        for (double seconds : day.modeSeconds) out += fmt::sprintf(",%.15g", seconds);
        out += fmt::sprintf(",%s,%.15g\n", DayKindName(day.kind), day.average7Seconds);
    }
    return out;
}

}  // namespace report
