// Internal to report/ (and its tests): the rows the question engine reads,
// as ReadQuestionSource reads them and SweepQuestions takes them, so that
// the sweep can be tested by handing it rows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/sqliteplus.h"
#include "report/low_rate.h"
#include "report/questions.h"
#include "report/report.h"

namespace report::detail {

struct QuestionSource {
    std::vector<int32_t> modes;  // the report's mode list, ascending
    // The answers of the low-rate counts (ReadAnswers for the request's two
    // moments; `mode` an index of `modes`).
    AnswerRows answers;
    // The answers of the sessions wholly inside the period, once per mode
    // of the session (as the study time counts a session once per mode).
    struct PeriodAnswer {
        int mode = 0;
        int32_t qid = 0;
        int64_t endTime = 0;
        double correct = 0;
        double incorrect = 0;
        double seconds = 0;  // ReplySec where ReplySec > 0, else 0
    };
    std::vector<PeriodAnswer> inPeriod;
    // With never-studied questions counted, the rows of `section` in scope
    // (counted) and those holding a question id; without, the members only.
    SectionRows sectionRows;
    std::vector<SectionMember> members;
    // The memory_rate rows of the user in scope, in the statement's order.
    using Memory = MemoryRow;
    std::vector<Memory> memory;
    // The `question` rows of the questions above, by qid (rows of one qid
    // in the statement's order: the first is the question's).
    struct Texts {
        int32_t qid = 0;
        std::string question;
        std::string answer;
    };
    std::vector<Texts> texts;
    // The paths of the sets of `members` (empty: the path does not reach
    // the root).
    std::unordered_map<int32_t, std::string> setPaths;
};

// The rows for `request` (prepared); `shared` as ComputeQuestions says.
QuestionSource ReadQuestionSource(const AnalysisRequest& request,
                                  const sqliteplus::StatementPtr& db, SharedAnswers* shared);
// The table of those rows (whose texts it takes).
QuestionTable SweepQuestions(const AnalysisRequest& request, QuestionSource source);

}  // namespace report::detail
