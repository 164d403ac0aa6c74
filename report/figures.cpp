// The figures of report/figures.h, each in its two forms: the statements
// the host's engine runs, and the sweeps over rows read once that give the
// same answers.
//
// The answered questions' sweep takes their ids from the lists of answers by
// session that the import keeps beside an SQLite 2 file's copy.  A period
// holds a few thousand sessions where the answers are tens of thousands, so
// looking the sessions' lists up costs far less than walking the answers in
// the engine; where the copy has no lists, or an answer's id is not a plain
// integer, the caller runs the statement instead.
#include "report/figures.h"

#include <fmt/printf.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "db/keyed_lists.h"
#include "db/query.h"
#include "model/schema.h"
#include "report/sections.h"

namespace report::detail {

// --- Low-rate and never-studied counts -----------------------------------------

std::string MetQuestionsSql(const AnalysisRequest& request, int32_t mid, int64_t moment) {
    return fmt::sprintf(
        "SELECT qid FROM daily_log AS dl, daily_question_log AS dql WHERE dl.did=dql.did  AND "
        "EndTime<%d  AND lid IN (%s) %s GROUP BY qid",
        Low32(moment), ModeLogsSql(request, mid), request.scopeFilter);
}

std::string LowRateSql(const AnalysisRequest& request, int32_t mid, int64_t moment) {
    return MetQuestionsSql(request, mid, moment) + " " +
           fmt::sprintf(kLowRateHavingSql, kLowRateThreshold);
}

std::string NeverStudiedSql(const AnalysisRequest& request, const std::vector<int32_t>& met) {
    std::string ids;
    for (int32_t qid : met) {
        if (!ids.empty()) ids += ',';
        ids += std::to_string(qid);
    }
    return request.sid > 0
               ? fmt::sprintf("SELECT count(*) FROM section WHERE qid NOT IN (%s) AND sid=%d", ids,
                              request.sid)
               : fmt::sprintf("SELECT count(*) FROM section WHERE qid NOT IN (%s)", ids);
}

// --- Study time ----------------------------------------------------------------

namespace {

// `columns` of the answers the study time sums, of the sessions of `logsSql`.
std::string StudyAnswersSql(const AnalysisRequest& request, const char* columns,
                            const std::string& logsSql) {
    return fmt::sprintf(
        "SELECT %s FROM daily_question_log WHERE did IN  (SELECT did %s) %s AND ReplySec>0",
        columns,
        logsSql.empty() ? SessionsInPeriodSql(request) : SessionsInPeriodSql(request, logsSql),
        request.scopeFilter);
}

}  // namespace

std::string ModeLogsSql(const AnalysisRequest& request, int32_t mid) {
    return fmt::sprintf("SELECT lid FROM log_id WHERE uid=%d AND mid=%d", request.uid, mid);
}

std::string StudySecondsSql(const AnalysisRequest& request, const std::string& logsSql) {
    return StudyAnswersSql(request, "sum(ReplySec)", logsSql);
}

// Long because its three readings (the logs' modes, the sessions' logs, the
// answers) fill and read the same maps and flags: apart, each would take
// them all.
std::optional<std::pair<int32_t, std::vector<int32_t>>> StudySecondsInOnePass(
    const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
    const std::vector<int32_t>& modes, PeriodRows* kept) {
    if (StudySecondsSql(request).size() > sqliteplus::kQueryLimit) return std::nullopt;
    if (std::adjacent_find(modes.begin(), modes.end()) != modes.end()) return std::nullopt;
    for (int32_t mid : modes)
        if (StudySecondsSql(request, ModeLogsSql(request, mid)).size() > sqliteplus::kQueryLimit)
            return std::nullopt;
    // A log is in a mode when its mid equals the mode's; a session is in
    // its log's mode when its lid equals the log's.
    std::unordered_map<int64_t, std::size_t> modeOfLog;
    std::unordered_map<int64_t, std::size_t> modeOfSession;  // by did; modes.size(): none
    constexpr int64_t kExact = int64_t{1000000000000000};    // 10^15
    int64_t total = 0;
    std::vector<int64_t> perMode(modes.size() + 1, 0);
    bool exact = true;
    bool read = sqliteplus::forEachRow(
        db, fmt::sprintf("SELECT lid, mid FROM log_id WHERE uid=%d", request.uid),
        [&](const sqliteplus::SqliteCursor& c) {
            const auto lid = c.getInteger(0), mid = c.getInteger(1);
            if (!lid || !mid) return;
            auto at = std::lower_bound(modes.begin(), modes.end(), *mid);
            if (at != modes.end() && *at == *mid)
                modeOfLog[*lid] = static_cast<std::size_t>(at - modes.begin());
        },
        true);
    auto session = [&](const sqliteplus::SqliteCursor& c) {
        const auto did = c.getInteger(0), lid = c.getInteger(1);
        if (!did) {
            exact = false;
            return;
        }
        auto mode = lid ? modeOfLog.find(*lid) : modeOfLog.end();
        const std::size_t of = mode == modeOfLog.end() ? modes.size() : mode->second;
        // A session id under logs of two modes is counted in each mode by
        // the per-mode statements (did IN ...), which one mode per session
        // cannot say: the statements answer then.
        if (const auto [at, added] = modeOfSession.emplace(*did, of); !added && at->second != of)
            exact = false;
    };
    // Kept, the sessions are read with their EndTime (PeriodSessionsSql),
    // which the condition reads too: the same rows in the same order.  Their
    // answers are as many as the sessions' lists of answers hold, or fewer
    // (a scope): room for them is made once.  A did of several rows (a file
    // whose did is not daily_log's key) meets its answers once: its list
    // counts once, and a did past 32 bits its own list, so that the room
    // is never more than the answers held.
    const sqliteplus::KeyedLists* lists =
        kept ? db->connection()->lists(schema::kAnswersBySession) : nullptr;
    std::size_t answersHeld = 0;
    if (read && kept)
        read = sqliteplus::forEachRow(
            db, PeriodSessionsSql(request),
            [&](const sqliteplus::SqliteCursor& c) {
                kept->sessions.push_back(PeriodSessionRowOf(c));
                const std::size_t sessionsMet = modeOfSession.size();
                session(c);
                if (lists && modeOfSession.size() != sessionsMet)  // a did met first
                    if (const auto held = lists->find(*c.getInteger(0)))
                        answersHeld += held->size();
            },
            true);
    else
        read = read && sqliteplus::forEachRow(db, "SELECT did, lid " + SessionsInPeriodSql(request),
                                              session, true);
    // The plain reading (the rows of ReplySec>0, did and ReplySec) or the
    // kept one (every row of KeptPeriodAnswersSql, those of ReplySec>0 added,
    // their integers as the row's reading read them; where ReplySec>0 cannot
    // be worked out, the statements give the seconds and nothing is kept).
    auto add = [&](const auto& c, int didColumn, int secondsColumn) {
        const auto did = c.getInteger(didColumn), seconds = c.getInteger(secondsColumn);
        auto session = did ? modeOfSession.find(*did) : modeOfSession.end();
        if (!exact || !seconds || session == modeOfSession.end() || *seconds > kExact) {
            exact = false;
            return;
        }
        total += *seconds;
        perMode[session->second] += *seconds;
        exact = total < kExact;
    };
    bool keptWhole = true;
    if (read && exact && kept) {
        kept->answers.reserve(answersHeld);
        read = sqliteplus::forEachRow(
            db, KeptPeriodAnswersSql(request),
            [&](const sqliteplus::SqliteCursor& c) {
                PeriodAnswerIntegers integers;
                kept->answers.push_back(PeriodAnswerRowOf(c, &integers));
                if (integers.countedUnknown)
                    keptWhole = exact = false;
                else if (kept->answers.back().counted)
                    add(integers, kPeriodAnswerDid, kPeriodAnswerSeconds);
            },
            true);
    } else {
        read = read && exact &&
               sqliteplus::forEachRow(
                   db, StudyAnswersSql(request, "did, ReplySec", ""),
                   [&](const sqliteplus::SqliteCursor& c) { add(c, 0, 1); }, true);
    }
    if (kept && (!read || !keptWhole)) *kept = {};
    if (!read || !exact) return std::nullopt;
    auto asRead = [](int64_t sum) {
        return static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
    };
    std::pair<int32_t, std::vector<int32_t>> seconds{asRead(total), {}};
    for (std::size_t m = 0; m < modes.size(); ++m) seconds.second.push_back(asRead(perMode[m]));
    return seconds;
}

// --- Question sets' counts ------------------------------------------------------

std::optional<std::string> SetCountsSql(const AnalysisRequest& request) {
    return sqliteplus::detail::formatSql(
        sqliteplus::kQueryLimit,
        "SELECT sid, count(qid) FROM section as s WHERE qid IN (%s) GROUP BY sid ORDER BY "
        "count(qid) DESC",
        request.studiedQuestionsSql);
}

std::optional<std::vector<sqliteplus::GroupCount>> CountAnsweredBySet(
    const sqliteplus::StatementPtr& db, const std::vector<int64_t>& answered) {
    const std::unordered_set<int64_t> ids(answered.begin(), answered.end());
    // Groups by storage class and text: an integer sid and a text sid that
    // read alike are two groups to the engine.
    std::map<std::pair<std::string, std::string>, std::size_t> groupOf;
    std::vector<sqliteplus::GroupCount> rows;
    try {
        sqliteplus::CursorPtr cursor =
            db->query("SELECT sid, typeof(sid), qid, typeof(qid) FROM section");
        while (cursor->next()) {
            const std::string sidType = cursor->getString(1);
            const std::string qidType = cursor->getString(3);
            if (sidType == "real" || qidType == "real" || sidType == "blob" || qidType == "blob")
                return std::nullopt;
            const std::optional<int64_t> qid = cursor->getInteger(2);
            if (!qid) continue;  // NULL and text meet no integer
            if (!ids.count(*qid)) continue;
            const bool sidNull = sidType == "null";
            auto [group, added] = groupOf.try_emplace(
                {sidType, sidNull ? std::string() : cursor->getString(0)}, rows.size());
            if (added)
                rows.push_back({sidNull ? std::nullopt : std::optional(group->first.second), 0});
            ++rows[group->second].count;
        }
    } catch (const sqliteplus::SqliteException&) {
        return std::nullopt;
    }
    return rows;
}

// --- Answered questions ---------------------------------------------------------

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
