// The answers of the period's sessions, read once for the report's study
// time and the question engine (report/period_answers.h).
#include "report/period_answers.h"

#include <fmt/printf.h>

#include <array>
#include <memory>
#include <utility>

#include "report/sections.h"

namespace report::detail {

std::string PeriodSessionsSql(const AnalysisRequest& request) {
    return "SELECT did, lid, EndTime " + SessionsInPeriodSql(request);
}

namespace {

std::string AnswersSql(const AnalysisRequest& request, const char* columns) {
    return fmt::sprintf("SELECT %s FROM daily_question_log WHERE did IN  (SELECT did %s) %s",
                        columns, SessionsInPeriodSql(request), request.scopeFilter);
}

}  // namespace

std::string PeriodAnswersSql(const AnalysisRequest& request) {
    return AnswersSql(request, "did, qid, nc1, ni1, ReplySec, ReplySec>0");
}

std::string KeptPeriodAnswersSql(const AnalysisRequest& request) {
    return AnswersSql(request, "did, qid, nc1, ni1, ReplySec");
}

namespace {

// A column as getInt reads it, with one read of a value held as an integer.
int32_t IntOf(const sqliteplus::SqliteCursor& row, int column) {
    const std::optional<int64_t> value = row.getInteger(column);
    return value ? sqliteplus::saturatedInt(*value) : row.getInt(column);
}

}  // namespace

PeriodSessionRow PeriodSessionRowOf(const sqliteplus::SqliteCursor& row) {
    const std::optional<int64_t> did = row.getInteger(0);
    return {did ? *did : row.getInt(0), IntOf(row, 1), IntOf(row, 2)};
}

PeriodAnswerRow PeriodAnswerRowOf(const sqliteplus::SqliteCursor& row,
                                  PeriodAnswerIntegers* integers) {
    // The values the engine holds as integers (nearly all) are read at
    // once; any other by the general reads (a count as getNumber reads an
    // integer).
    std::array<std::optional<int64_t>, kPeriodAnswerSeconds + 1> held;
    row.getIntegers(held);
    PeriodAnswerRow a;
    const std::optional<int64_t> did = held[kPeriodAnswerDid];
    a.did = did ? *did : row.getInt(kPeriodAnswerDid);
    const std::optional<int64_t> qid = held[1];
    a.qidNull = !qid && row.isNull(1);
    a.qid = qid ? sqliteplus::saturatedInt(*qid) : a.qidNull ? 0 : row.getInt(1);
    a.correct = held[2] ? static_cast<double>(*held[2]) : row.getNumber(2);
    a.incorrect = held[3] ? static_cast<double>(*held[3]) : row.getNumber(3);
    // An integer ReplySec is > 0 as the engine compares it by its sign.
    const std::optional<int64_t> seconds = held[kPeriodAnswerSeconds];
    if (integers) *integers = {did, seconds};
    if (seconds) {
        a.counted = *seconds > 0;
    } else if (row.getColumnCount() > kPeriodAnswerCounted) {
        a.counted = row.getInt(kPeriodAnswerCounted) != 0;
    } else if (row.isNull(kPeriodAnswerSeconds)) {
        a.counted = false;  // NULL>0 is NULL
    } else if (const std::optional<double> real = row.getReal(kPeriodAnswerSeconds)) {
        a.counted = *real > 0;  // a real and 0 compare as numbers
    } else if (integers) {
        integers->countedUnknown = true;
    }
    if (a.counted)
        a.seconds = seconds ? static_cast<double>(*seconds) : row.getNumber(kPeriodAnswerSeconds);
    return a;
}

namespace {

// Both statements' texts, which the rows kept must be of.
std::string KeptSql(const AnalysisRequest& request) {
    return PeriodSessionsSql(request) + ";\n" + KeptPeriodAnswersSql(request);
}

}  // namespace

void KeepPeriodAnswers(SharedAnswers* shared, const AnalysisRequest& request, PeriodRows rows) {
    if (!shared || !shared->keepPeriodAnswers) return;
    shared->periodAnswers = std::make_unique<SharedAnswers::PeriodAnswers>(
        SharedAnswers::PeriodAnswers{KeptSql(request), std::move(rows)});
}

std::optional<PeriodRows> TakeSharedPeriodAnswers(SharedAnswers* shared,
                                                  const AnalysisRequest& request) {
    if (!shared || !shared->periodAnswers) return std::nullopt;
    const std::unique_ptr<SharedAnswers::PeriodAnswers> kept = std::move(shared->periodAnswers);
    if (kept->sql != KeptSql(request)) return std::nullopt;
    return std::move(kept->rows);
}

}  // namespace report::detail
