// ComputeUsersOverview: the figures of every user's report and calendar,
// from rows read once for all users.
//
// The report's statements name one user (`uid=N`, or the user's logs
// `lid IN (SELECT lid FROM log_id WHERE uid=N)`).  Here the same statements
// run once with the user left out or turned into a column, and the rows are
// dealt out by log: a log belongs to the users its log_id rows name, a
// session and its answers to the users of its log.  Then each figure is
// counted by the code that counts it for one user:
//
//   - mode lists: StudyModes's statement grouped by user as well;
//   - study time, sessions, answers, days studied, streaks: the calendar
//     (CalendarOfSessions) of the user's sessions (ReadCountedSessions of
//     the whole history), whose days add up to the report's 学習時間 in
//     total and per mode;
//   - low-rate counts: the report's sweep at the period's two moments
//     (LowRateAtEndsOfLogs) over every user's answers at once, each (user,
//     mode) pair being a mode of its own: a log's answers go to the pairs of
//     its users and its mode;
//   - memory grades: the report's MemoryLevelCounts of the user's
//     memory_rate rows.
//
// The sessions' sums and the low-rate counts' answers come from one reading
// of the answers (CountSessionsAndLowRates) where every value it meets is a
// whole number, else from the two readings of the calendar and the report.
// Seven statements then (twelve otherwise), whatever the number of users
// and the period's length.
#include "report/overview.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <span>
#include <unordered_map>

#include "db/query.h"
#include "model/model.h"
#include "report/calendar.h"
#include "report/csv.h"
#include "report/sections.h"

