// Turning the user's choices into an analysis request: the question set
// that restricts the analysis and the three SQL fragments every section of
// the report builds its statements from.
//
// A study session belongs to the period only when it lies wholly inside it
// (start <= StartTime and EndTime <= end).  The fragments' doubled and
// tripled blanks are part of their text.
#include <fmt/printf.h>

#include <string>

#include "model/model.h"
#include "model/schema.h"
#include "report/figures.h"
#include "report/report.h"
#include "report/sections.h"

namespace report {

int32_t FindSmartLearningSet(const sqliteplus::StatementPtr& db) {
    int32_t eid = model::resolveElementPath(db, schema::kRootFolder, schema::kSmartLearningPath);
    if (model::isQuestionSet(db, eid)) return eid;
    return -1;
}

namespace detail {

std::string PeriodConditionSql(const AnalysisRequest& request) {
    return fmt::sprintf("%d <= StartTime AND EndTime <= %d", Low32(request.start),
                        Low32(request.end));
}

std::string SessionsInPeriodSql(const AnalysisRequest& request, const std::string& logsSql) {
    return fmt::sprintf("FROM daily_log WHERE %s   AND lid IN (%s)", PeriodConditionSql(request),
                        logsSql);
}

std::string SessionsInPeriodSql(const AnalysisRequest& request) {
    return SessionsInPeriodSql(request, request.userLogsSql);
}

}  // namespace detail

void BuildSqlFragments(AnalysisRequest& request) {
    request.scopeFilter =
        request.sid < 1
            ? std::string()
            : fmt::sprintf(" AND qid IN (SELECT qid FROM section WHERE sid=%d)", request.sid);
    request.userLogsSql = fmt::sprintf("SELECT lid FROM log_id WHERE uid=%d", request.uid);
    request.studiedQuestionsSql = detail::AnsweredQuestionsSql(request) + " GROUP BY qid";
}

void PrepareRequest(AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                    int32_t chosenSectionId, std::FILE* diagnostics) {
    switch (request.scope) {
        case ScopeKind::SmartLearningList:
            request.sid = FindSmartLearningSet(db);
            break;
        case ScopeKind::OneSet:
            request.sid = chosenSectionId;
            break;
        case ScopeKind::AllSets:
        case ScopeKind::None:
            request.sid = 0;
            break;
    }
    detail::Diag(diagnostics, "sid : %d\n", request.sid);
    detail::Diag(diagnostics, "期間 : %d to %d\n", detail::Low32(request.start),
                 detail::Low32(request.end));
    BuildSqlFragments(request);
}

}  // namespace report
