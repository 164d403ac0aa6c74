// Internal to report/: the report's figures that are taken from the host
// file in two forms, each figure's two forms side by side: the statement the
// host's engine runs, and the sweep that gives the statement's answer from
// rows read once (a handful of statements for any number of modes and
// moments, where the statements read every answer again for each).
//
//   figure                 statement                      sweep
//   ---------------------  -----------------------------  ------------------------------
//   low-rate count         LowRateSql (kLowRateHavingSql)  IsLowRate, on each question's
//                                                          sums (LowRateTally, low_rate.h)
//   never-studied count    NeverStudiedSql, of the ids     NeverStudiedRows, of the rows
//                          MetQuestionsSql lists           ReadSectionRows counts
//   study time             StudySecondsSql                 StudySecondsInOnePass
//   question sets' counts  SetCountsSql                    CountAnsweredBySet
//   answered questions     AnsweredQuestionsSql            AnsweredQuestionIds
//
// The sweep is what a report takes (FigurePath::Sweep).  Each sweep says
// where it cannot give exactly its statement's answer (a value that is not a
// whole number, a statement that fails, a copy without the lists of answers);
// the statement runs there, so that a damaged file shows the statement's own
// failure.  FigurePath::Statements runs every statement instead: the golden
// reports hold on both paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/sqliteplus.h"
#include "db/tie_order.h"
#include "report/history_types.h"
#include "report/period_answers.h"
#include "report/report.h"

namespace report::detail {

// --- Low-rate count -----------------------------------------------------------
//
// Per mode at a moment T: the questions whose answers in the user's sessions
// of that mode that ended before T come to a rate of kLowRateThreshold or
// less, or that have rows with no answers at all.

// The rule on a question's sums of nc1 (correct) and ni1 (incorrect), as the
// statement's HAVING clause (its one number: kLowRateThreshold, "%.6f")...
inline constexpr const char* kLowRateHavingSql =
    "HAVING (sum(nc1)+sum(ni1)>0 AND sum(nc1)/(sum(nc1)+sum(ni1)) <= %.6f)  OR "
    "sum(nc1)+sum(ni1)==0";
// ... and as the sweep's predicate.
inline bool IsLowRate(double correct, double incorrect) {
    double total = correct + incorrect;
    return (total > 0 && correct / total <= kLowRateThreshold) || total == 0;
}

// The low-rate questions of mode `mid` at `moment` (its low 32 bits), one
// row each.
std::string LowRateSql(const AnalysisRequest& request, int32_t mid, int64_t moment);

// --- Never-studied count -------------------------------------------------------
//
// With never-studied questions counted, per mode at a moment: the rows of
// `section` in scope whose question the user did not meet in that mode
// before the moment.

// The questions met: one row each (the ids as read, NULL as 0).
std::string MetQuestionsSql(const AnalysisRequest& request, int32_t mid, int64_t moment);
// The statement counting the rows of `section` in scope whose qid is NOT IN
// the list of `met`.  It grows with the questions met and has no length
// limit.
std::string NeverStudiedSql(const AnalysisRequest& request, const std::vector<int32_t>& met);
// The sweep's count of the same, from the rows of `section` in scope: how
// many in all, how many hold NULL and how many hold a question met.  A NULL
// qid is NOT IN no list but the empty one: with nothing met every row counts.
inline int64_t NeverStudiedRows(int64_t sectionRows, int64_t nullRows, int64_t metRows,
                                bool anyMet) {
    return anyMet ? sectionRows - nullRows - metRows : sectionRows;
}

// --- Study time ----------------------------------------------------------------
//
// The sum of ReplySec of the answers (in scope) with ReplySec > 0 of the
// user's sessions wholly inside the period, or of those of one mode's logs.

// The user's logs of one mode.
std::string ModeLogsSql(const AnalysisRequest& request, int32_t mid);
// The sum over the sessions of `logsSql` (a statement giving lids; the
// request's userLogsSql when empty).
std::string StudySecondsSql(const AnalysisRequest& request, const std::string& logsSql = "");
// The study seconds of the period and of each of `modes` (ascending, none
// twice), read in one pass over the answers instead of one statement for the
// whole and one per mode, where that gives exactly the statements' figures:
// every ReplySec summed an integer, so that the statements' floating-point
// sums are exact in any order, and each sum under 10^15, so that it reads
// back as its digits.  Nothing otherwise, or when a statement fails or one
// of the statements would be too long to run: they run then.  With `kept`,
// the sessions and answers are read by PeriodSessionsSql and
// KeptPeriodAnswersSql (report/period_answers.h; the answers of ReplySec>0
// summed) and every row of both is put into `kept`; its answers are left
// empty unless both statements ran to their end and told ReplySec>0 of
// every row.
std::optional<std::pair<int32_t, std::vector<int32_t>>> StudySecondsInOnePass(
    const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
    const std::vector<int32_t>& modes, PeriodRows* kept = nullptr);

// --- Question sets' counts ------------------------------------------------------
//
// Per question set (sid), the rows of `section` whose qid is among the
// questions answered in the period (the 使用問題集 line, most first).

// The statement, GROUP BY sid, most first; nothing when it would be too long
// to run.
std::optional<std::string> SetCountsSql(const AnalysisRequest& request);
// The statement's groups counted from the answered ids (as
// AnsweredQuestionIds reads them) and one plain read of `section`: a set's
// count is its rows whose qid is an integer among them.  Nothing when the
// engine's comparisons could say otherwise (a qid or sid that is a real
// number equals an integer, and shares a group with it) or `section` cannot
// be read: the statement then runs, with its own failure line.  The groups
// come in no particular order (orderTies sorts them).
std::optional<std::vector<sqliteplus::GroupCount>> CountAnsweredBySet(
    const sqliteplus::StatementPtr& db, const std::vector<int64_t>& answered);

// --- Answered questions ---------------------------------------------------------
//
// The questions answered in the period, in scope, by the request's user.

// One row an answer: studiedQuestionsSql without its GROUP BY (built from
// start, end, userLogsSql and scopeFilter).
std::string AnsweredQuestionsSql(const AnalysisRequest& request);
// The same answers' question ids, from the copy's lists of answers by
// session (a few thousand sessions where the answers are tens of
// thousands); nullopt when the copy has no lists (an SQLite 3 host file) or
// an answer of the period has a qid that is not an integer: the caller
// reads AnsweredQuestionsSql then.
std::optional<std::vector<int64_t>> AnsweredQuestionIds(const AnalysisRequest& request,
                                                        const sqliteplus::StatementPtr& db);

}  // namespace report::detail
