// The questions answered in the period: the statement that lists them, and
// their ids taken from the lists of answers by session that the import keeps
// beside an SQLite 2 file's copy.  A period holds a few thousand sessions
// where the answers are tens of thousands, so looking the sessions' lists up
// costs far less than walking the answers in the engine; where the copy has
// no lists, or an answer's id is not a plain integer, the caller runs the
// statement instead.
#include "report/answered.h"

#include <fmt/printf.h>

#include <charconv>
#include <span>
#include <string>
#include <unordered_set>

#include "db/keyed_lists.h"
#include "model/schema.h"
#include "report/sections.h"

namespace report::detail {

std::string AnsweredQuestionsSql(const AnalysisRequest& request) {
    return fmt::sprintf("SELECT qid FROM daily_question_log WHERE did IN  (SELECT did %s) %s",
                        SessionsInPeriodSql(request), request.scopeFilter);
}

std::optional<std::vector<int64_t>> AnsweredQuestionIds(const AnalysisRequest& request,
                                                        const sqliteplus::StatementPtr& db) {
    const sqliteplus::KeyedLists* answers = db->connection()->lists(schema::kAnswersBySession);
    if (!answers) return std::nullopt;
    auto readIds = [&](const std::string& sql, auto&& take) {
        sqliteplus::CursorPtr rows = db->query(sql);
        while (rows->next()) {
            const std::string text = rows->getString(0);
            int64_t id = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
            if (error != std::errc() || end != text.data() + text.size()) return false;
            if (!take(id)) return false;
        }
        return true;
    };
    std::vector<int64_t> ids;
    try {
        // A did or qid that is not an integer leaves the answers to be read.
        std::vector<std::span<const int64_t>> sessions;
        size_t count = 0;
        bool whole = readIds("SELECT did " + SessionsInPeriodSql(request), [&](int64_t did) {
            auto session = answers->find(did);
            if (!session) return false;
            sessions.push_back(*session);
            count += session->size();
            return true;
        });
        if (!whole) return std::nullopt;
        ids.reserve(count);
        for (const std::span<const int64_t> session : sessions)
            ids.insert(ids.end(), session.begin(), session.end());
        if (request.sid < 1) return ids;
        // The scope: a question of the set, by the same integer comparison.
        std::unordered_set<int64_t> inSet;
        readIds(fmt::sprintf("SELECT qid FROM section WHERE sid=%d AND typeof(qid) = 'integer'",
                             request.sid),
                [&](int64_t qid) { return inSet.insert(qid), true; });
        std::erase_if(ids, [&](int64_t id) { return inSet.count(id) == 0; });
        return ids;
    } catch (const sqliteplus::SqliteException&) {
        return std::nullopt;
    }
}

}  // namespace report::detail
