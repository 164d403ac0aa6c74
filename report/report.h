// The analysis: a request built from the user's choices, and the report text
// it yields.  Knows nothing of the window.
//
// A report is a Japanese plain text with "\r\n" line ends in seven sections:
// the heading with the period, the question sets used, the study modes used,
// the study time (total, per day, per mode), the low-rate counts per mode,
// the memory levels, and, for one chosen set, the progress per mode.  Beside
// the text the analysis writes fixed diagnostic lines (UTF-8) to a stream the
// caller chooses (standard output unless told otherwise; nullptr discards
// them).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

#include "db/sqliteplus.h"
#include "model/model.h"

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
// FindSmartLearningSet; OneSet: `chosenSectionId`), writes the diagnostic
// lines "sid : %d" and "期間 : %d to %d" to `diagnostics`, and builds the
// three SQL fragments from start, end, uid and sid.
void PrepareRequest(AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                    int32_t chosenSectionId, std::FILE* diagnostics = stdout);
// Only the three SQL fragments, from start, end, uid and sid.
void BuildSqlFragments(AnalysisRequest& request);

// The element at "SmartLearning/1" when it is a question set, otherwise -1.
int32_t FindSmartLearningSet(const sqliteplus::StatementPtr& db);

// The questions of the set whose question and answer texts are both
// non-empty; 0 on any failure.
int32_t CountSetQuestions(model::Section& section);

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
    // Where the diagnostic lines go; nullptr discards them, and then the
    // statements that only feed them (the counts of studied questions) are
    // not run.
    std::FILE* diagnostics = stdout;

    // Appends the report for `request` (lines ending in "\r\n") to `report`.
    // Throws AnalysisError when the never-studied count cannot be read; the
    // report then holds the sections written so far.
    void Generate(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                  std::string& report);
};

}  // namespace report