namespace report {

namespace {

// The users' logs as log_id gives them: per log the users it belongs to,
// and per user each log's modes, as indexes into the user's mode list and
// into the list of every user's modes one after another.
struct UsersLogs {
    std::unordered_map<int32_t, std::vector<std::size_t>> usersOfLog;  // by lid
    std::vector<detail::LogModes> ownModes;                            // per user
    detail::LogModes pairModes;  // into the (user, mode) pairs
};

UsersLogs ReadUsersLogs(const sqliteplus::StatementPtr& db,
                        const std::unordered_map<int32_t, std::size_t>& userIndex,
                        const std::vector<std::vector<int32_t>>& modes,
                        const std::vector<std::size_t>& firstPair) {
    UsersLogs logs;
    logs.ownModes.resize(modes.size());
    const bool read = sqliteplus::forEachRow(
        db, "SELECT lid, uid, mid FROM log_id", [&](const sqliteplus::SqliteCursor& c) {
            const int32_t lid = c.getInt(0);
            auto user = userIndex.find(c.getInt(1));
            if (user == userIndex.end()) return;
            const std::size_t u = user->second;
            std::vector<std::size_t>& users = logs.usersOfLog[lid];
            if (std::find(users.begin(), users.end(), u) == users.end()) users.push_back(u);
            const int mode = detail::ModeIndex(modes[u], c.getInt(2));
            if (mode < 0) return;
            auto addOnce = [](std::vector<int>& list, int index) {
                if (std::find(list.begin(), list.end(), index) == list.end()) list.push_back(index);
            };
            addOnce(logs.ownModes[u][lid], mode);
            addOnce(logs.pairModes[lid], static_cast<int>(firstPair[u]) + mode);
        });
    if (!read)
        throw AnalysisError(
            "解析に失敗しました。学習記録の一覧をデータベースから読めませんでした。");
    return logs;
}

// The sessions and the low-rate counts of every (user, mode) pair of
// `everyone` from one reading of the answers where it gives the same
// figures, else from the two readings.
std::optional<detail::SessionsAndLowRates> CountSessionsAndLowRatesOfEveryone(
    const AnalysisRequest& everyone, const sqliteplus::StatementPtr& db,
    const detail::LogModes& pairModes, std::size_t pairs) {
    std::optional<detail::SessionsAndLowRates> counted =
        detail::CountSessionsAndLowRates(everyone, db, pairModes, pairs);
    if (counted) return counted;
    counted.emplace();
    counted->sessions = detail::ReadCountedSessions(everyone, db, true);
    if (pairs > 0) {
        auto lowRates = detail::LowRateAtEndsOfLogs(everyone, db, pairModes, pairs);
        if (!lowRates)
            throw AnalysisError(
                "解析に失敗しました。正答率の低い問題数をデータベースから読めませんでした。");
        counted->lowRates = std::move(*lowRates);
    }
    return counted;
}

// Each of the `users` users' memory levels at the period's two ends, by the
// index `userIndex` gives each uid.
std::vector<detail::MemoryLevelCounts> ReadMemoryLevels(
    const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
    const std::unordered_map<int32_t, std::size_t>& userIndex, std::size_t users) {
    std::vector<detail::MemoryLevelCounts> levels(users);
    sqliteplus::forEachRow(db, detail::MemoryRateSqlOfEveryUser(request),
                           [&](const sqliteplus::SqliteCursor& c) {
                               auto user = userIndex.find(c.getInt(12));
                               if (user == userIndex.end()) return;
                               c.getInt(0);
                               const int32_t level = c.getInt(1);
                               std::array<int32_t, 10> times{};
                               for (int i = 0; i < 10; ++i)
                                   times[static_cast<std::size_t>(i)] = c.getInt(2 + i);
                               levels[user->second].Add(level, times, request.start, request.end);
                           });
    return levels;
}

// The overview's row of `user`, who studies `modes`: the figures of their
// calendar of the period, the low-rate counts of their modes (`lowRates`,
// one per mode) and their memory levels.
UserOverview RowOfUser(const AnalysisRequest& request, const model::User& user,
                       const std::vector<int32_t>& modes, const Calendar& calendar,
                       std::span<const LowRateAtEnds> lowRates,
                       const detail::MemoryLevelCounts& levels) {
    UserOverview row;
    row.uid = user.uid;
    row.name = user.name;
    double total = 0;
    std::vector<double> perMode(modes.size(), 0.0);
    for (const CalendarDay& day : calendar.days) {
        total += day.studySeconds;
        for (std::size_t m = 0; m < perMode.size(); ++m) perMode[m] += day.modeSeconds[m];
        row.sessions += day.sessions;
        row.answers += day.answers;
        row.correct += day.correct;
    }
    row.studySeconds = detail::AsWholeSeconds(total);
    row.studySecondsPerDay = detail::PerDay(row.studySeconds, request.start, request.end);
    for (std::size_t m = 0; m < modes.size(); ++m) {
        UserOverview::Mode mode;
        mode.mid = modes[m];
        mode.studySeconds = detail::AsWholeSeconds(perMode[m]);
        const LowRateAtEnds& counts = lowRates[m];
        mode.lowRateAtStart =
            static_cast<int32_t>(counts[0].lowRate) + static_cast<int32_t>(counts[0].neverStudied);
        mode.lowRateAtEnd =
            static_cast<int32_t>(counts[1].lowRate) + static_cast<int32_t>(counts[1].neverStudied);
        row.lowRateAtStart += mode.lowRateAtStart;
        row.lowRateAtEnd += mode.lowRateAtEnd;
        row.modes.push_back(mode);
    }
    row.grades = levels.Grades();
    row.daysStudied = calendar.summary.studiedDays;
    row.goalDays = calendar.summary.goalDays;
    row.currentStreak = calendar.summary.currentStreak;
    row.longestStreak = calendar.summary.longestStreak;
    row.lastStudied = calendar.summary.lastStudied;
    return row;
}

}  // namespace

std::optional<double> UserOverview::CorrectRate() const {
    if (answers <= 0) return std::nullopt;
    return static_cast<double>(correct) / static_cast<double>(answers);
}

UsersOverview ComputeUsersOverview(const AnalysisRequest& request,
                                   const sqliteplus::StatementPtr& db, int goalMinutes, int64_t now,
                                   int restDaysPerWeek) {
    UsersOverview overview;
    overview.start = request.start;
    overview.end = request.end;
    overview.scope = request.scope;
    overview.sid = request.sid;
    overview.includeUnlearned = request.includeUnlearned;
    overview.goalMinutes = std::max(goalMinutes, 0);
    overview.restDaysPerWeek = std::clamp(restDaysPerWeek, 0, 6);

    // The request with every user's logs where it has the one user's.
    AnalysisRequest everyone = request;
    everyone.uid = 0;
    everyone.userLogsSql = "SELECT lid FROM log_id";

    const std::vector<model::User> users = model::listUsers(db);
    std::unordered_map<int32_t, std::size_t> userIndex;
    for (std::size_t u = 0; u < users.size(); ++u) userIndex.try_emplace(users[u].uid, u);

    auto modesByUser = detail::StudyModesByUser(request, db);
    std::vector<std::vector<int32_t>> modes(users.size());
    std::vector<std::size_t> firstPair(users.size());
    std::size_t pairs = 0;
    for (std::size_t u = 0; u < users.size(); ++u) {
        if (auto it = modesByUser.find(users[u].uid); it != modesByUser.end())
            modes[u] = it->second;
        firstPair[u] = pairs;
        pairs += modes[u].size();
        overview.modes.insert(overview.modes.end(), modes[u].begin(), modes[u].end());
    }
    std::sort(overview.modes.begin(), overview.modes.end());
    overview.modes.erase(std::unique(overview.modes.begin(), overview.modes.end()),
                         overview.modes.end());

    const UsersLogs logs = ReadUsersLogs(db, userIndex, modes, firstPair);

    // The sessions and the low-rate counts from one reading of the answers
    // where it gives the same figures, else from the two readings.
    const std::optional<detail::SessionsAndLowRates> counted =
        CountSessionsAndLowRatesOfEveryone(everyone, db, logs.pairModes, pairs);
    std::vector<std::vector<detail::CountedSession>> sessions(users.size());
    for (const detail::CountedSession& session : counted->sessions)
        if (auto it = logs.usersOfLog.find(session.lid); it != logs.usersOfLog.end())
            for (std::size_t u : it->second) sessions[u].push_back(session);
    const std::vector<LowRateAtEnds>& lowRates = counted->lowRates;

    const std::vector<detail::MemoryLevelCounts> levels =
        ReadMemoryLevels(request, db, userIndex, users.size());

    for (std::size_t u = 0; u < users.size(); ++u) {
        const Calendar calendar = detail::CalendarOfSessions(
            request, modes[u], logs.ownModes[u], sessions[u], goalMinutes, now, restDaysPerWeek);
        overview.users.push_back(
            RowOfUser(request, users[u], modes[u], calendar,
                      std::span(lowRates).subspan(firstPair[u], modes[u].size()), levels[u]));
    }
    return overview;
}

std::string UsersOverviewCsv(const UsersOverview& overview) {
    std::string out =
        "uid,name,study_sec,sessions,answers,correct,days_studied,current_streak,longest_streak,"
        "last_studied,lowrate_end,lowrate_change,S,A,B,C,D,E,F";
    for (int32_t mid : overview.modes) out += fmt::format(",study_sec_m{}", mid);
    for (int32_t mid : overview.modes) out += fmt::format(",lowrate_m{}", mid);
    out += '\n';
    for (const UserOverview& user : overview.users) {
        out += fmt::format("{},{},{},{},{},{},{},{},{},{},{},{}", user.uid, CsvField(user.name),
                           user.studySeconds, user.sessions, user.answers, user.correct,
                           user.daysStudied, user.currentStreak, user.longestStreak,
                           user.lastStudied ? DateText(*user.lastStudied) : std::string(),
                           user.lowRateAtEnd, user.lowRateAtEnd - user.lowRateAtStart);
        for (const ReportFigures::Grade& grade : user.grades)
            out += fmt::format(",{}", grade.atEnd);
        auto modeOf = [&](int32_t mid) -> const UserOverview::Mode* {
            for (const UserOverview::Mode& mode : user.modes)
                if (mode.mid == mid) return &mode;
            return nullptr;
        };
        for (int32_t mid : overview.modes) {
            out += ',';
            if (const UserOverview::Mode* mode = modeOf(mid))
                out += std::to_string(mode->studySeconds);
        }
        for (int32_t mid : overview.modes) {
            out += ',';
            if (const UserOverview::Mode* mode = modeOf(mid))
                out += std::to_string(mode->lowRateAtEnd);
        }
        out += '\n';
    }
    return out;
}

}  // namespace report
