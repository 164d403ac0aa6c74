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

namespace {

// The runs of studied days of the whole history: for each studied day, the
// length of the run that ends on it.
class Streaks {
  public:
    Streaks(const std::unordered_map<int64_t, double>& secondsByDay, double goalSeconds) {
        for (const auto& [day, seconds] : secondsByDay)
            if (goalSeconds > 0 ? seconds >= goalSeconds : seconds > 0) days_.push_back(day);
        std::sort(days_.begin(), days_.end());
        lengths_.resize(days_.size());
        for (std::size_t i = 0; i < days_.size(); ++i)
            lengths_[i] = i > 0 && days_[i - 1] == days_[i] - 1 ? lengths_[i - 1] + 1 : 1;
    }
    int64_t EndingOn(int64_t day) const {
        auto it = std::lower_bound(days_.begin(), days_.end(), day);
        return it != days_.end() && *it == day
                   ? lengths_[static_cast<std::size_t>(it - days_.begin())]
                   : 0;
    }

  private:
    std::vector<int64_t> days_;
    std::vector<int64_t> lengths_;
};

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
                         int goalMinutes, int64_t now) {
    Calendar calendar;
    calendar.goalMinutes = std::max(goalMinutes, 0);
    const double goalSeconds = calendar.goalMinutes * 60.0;
    auto countsAsStudied = [&](double seconds) {
        return goalSeconds > 0 ? seconds >= goalSeconds : seconds > 0;
    };
    calendar.modes = detail::StudyModes(request, db);

    int64_t first = 0;
    if (request.end > request.start) {
        first = DayNumber(LocalDate(request.start));
        const int64_t last = DayNumber(LocalDate(request.end - 1));
        for (int64_t day = first; day <= last; ++day) {
            CalendarDay row;
            row.date = DateOfDayNumber(day);
            row.weekday = WeekdayOf(day);
            row.modeSeconds.assign(calendar.modes.size(), 0.0);
            calendar.days.push_back(std::move(row));
        }
    }

    const detail::LogModes logModes = detail::ReadLogModes(request, db, calendar.modes);
    std::unordered_map<int64_t, double> secondsByDay;  // the whole history
    std::unordered_set<int32_t> inHistory, inPeriod;   // dids counted
    detail::SessionModes periodModes;
    for (const detail::CountedSession& session : detail::ReadCountedSessions(request, db, true)) {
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
        }
        periodModes.ForEachNewMode(logModes, session, [&](int mode) {
            row.modeSeconds[static_cast<std::size_t>(mode)] += session.seconds;
        });
    }

    const Streaks streaks(secondsByDay, goalSeconds);
    calendar.shadeFrom = ShadeLimits(secondsByDay);
    CalendarSummary& summary = calendar.summary;
    const int64_t today = DayNumber(LocalDate(now));
    for (std::size_t k = 0; k < calendar.days.size(); ++k) {
        CalendarDay& row = calendar.days[k];
        const int64_t day = first + static_cast<int64_t>(k);
        row.streak = streaks.EndingOn(day);
        row.goalMet = countsAsStudied(row.studySeconds);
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
            summary.longestFrom = DateOfDayNumber(day - row.streak + 1);
            summary.longestTo = row.date;
        }
    }
    if (summary.studiedDays > 0)
        summary.averagePerStudiedDay =
            summary.totalSeconds / static_cast<double>(summary.studiedDays);
    if (summary.days > 0)
        summary.averagePerDay = summary.totalSeconds / static_cast<double>(summary.days);
    summary.currentStreak = streaks.EndingOn(today);
    if (summary.currentStreak == 0) summary.currentStreak = streaks.EndingOn(today - 1);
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
    out += '\n';
    for (const CalendarDay& day : calendar.days) {
        out += DateText(day.date);
        out += fmt::sprintf(",%.15g", day.studySeconds);
        out +=
            fmt::format(",{},{},{},{}", day.streak, day.sessions, day.answers, day.goalMet ? 1 : 0);
        for (double seconds : day.modeSeconds) out += fmt::sprintf(",%.15g", seconds);
        out += '\n';
    }
    return out;
}

}  // namespace report
