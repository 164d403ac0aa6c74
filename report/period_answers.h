// Internal to report/: the sessions wholly inside the period and their
// answers, one row each, as the question engine counts its figures of the
// period from them (report/question_source.h).  The report's study time walks
// the same sessions and answers; where a question engine of the same request
// follows (SharedAnswers::keepPeriodAnswers), it reads them by these
// statements instead of its own narrower ones and keeps the rows, so that
// the engine does not walk them again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/sqliteplus.h"
#include "report/history.h"
#include "report/report.h"

namespace report::detail {

// The sessions: did, lid, EndTime of the daily_log rows of
// SessionsInPeriodSql.
std::string PeriodSessionsSql(const AnalysisRequest& request);
// One row of it as the engine reads it.
struct PeriodSessionRow {
    int64_t did = 0;  // as held (two dids past 32 bits are two sessions)
    int32_t lid = 0;
    int32_t endTime = 0;
};
PeriodSessionRow PeriodSessionRowOf(const sqliteplus::SqliteCursor& row);

// Their answers: did, qid, nc1, ni1, ReplySec, ReplySec>0 of the answers in
// scope of those sessions.
std::string PeriodAnswersSql(const AnalysisRequest& request);
// The same rows without the last column, as the report's study time reads
// them to keep them: ReplySec>0 is then worked out from ReplySec where the
// engine's comparison does not hang on the column's affinity (an integer, a
// real, NULL), and unknown for a text or a blob (such rows are not kept).
std::string KeptPeriodAnswersSql(const AnalysisRequest& request);
// Its columns' places.
inline constexpr int kPeriodAnswerDid = 0;
inline constexpr int kPeriodAnswerSeconds = 4;
inline constexpr int kPeriodAnswerCounted = 5;  // ReplySec>0

// One row of it as the engine reads it.
// (The flags beside the qid: 40 bytes a row, not 48.)
struct PeriodAnswerRow {
    int64_t did = 0;  // as held, as PeriodSessionRow's
    int32_t qid = 0;
    bool qidNull = false;
    bool counted = false;  // ReplySec>0: the study time counts it
    double correct = 0;
    double incorrect = 0;
    double seconds = 0;  // ReplySec where ReplySec>0, else 0
};
static_assert(sizeof(PeriodAnswerRow) == 40);
// The row's did and ReplySec where the engine holds them as integers
// (getInteger), as read for the row, asked for by their columns' places.
struct PeriodAnswerIntegers {
    std::optional<int64_t> did;
    std::optional<int64_t> seconds;
    // Read by KeptPeriodAnswersSql, ReplySec>0 could not be worked out.
    bool countedUnknown = false;
    std::optional<int64_t> getInteger(int column) const {
        return column == kPeriodAnswerDid ? did : seconds;
    }
};
// `integers`, when given, gets those of the row.  The row is one of
// PeriodAnswersSql or of KeptPeriodAnswersSql.
PeriodAnswerRow PeriodAnswerRowOf(const sqliteplus::SqliteCursor& row,
                                  PeriodAnswerIntegers* integers = nullptr);

// Every row of both statements, each in the statement's order.
struct PeriodRows {
    std::vector<PeriodSessionRow> sessions;
    std::vector<PeriodAnswerRow> answers;
};

// Keeps `rows`, read by PeriodSessionsSql(request) and
// KeptPeriodAnswersSql(request), in `shared` where it asks for them.
void KeepPeriodAnswers(SharedAnswers* shared, const AnalysisRequest& request, PeriodRows rows);
// Those rows, taken from `shared`, where they were kept for the same
// statements; nothing else.
std::optional<PeriodRows> TakeSharedPeriodAnswers(SharedAnswers* shared,
                                                  const AnalysisRequest& request);

}  // namespace report::detail

namespace report {

// The rows kept, and the statements they are the rows of.
struct SharedAnswers::PeriodAnswers {
    std::string sql;
    detail::PeriodRows rows;
};

}  // namespace report
