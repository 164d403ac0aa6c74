// The answers of the period's sessions, read once for the report's study
// time and the question engine (report/period_answers.h).
#include "report/period_answers.h"

#include <fmt/printf.h>

#include <memory>
#include <utility>

#include "report/sections.h"

namespace report::detail {

std::string PeriodAnswersSql(const AnalysisRequest& request) {
    return fmt::sprintf(
        "SELECT did, qid, nc1, ni1, ReplySec, ReplySec>0 FROM daily_question_log "
        "WHERE did IN  (SELECT did %s) %s",
        SessionsInPeriodSql(request), request.scopeFilter);
}

PeriodAnswerRow PeriodAnswerRowOf(const sqliteplus::SqliteCursor& row) {
    PeriodAnswerRow a;
    a.did = row.getInt(kPeriodAnswerDid);
    a.qidNull = row.isNull(1);
    a.qid = a.qidNull ? 0 : row.getInt(1);
    a.correct = row.getNumber(2);
    a.incorrect = row.getNumber(3);
    a.counted = row.getInt(kPeriodAnswerCounted) != 0;
    a.seconds = a.counted ? row.getNumber(kPeriodAnswerSeconds) : 0;
    return a;
}

void KeepPeriodAnswers(SharedAnswers* shared, const AnalysisRequest& request,
                       std::vector<PeriodAnswerRow> rows) {
    if (!shared || !shared->keepPeriodAnswers) return;
    shared->periodAnswers = std::make_unique<SharedAnswers::PeriodAnswers>(
        SharedAnswers::PeriodAnswers{PeriodAnswersSql(request), std::move(rows)});
}

std::optional<std::vector<PeriodAnswerRow>> TakeSharedPeriodAnswers(
    SharedAnswers* shared, const AnalysisRequest& request) {
    if (!shared || !shared->periodAnswers) return std::nullopt;
    const std::unique_ptr<SharedAnswers::PeriodAnswers> kept = std::move(shared->periodAnswers);
    if (kept->sql != PeriodAnswersSql(request)) return std::nullopt;
    return std::move(kept->rows);
}

}  // namespace report::detail
