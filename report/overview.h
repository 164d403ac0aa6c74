// The users overview: every user of the host file side by side for one
// request (period, scope, 未学習 flag), one row per user of user_info in
// the file's order.  Each row holds the figures that user's own report and
// study calendar give for the same request: the study time (in total, per
// day of the period and per mode), the sessions and answers, the days
// studied and the streaks (the calendar's rules and daily goal), the
// low-rate counts at the period's two moments summed over the user's modes,
// and the memory grades S to F.
//
// It is not one report per user: the rows of every user are read together,
// with a fixed number of statements whatever the number of users, and
// handed to the report's and the calendar's own counting, user by user.
// Knows nothing of the window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/sqliteplus.h"
#include "report/calendar_types.h"
#include "report/history_types.h"
#include "report/report.h"

namespace report {

struct UserOverview {
    int32_t uid = 0;
    std::string name;  // empty when the database has none

    // As the user's report: 学習時間 in seconds, in total and per day.
    int32_t studySeconds = 0;
    int32_t studySecondsPerDay = 0;
    // The report's mode list, with each mode's figures.
    struct Mode {
        int32_t mid = 0;
        int32_t studySeconds = 0;
        int32_t lowRateAtStart = 0;
        int32_t lowRateAtEnd = 0;
    };
    std::vector<Mode> modes;
    // The low-rate counts summed over `modes`.
    int64_t lowRateAtStart = 0;
    int64_t lowRateAtEnd = 0;
    // S to F, as the report's 記憶レベル section (S not `shown` when empty).
    std::array<ReportFigures::Grade, kGradeCount> grades{};

    // As the user's calendar of the period: sessions with study time, their
    // answers and the correct ones among them, days with study time, the
    // streaks and the last day with study time of the whole history.
    int64_t sessions = 0;
    int64_t answers = 0;
    int64_t correct = 0;
    int64_t daysStudied = 0;
    int64_t goalDays = 0;
    int64_t currentStreak = 0;
    int64_t longestStreak = 0;
    std::optional<CivilDate> lastStudied;

    // correct / answers; nothing without answers.
    std::optional<double> CorrectRate() const;
};

struct UsersOverview {
    // The request it was computed for.
    int64_t start = 0;
    int64_t end = 0;
    ScopeKind scope = ScopeKind::AllSets;
    int32_t sid = 0;
    bool includeUnlearned = true;
    int goalMinutes = 0;
    int restDaysPerWeek = 0;
    // Every mode of any user's mode list, ascending (the per-mode columns).
    std::vector<int32_t> modes;
    std::vector<UserOverview> users;
};

// The overview of `request` (prepared: PrepareRequest; its uid is not
// used) with a daily goal of `goalMinutes` and `restDaysPerWeek` rest days,
// "today" being the local day of `now` (as ComputeCalendar).  Throws AnalysisError when a statement
// the figures need fails (the report would then fall back on its own statements, one user at a
// time; the overview says so instead).
UsersOverview ComputeUsersOverview(const AnalysisRequest& request,
                                   const sqliteplus::StatementPtr& db, int goalMinutes, int64_t now,
                                   int restDaysPerWeek = 0);

// As CSV: the header "uid,name,study_sec,sessions,answers,correct,
// days_studied,current_streak,longest_streak,last_studied,lowrate_end,
// lowrate_change,S,A,B,C,D,E,F" then "study_sec_m<mid>" and
// "lowrate_m<mid>" (the low-rate count at the end) per mode of
// UsersOverview::modes; one line per user, LF line ends.  A mode outside a
// user's mode list is an empty cell, as is last_studied without study.
std::string UsersOverviewCsv(const UsersOverview& overview);

// As one JSON object (docs/users-overview.schema.json), on one line or
// indented by two blanks, without a line end.
std::string UsersOverviewJson(const UsersOverview& overview, bool pretty);

}  // namespace report
