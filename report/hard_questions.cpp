/*
 * Merges the question tables of many users into one ranking of questions and writes it as CSV or
 * JSON. ComputeHardQuestions builds one table per user and holds them all until SweepHardQuestions
 * folds them together by qid and sorts the result. The two writers keep that row order and only
 * format.
 */
#include "report/hard_questions.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "model/model.h"
#include "report/csv.h"

namespace report {

HardQuestions SweepHardQuestions(const std::vector<QuestionTable>& tables) {
    HardQuestions hard;
    hard.users = static_cast<int64_t>(tables.size());
    // Ordered by qid, which the stable sort below relies on for its last tie-break.
    std::map<int32_t, HardQuestion> byQid;
    for (const QuestionTable& table : tables) {
        for (const QuestionRow& row : table.rows) {
            const QuestionFigures figures = FiguresOf(row, std::nullopt);
            if (figures.stateAtEnd == QuestionState::Unlearned) continue;  // not met
            // The texts come from the first table that met the qid; later tables only add to the
            // counts.
            auto [at, isNew] = byQid.try_emplace(row.qid);
            HardQuestion& question = at->second;
            if (isNew) {
                question.qid = row.qid;
                question.question = row.question;
                question.answer = row.answer;
            }
            ++question.usersMet;
            if (figures.stateAtEnd == QuestionState::Low) ++question.usersLow;
            question.answers += figures.atEnd;
        }
    }
    for (auto& [qid, question] : byQid) hard.rows.push_back(std::move(question));
    // Three users low at rate 0.8 come before two low at 0.1; with equal counts, 0.5 comes before
    // 0.7. Rows equal in both keep the map's ascending qid.
    std::stable_sort(hard.rows.begin(), hard.rows.end(),
                     [](const HardQuestion& a, const HardQuestion& b) {
                         if (a.usersLow != b.usersLow) return a.usersLow > b.usersLow;
                         const std::optional<double> ra = a.answers.rate(), rb = b.answers.rate();
                         if (ra && rb && *ra != *rb) return *ra < *rb;
                         return ra.has_value() && !rb.has_value();  // no answers after any rate
                     });
    return hard;
}

HardQuestions ComputeHardQuestions(const AnalysisRequest& request,
                                   const sqliteplus::StatementPtr& db) {
    std::vector<QuestionTable> tables;
    for (const model::User& user : model::listUsers(db)) {
        // A copy per user, since the uid must be set before the SQL fragments are built and the
        // caller's request stays as it was.
        AnalysisRequest own = request;
        own.uid = user.uid;
        BuildSqlFragments(own);
        tables.push_back(ComputeQuestions(own, db));
    }
    return SweepHardQuestions(tables);
}

std::string HardQuestionsCsv(const HardQuestions& hard) {
    std::string out = "qid,question,users_met,users_low,answers,correct,correct_rate\n";
    for (const HardQuestion& q : hard.rows) {
        const std::optional<double> rate = q.answers.rate();
        // The answer text is left out here; only the JSON carries it. A rate of 2/3 prints as
        // 0.6667.
        out += fmt::format("{},{},{},{},{},{},{}\n", q.qid, CsvField(q.question), q.usersMet,
                           q.usersLow, q.answers.answers(), q.answers.correct,
                           rate ? fmt::format("{:.4f}", *rate) : std::string());
    }
    return out;
}

std::string HardQuestionsJson(const HardQuestions& hard, bool pretty) {
    using Json = nlohmann::ordered_json;
    // Explicitly an array, so that no rows give [] and not null.
    Json rows = Json::array();
    for (const HardQuestion& q : hard.rows) {
        // Stays null for a question without a rate, so the key is present in every row.
        Json rate = nullptr;
        if (auto r = q.answers.rate()) rate = *r;
        rows.push_back({{"qid", q.qid},
                        {"question", q.question},
                        {"answer", q.answer},
                        {"users_met", q.usersMet},
                        {"users_low", q.usersLow},
                        {"answers", q.answers.answers()},
                        {"correct", q.answers.correct},
                        {"correct_rate", std::move(rate)}});
    }
    const Json out = {{"schema", 1}, {"users", hard.users}, {"questions", std::move(rows)}};
    // An indent of -1 puts all on one line. With the replace handler, invalid UTF-8 in a stored
    // text becomes U+FFFD, where the default handler would throw.
    return out.dump(pretty ? 2 : -1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace report
