// The report's figures as one JSON object, for programs that would
// otherwise parse the Japanese text: the same numbers, named.
//
// The shape (docs/report.schema.json holds it as a JSON Schema):
//
//   {"schema": 1,
//    "period": {"start", "end", "start_text", "end_text"},
//    "user": {"uid", "name"},
//    "scope": {"kind": "all" | "smart" | "set", "sid", "path"},
//    "include_unlearned",
//    "sets": [the 使用問題集 line's paths, in its order],
//    "study": {"total_sec", "per_day_sec"},
//    "modes": [{"mid", "name", "study_sec", "lowrate": {"start", "end"},
//               "progress": {"pass", "done", "total"} or null}, ...],
//    "grades": {"S": {"start", "end"}, ..., "F": {...}}}
//
// Where the text leaves a line out, so does the object: grade S is absent
// while the report shows no S line, "progress" is null without the progress
// section, and "path" is null when the scope names no set.  Keys come in the
// order above (an ordered object), so that a person reading the output
// finds them where the text has them.  The texts are the report's own
// forms; any byte that is not valid UTF-8 (a damaged host file) becomes
// U+FFFD rather than making the output unreadable.
#include <nlohmann/json.hpp>

#include "model/model.h"
#include "report/calendar.h"
#include "report/format.h"
#include "report/overview.h"
#include "report/report.h"
#include "report/sections.h"

namespace report {

namespace {

using Json = nlohmann::ordered_json;

inline constexpr int kSchemaVersion = 1;

Json FromTo(int32_t atStart, int32_t atEnd) { return Json{{"start", atStart}, {"end", atEnd}}; }

}  // namespace

std::string ReportJson(const ReportFigures& figures, const sqliteplus::StatementPtr& db,
                       bool pretty) {
    using detail::Low32;
    Json scope = {{"kind", ScopeNameOf(figures.scope)}, {"sid", figures.sid}, {"path", nullptr}};
    if (std::string path; figures.sid > 0 && model::getElementPath(db, figures.sid, path))
        scope["path"] = path;

    Json modes = Json::array();
    for (const ReportFigures::Mode& mode : figures.modes) {
        Json progress = nullptr;
        if (figures.hasProgress)
            progress = {{"pass", mode.progress.pass},
                        {"done", mode.progress.done},
                        {"total", mode.progress.total}};
        modes.push_back({{"mid", mode.mid},
                         {"name", ModeName(mode.mid)},
                         {"study_sec", mode.studySeconds},
                         {"lowrate", FromTo(mode.lowRateAtStart, mode.lowRateAtEnd)},
                         {"progress", std::move(progress)}});
    }

    Json grades = Json::object();
    for (const ReportFigures::Grade& grade : figures.grades)
        if (grade.shown) grades[std::string(1, grade.name)] = FromTo(grade.atStart, grade.atEnd);

    Json report = {
        {"schema", kSchemaVersion},
        {"period",
         {{"start", figures.start},
          {"end", figures.end},
          {"start_text", FormatDateTime(Low32(figures.start))},
          {"end_text", FormatDateTime(Low32(figures.end))}}},
        {"user", {{"uid", figures.uid}, {"name", model::getUserName(db, figures.uid)}}},
        {"scope", std::move(scope)},
        {"include_unlearned", figures.includeUnlearned},
        {"sets", figures.sets},
        {"study",
         {{"total_sec", figures.studySeconds}, {"per_day_sec", figures.studySecondsPerDay}}},
        {"modes", std::move(modes)},
        {"grades", std::move(grades)}};
    return report.dump(pretty ? 2 : -1, ' ', false, Json::error_handler_t::replace);
}

// The users overview (docs/users-overview.schema.json):
//
//   {"schema": 1, "period": {...as above}, "scope": {"kind", "sid"},
//    "include_unlearned", "goal_minutes", "rest_days_per_week", "modes": [{"mid", "name"}, ...],
//    "users": [{"uid", "name", "study": {"total_sec", "per_day_sec"},
//               "sessions", "answers", "correct", "correct_rate" or null,
//               "days_studied", "goal_days", "current_streak",
//               "longest_streak", "last_studied": "YYYY-MM-DD" or null,
//               "lowrate": {"start", "end"}, "grades": {"S".."F"},
//               "modes": [{"mid", "study_sec", "lowrate"}, ...]}, ...]}
std::string UsersOverviewJson(const UsersOverview& overview, bool pretty) {
    using detail::Low32;
    Json modes = Json::array();
    for (int32_t mid : overview.modes) modes.push_back({{"mid", mid}, {"name", ModeName(mid)}});
    Json users = Json::array();
    for (const UserOverview& user : overview.users) {
        Json grades = Json::object();
        for (const ReportFigures::Grade& grade : user.grades)
            if (grade.shown)
                grades[std::string(1, grade.name)] = FromTo(grade.atStart, grade.atEnd);
        Json userModes = Json::array();
        for (const UserOverview::Mode& mode : user.modes)
            userModes.push_back({{"mid", mode.mid},
                                 {"study_sec", mode.studySeconds},
                                 {"lowrate", FromTo(mode.lowRateAtStart, mode.lowRateAtEnd)}});
        Json rate = nullptr;
        if (auto r = user.CorrectRate()) rate = *r;
        Json last = nullptr;
        if (user.lastStudied) last = DateText(*user.lastStudied);
        users.push_back(
            {{"uid", user.uid},
             {"name", user.name},
             {"study",
              {{"total_sec", user.studySeconds}, {"per_day_sec", user.studySecondsPerDay}}},
             {"sessions", user.sessions},
             {"answers", user.answers},
             {"correct", user.correct},
             {"correct_rate", std::move(rate)},
             {"days_studied", user.daysStudied},
             {"goal_days", user.goalDays},
             {"current_streak", user.currentStreak},
             {"longest_streak", user.longestStreak},
             {"last_studied", std::move(last)},
             {"lowrate", {{"start", user.lowRateAtStart}, {"end", user.lowRateAtEnd}}},
             {"grades", std::move(grades)},
             {"modes", std::move(userModes)}});
    }
    Json out = {{"schema", kSchemaVersion},
                {"period",
                 {{"start", overview.start},
                  {"end", overview.end},
                  {"start_text", FormatDateTime(Low32(overview.start))},
                  {"end_text", FormatDateTime(Low32(overview.end))}}},
                {"scope", {{"kind", ScopeNameOf(overview.scope)}, {"sid", overview.sid}}},
                {"include_unlearned", overview.includeUnlearned},
                {"goal_minutes", overview.goalMinutes},
                {"rest_days_per_week", overview.restDaysPerWeek},
                {"modes", std::move(modes)},
                {"users", std::move(users)}};
    return out.dump(pretty ? 2 : -1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace report
