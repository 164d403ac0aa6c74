// Internal to report/: the steps of ReportGenerator::Compute and of
// FormatReport, one file per group of sections (each section's computing
// beside its text), and the small helpers they share.
#pragma once

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "report/figures.h"
#include "report/history.h"
#include "report/history_types.h"
#include "report/report.h"

namespace report {
struct Calendar;  // report/calendar.h
}

namespace report::detail {

// Writes one formatted diagnostic line to `sink` (nothing when it is null).
template <typename... Args>
void Diag(std::FILE* sink, const char* format, const Args&... args) {
    if (!sink) return;
    std::string line = fmt::sprintf(format, args...);
    std::fwrite(line.data(), 1, line.size(), sink);
}

// The low 32 bits of a time value, as the statements and texts take it.
inline int32_t Low32(int64_t t) { return static_cast<int32_t>(static_cast<uint32_t>(t)); }

// The number of bytes `utf8` takes in the Japanese multibyte code page
// (CP932); characters it cannot express count as two bytes.
std::size_t Cp932Width(const std::string& utf8);

// The mode list: the study modes the user used inside the period, in any
// question set, ascending (the rows read so far on a failure).
std::vector<int32_t> StudyModes(const AnalysisRequest& request, const sqliteplus::StatementPtr& db);
// The mode lists of every user at once, by uid: StudyModes's statement
// with the user as a column instead of a condition.  One statement.
std::unordered_map<int32_t, std::vector<int32_t>> StudyModesByUser(
    const AnalysisRequest& request, const sqliteplus::StatementPtr& db);
// The study time per day of the period's length, as 学習時間 shows it; a
// period without length (end equal to start) shows 0.
int32_t PerDay(int32_t total, int64_t start, int64_t end);
// A floating-point sum of the database read back as a whole number, as a
// statement's integer result reads it (its digits before the point).
int32_t AsWholeSeconds(double sum);

// The memory_rate rows of the user in scope: qid, level, l1_time ... l10_time.
std::string MemoryRateSql(const AnalysisRequest& request);
// The same rows of every user, the uid added as the last column.
std::string MemoryRateSqlOfEveryUser(const AnalysisRequest& request);
// The memory level at `moment` of a row with current `level` and the times
// it reached levels 1 to 10: 0 to 10.
int LevelAt(int32_t level, const std::array<int32_t, 10>& times, int64_t moment);
// The memory grades (kGradeLevels) and the low rate (kLowRateThreshold) are
// report/history_types.h's.

// The memory levels 0 to 9 of memory_rate rows at the period's two moments
// (LevelAt), and the grades S to F they make, as the report counts them.
struct MemoryLevelCounts {
    std::array<int32_t, 10> atStart{};
    std::array<int32_t, 10> atEnd{};
    void Add(int32_t level, const std::array<int32_t, 10>& times, int64_t start, int64_t end);
    // The grades S to F; S not `shown` while it holds no question at either
    // moment.
    std::array<ReportFigures::Grade, kGradeCount> Grades() const;
};

// The condition on a daily_log row of a session that lies wholly inside the
// period (built from start and end).
std::string PeriodConditionSql(const AnalysisRequest& request);
// The FROM and WHERE of the sessions of `logsSql` (a statement giving lids;
// default the request's userLogsSql) that lie wholly inside the period.
std::string SessionsInPeriodSql(const AnalysisRequest& request, const std::string& logsSql);
std::string SessionsInPeriodSql(const AnalysisRequest& request);

// The study time session by session, as the report counts it (history.cpp):
// one entry per daily_log row of the user whose session has answers in scope
// with ReplySec > 0, with the sums of those answers.
struct CountedSession {
    int32_t did = 0;
    int32_t lid = 0;
    int64_t startTime = 0;
    bool inPeriod = true;  // lies wholly inside the request's period
    double seconds = 0;    // sum(ReplySec), the database's floating-point sum
    double answers = 0;    // sum(nc1) + sum(ni1)
    double correct = 0;    // sum(nc1)
};
// The sessions wholly inside the period, or with `wholeHistory` every
// session of the user (inPeriod telling which are inside).  Two statements.
std::vector<CountedSession> ReadCountedSessions(const AnalysisRequest& request,
                                                const sqliteplus::StatementPtr& db,
                                                bool wholeHistory);

// The index of `mid` in the ascending mode list; -1 when it is not there.
int ModeIndex(const std::vector<int32_t>& modes, int32_t mid);
// The modes (as indexes of the mode list) of each of the user's logs.
using LogModes = std::unordered_map<int32_t, std::vector<int>>;
// `whole`, when given, says whether the statement ran to its end (a failure
// is then not written out).
LogModes ReadLogModes(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                      const std::vector<int32_t>& modes, bool* whole = nullptr);
const std::vector<int>& ModesOf(const LogModes& logModes, int32_t lid);

// ComputeLowRateAtEnds for logs whose modes are already known: `logModes`
// gives each log's modes as indexes below `modeCount` (history.cpp).
std::optional<std::vector<LowRateAtEnds>> LowRateAtEndsOfLogs(const AnalysisRequest& request,
                                                              const sqliteplus::StatementPtr& db,
                                                              const LogModes& logModes,
                                                              std::size_t modeCount,
                                                              SharedAnswers* keep = nullptr);

// ReadCountedSessions of the whole history and LowRateAtEndsOfLogs of the
// same request from one reading of its answers instead of five statements'
// (three here): where every did, lid, EndTime, qid, nc1, ni1 and ReplySec
// read is an integer, each session's did stands once in daily_log, the
// magnitudes of all values read add up to under 10^15 (the statements'
// floating-point sums are then exact in any order, and each answer can be
// added as it comes) and the period's ends do not wrap in their low 32 bits.
// Nothing otherwise, or when a statement fails: the two readings run then.
struct SessionsAndLowRates {
    std::vector<CountedSession> sessions;
    std::vector<LowRateAtEnds> lowRates;  // per mode index below `modeCount`
};
std::optional<SessionsAndLowRates> CountSessionsAndLowRates(const AnalysisRequest& request,
                                                            const sqliteplus::StatementPtr& db,
                                                            const LogModes& logModes,
                                                            std::size_t modeCount);

// The calendar of the user's sessions (ReadCountedSessions with the whole
// history) and mode list, `logModes` pointing into `modes`: the part of
// ComputeCalendar after its reading (calendar.cpp).
Calendar CalendarOfSessions(const AnalysisRequest& request, std::vector<int32_t> modes,
                            const LogModes& logModes, const std::vector<CountedSession>& sessions,
                            int goalMinutes, int64_t now, int restDaysPerWeek = 0);

// A session's time counts once per mode, even should its did stand twice in
// daily_log: calls `add(mode)` for each mode of the row's log not yet
// counted for its did.
class SessionModes {
  public:
    template <typename Add>
    void ForEachNewMode(const LogModes& logModes, const CountedSession& session, Add&& add) {
        std::vector<int>& done = counted_[session.did];
        for (int mode : ModesOf(logModes, session.lid)) {
            if (std::find(done.begin(), done.end(), mode) != done.end()) continue;
            done.push_back(mode);
            add(mode);
        }
    }

