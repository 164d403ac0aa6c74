// TodayStatusOf, TodayLine, TodayJson: today's status against the goal.
#include "report/today.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "report/format.h"

namespace report {
namespace {

using Json = nlohmann::ordered_json;

inline constexpr int kSchemaVersion = 1;

// The report's duration without the padding of a lone seconds figure.
std::string Duration(int64_t seconds) {
    // The clamp comes before the narrowing cast: a negative count becomes 0, and one above
    // INT32_MAX is shown as that maximum instead of wrapping.
    std::string text =
        FormatDuration(static_cast<int32_t>(std::clamp<int64_t>(seconds, 0, INT32_MAX)));
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

// Rounded in the opposite direction from LeftSeconds. With a 10-minute goal and 599.5 seconds
// studied, this gives 599 while LeftSeconds turns the remaining 0.5 into 1, so the line never
// shows an unmet goal with nothing left.
int64_t ShownSeconds(double seconds) {
    return static_cast<int64_t>(std::floor(std::max(seconds, 0.0)));
}
int64_t LeftSeconds(double seconds) {
    return static_cast<int64_t>(std::ceil(std::max(seconds, 0.0)));
}

}  // namespace

TodayStatus TodayStatusOf(const Calendar& calendar, int64_t now) {
    TodayStatus status;
    status.date = LocalDate(now);
    const CalendarSummary& s = calendar.summary;
    status.studySeconds = s.todaySeconds;
    status.goalMinutes = calendar.goalMinutes;
    const double goalSeconds = calendar.goalMinutes * 60.0;
    // Compares the unrounded seconds, so 599.5 does not meet a goal of 600. Without a goal, any
    // time above zero counts.
    status.met = goalSeconds > 0 ? s.todaySeconds >= goalSeconds : s.todaySeconds > 0;
    status.leftSeconds = status.met || goalSeconds <= 0 ? 0 : goalSeconds - s.todaySeconds;
    status.streak = s.currentStreak;
    // Once today is met, the calendar's streak already includes it, and adding one would count the
    // day twice. An unmet 12 gives 13; a met 13 stays 13.
    status.streakIfMet = status.met ? s.currentStreak : s.currentStreak + 1;
    status.restDaysPerWeek = calendar.restDaysPerWeek;
    status.restDaysLeft = s.restDaysLeft;
    status.average7Seconds = s.averageLast7Seconds;
    return status;
}

std::string TodayLine(const TodayStatus& status) {
    std::string line = "今日 " + Duration(ShownSeconds(status.studySeconds));
    if (status.goalMinutes > 0) {
        line += fmt::format("／目標 {}分", status.goalMinutes);
        line +=
            status.met ? "（達成）" : "（あと " + Duration(LeftSeconds(status.leftSeconds)) + "）";
    } else {
        line += "／目標なし";
    }
    line += fmt::format("・連続 {} 日", status.streak);
    // The wording follows the rule for met: with a goal the day has to reach it, without one any
    // study is enough.
    if (!status.met)
        line += fmt::format("（今日{}で {} 日）", status.goalMinutes > 0 ? "達成" : "学習",
                            status.streakIfMet);
    if (status.restDaysPerWeek > 0)
        line += fmt::format("・今週の休息日 残り {} 日", status.restDaysLeft);
    return line;
}

std::string TodayJson(const TodayStatus& status, int32_t uid, const std::string& userName,
                      bool pretty) {
    Json out;
    out["schema"] = kSchemaVersion;
    out["date"] = DateText(status.date);
    out["user"] = {{"uid", uid}, {"name", userName}};
    out["study_sec"] = ShownSeconds(status.studySeconds);
    out["goal_min"] = status.goalMinutes;
    // Null means there is no goal, which keeps it apart from 0, a goal already met.
    out["left_sec"] =
        status.goalMinutes > 0 ? Json(LeftSeconds(status.leftSeconds)) : Json(nullptr);
    out["met"] = status.met;
    out["streak"] = status.streak;
    out["streak_if_met"] = status.streakIfMet;
    out["rest_days_per_week"] = status.restDaysPerWeek;
    out["rest_days_left"] = status.restDaysLeft;
    // Written as the unrounded double, unlike study_sec and left_sec, which are whole seconds.
    out["avg7_sec"] = status.average7Seconds;
    out["line"] = TodayLine(status);
    // The replace handler turns ill-formed UTF-8, as a stored user name may hold, into U+FFFD; the
    // default handler would throw. An indent of -1 puts the object on one line.
    return out.dump(pretty ? 2 : -1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace report
