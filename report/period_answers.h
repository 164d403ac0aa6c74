// Internal to report/: the answers of the sessions wholly inside the period,
// one row each, as the question engine counts its figures of the period
// from them (report/question_source.h).  The report's study time walks the
// same answers; where a question engine of the same request follows
// (SharedAnswers::keepPeriodAnswers), it reads them by this statement
// instead of its own narrower one and keeps the rows, so that the engine
// does not walk them again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/sqliteplus.h"
#include "report/history.h"
#include "report/report.h"

namespace report::detail {

// The statement: did, qid, nc1, ni1, ReplySec, ReplySec>0 of the answers in
// scope of the sessions of SessionsInPeriodSql.
std::string PeriodAnswersSql(const AnalysisRequest& request);
// Its columns' places.
inline constexpr int kPeriodAnswerDid = 0;
inline constexpr int kPeriodAnswerSeconds = 4;
inline constexpr int kPeriodAnswerCounted = 5;  // ReplySec>0

// One row of the statement as the engine reads it.
struct PeriodAnswerRow {
    int32_t did = 0;
    int32_t qid = 0;
    bool qidNull = false;
    double correct = 0;
    double incorrect = 0;
    double seconds = 0;    // ReplySec where ReplySec>0, else 0
    bool counted = false;  // ReplySec>0: the study time counts it
};
PeriodAnswerRow PeriodAnswerRowOf(const sqliteplus::SqliteCursor& row);

// Keeps `rows`, every row of PeriodAnswersSql(request) in the statement's
// order, in `shared` where it asks for them.
void KeepPeriodAnswers(SharedAnswers* shared, const AnalysisRequest& request,
                       std::vector<PeriodAnswerRow> rows);
// Those rows, taken from `shared`, where they were kept for the same
// statement; nothing else.
std::optional<std::vector<PeriodAnswerRow>> TakeSharedPeriodAnswers(SharedAnswers* shared,
                                                                    const AnalysisRequest& request);

}  // namespace report::detail

namespace report {

// The rows kept, and the statement they are the rows of.
struct SharedAnswers::PeriodAnswers {
    std::string sql;
    std::vector<detail::PeriodAnswerRow> rows;
};

}  // namespace report
