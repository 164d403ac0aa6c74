// The analysis: a request built from the user's choices, and the report text
// it yields.  Knows nothing of the window.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "db/sqliteplus.h"

namespace report {

enum class ScopeKind { None, AllSets, SmartLearningList, OneSet };

struct AnalysisRequest {
    int64_t start = 0;
    int64_t end = 0;
    int32_t uid = 0;
    ScopeKind scope = ScopeKind::AllSets;
    int32_t sid = 0;  // below 1: no restriction
    bool includeUnlearned = true;
    std::string scopeFilter;
    std::string userLogsSql;
    std::string studiedQuestionsSql;
};

// Fills sid from the scope (AllSets/None: 0; SmartLearningList:
// FindSmartLearningSet; OneSet: `chosenSectionId`) and the three SQL
// fragments from start, end, uid and sid.
void PrepareRequest(AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                    int32_t chosenSectionId);
// Only the three SQL fragments, from start, end, uid and sid.
void BuildSqlFragments(AnalysisRequest& request);

int32_t FindSmartLearningSet(const sqliteplus::StatementPtr& db);

// Raised by Generate for the one failure no report section absorbs; its
// what() is a message for the user.
class AnalysisError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ReportGenerator {
public:
    // Called with "生成中" once the preliminary queries are done.
    std::function<void(const std::string&)> onCaption;

    // Appends the report for `request` (lines ending in "\r\n") to `report`.
    // Diagnostic lines go to standard output.  Throws AnalysisError.
    void Generate(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                  std::string& report);
};

}  // namespace report
