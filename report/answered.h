// Internal to report/: the questions answered in the period, in scope, by
// the request's user, as a statement and as ids read from the copy's lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/sqliteplus.h"
#include "report/report.h"

namespace report::detail {

// The questions answered in the period, in scope, by the request's user, one
// row an answer: studiedQuestionsSql without its GROUP BY (built from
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
