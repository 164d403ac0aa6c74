// Questions hard for everyone: over the users of the host file, per
// question the users met in the request's scope, how many users met it,
// their answers to it together and the correct rate those give, and how
// many of them hold it at or below a 90 % correct rate at the period's end.
// It tells a question hard for the whole class from one hard for one
// learner.  Knows nothing of the window.
//
// Each user's part is that user's own question table (report/questions.h)
// for the same request: a user meets a question when the table has answers
// to it in one of the user's report modes before the period's end (its
// state there is not Unlearned), and holds it low when its state at the end
// is Low (in any of those modes), exactly the questions the user's
// low-rate statement counts.  The answers are those up to the end, added
// over the modes and the users.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/sqliteplus.h"
#include "report/questions.h"
#include "report/report.h"

namespace report {

struct HardQuestion {
    int32_t qid = 0;
    std::string question;  // as stored; empty without a `question` row
    std::string answer;
    int64_t usersMet = 0;
    int64_t usersLow = 0;  // of those, at or below 90 % at the end
    AnswerCount answers;   // every user's answers up to the end, together
};

struct HardQuestions {
    int64_t users = 0;               // the users of the file
    std::vector<HardQuestion> rows;  // the questions any user met, hardest first
};

// The rows of the users' question tables (one per user, any order): every
// question some user met, by usersLow (most first), then the joint correct
// rate (lowest first), then ascending qid.
HardQuestions SweepHardQuestions(const std::vector<QuestionTable>& tables);

// The same for every user of user_info, for `request` (prepared; its uid
// is not used): each user's ComputeQuestions, so the statements grow with
// the users (a fixed number each).
HardQuestions ComputeHardQuestions(const AnalysisRequest& request,
                                   const sqliteplus::StatementPtr& db);

// As CSV: "qid,question,users_met,users_low,answers,correct,correct_rate"
// (the rate with four decimals, empty without answers; texts quoted as CSV
// quotes them), one line per row, LF line ends.
std::string HardQuestionsCsv(const HardQuestions& hard);
// As one JSON object (docs/hard-questions.schema.json), on one line or
// indented by two blanks, without a line end.
std::string HardQuestionsJson(const HardQuestions& hard, bool pretty);

}  // namespace report