  private:
    std::unordered_map<int32_t, std::vector<int>> counted_;
};

// Computing, in the order of the sections: the sets used; the total and
// per-mode study time (writes the total's diagnostic line); the low-rate
// counts (throws AnalysisError when the never-studied count fails); the
// memory grades; the progress of the chosen set.
// `path`: the figures of report/figures.h from their sweeps or their
// statements.
std::vector<std::string> SetsUsed(const AnalysisRequest& request,
                                  const sqliteplus::StatementPtr& db,
                                  FigurePath path = FigurePath::Sweep);
// `keep`: where it asks for the answers of the period (keepPeriodAnswers),
// the sweep keeps them there.
void ComputeStudyTime(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                      std::FILE* diagnostics, ReportFigures& figures,
                      FigurePath path = FigurePath::Sweep, SharedAnswers* keep = nullptr);
void ComputeLowRateCounts(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                          std::FILE* diagnostics, ReportFigures& figures,
                          SharedAnswers* keep = nullptr, FigurePath path = FigurePath::Sweep);
// `keep`: where a report keeps its answers there, the memory_rate rows it
// read whole are kept with them.
void ComputeMemoryGrades(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                         std::FILE* diagnostics, ReportFigures& figures,
                         SharedAnswers* keep = nullptr);
void ComputeProgress(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                     ReportFigures& figures);

// The text of sections 4 to 7 from the figures.
void AppendStudyTime(const ReportFigures& figures, std::string& report);
void AppendLowRateCounts(const ReportFigures& figures, std::string& report);
void AppendMemoryLevels(const ReportFigures& figures, std::string& report);
void AppendProgress(const ReportFigures& figures, std::string& report);

}  // namespace report::detail
