// The low-rate rule's reading and tally, shared by the report, the history
// and the questions engine (report/low_rate.h says the rule).
#include "report/low_rate.h"

#include <algorithm>
#include <string>

#include "db/query.h"

namespace report::detail {

using sqliteplus::forEachRow;

// Reads logged answers up to a set of thresholds and tallies them at each one. Thresholds turns
// moments into 32-bit values, ReadAnswers fetches sums below the lowest and single rows from there
// to the highest, and TallyLowRates replays those rows, calling back once per threshold.
// ReadBetween supplies the two bounds and dereferences both iterators, so the list must not be
// empty.
std::pair<int32_t, int32_t> ReadBetween(const std::vector<int64_t>& thresholds) {
    const auto [lowest, highest] = std::minmax_element(thresholds.begin(), thresholds.end());
    return {static_cast<int32_t>(*lowest), static_cast<int32_t>(*highest)};
}

bool ReadAnswers(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                 const LogModes& logModes, const std::vector<int64_t>& thresholds, bool quiet,
                 const AnswerSink& before, const AnswerSink& later) {
    const auto [low, high] = ReadBetween(thresholds);
    const std::string joined = fmt::sprintf(
        "FROM daily_log AS dl, daily_question_log AS dql WHERE dl.did=dql.did  AND lid IN (%s) %s",
        request.userLogsSql, request.scopeFilter);
    // Both statements run even if the first one fails; one failure is enough to make the result
    // false.
    bool whole = true;
    auto read = [&](const std::string& sql, const AnswerSink& out) {
        whole &= forEachRow(
            db, sql,
            [&](const sqliteplus::SqliteCursor& c) {
                Answers a;
                a.endTime = c.getInt(4);
                a.qid = c.getInt(1);
                a.qidNull = c.isNull(1);
                a.correct = c.getNumber(2);
                a.incorrect = c.getNumber(3);
                // A row goes to the sink once for each mode of its lid, so one log can count under
                // several modes.
                for (int mode : ModesOf(logModes, c.getInt(0))) {
                    a.mode = mode;
                    out(a);
                }
            },
            quiet);
    };
    // Answers below every threshold count at all of them, so sums per lid and qid are enough. With
    // thresholds 100, 200 and 300 this takes EndTime up to 99, and the next statement takes 100 to
    // 299 row by row.
    read(fmt::sprintf("SELECT lid, qid, sum(nc1), sum(ni1), max(EndTime) %s AND EndTime<%d GROUP "
                      "BY lid, qid",
                      joined, low),
         before);
    if (high > low)
        read(fmt::sprintf("SELECT lid, qid, nc1, ni1, EndTime %s AND %d <= EndTime AND EndTime<%d",
                          joined, low, high),
             later);
    return whole;
}

// With two thresholds, every later answer
// counts at the higher one and none at the lower: their order does not
// matter.
void OrderLater(AnswerRows& answers, std::size_t thresholdCount) {
    // The binary search in TallyLowRates needs this order once a threshold lies between the lowest
    // and the highest.
    auto byEndTime = [](const Answers& a, const Answers& b) { return a.endTime < b.endTime; };
    if (thresholdCount > 2 &&
        !std::is_sorted(answers.later.begin(), answers.later.end(), byEndTime))
        std::stable_sort(answers.later.begin(), answers.later.end(), byEndTime);
}

AnswerRows ReadAnswers(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                       const LogModes& logModes, const std::vector<int64_t>& thresholds,
                       bool quiet) {
    AnswerRows answers;
    answers.whole = ReadAnswers(
        request, db, logModes, thresholds, quiet,
        [&](const Answers& a) { answers.before.push_back(a); },
        [&](const Answers& a) { answers.later.push_back(a); });
    OrderLater(answers, thresholds.size());
    return answers;
}

std::string SectionInScopeSql(const AnalysisRequest& request, const char* columns) {
    return request.sid > 0
               ? fmt::sprintf("SELECT %s FROM section WHERE sid=%d", columns, request.sid)
               : fmt::sprintf("SELECT %s FROM section", columns);
}

// Gives nothing on a database error instead of partial counts, though members may by then hold
// some rows. Column 0 must be qid in either selection.
std::optional<SectionRows> ReadSectionRows(const AnalysisRequest& request,
                                           const sqliteplus::StatementPtr& db,
                                           std::vector<SectionMember>* members) {
    SectionRows section;
    try {
        sqliteplus::CursorPtr cursor =
            db->query(SectionInScopeSql(request, members ? kSectionMemberColumns : "qid"));
        while (cursor->next()) {
            ++section.total;
            if (cursor->isNull(0)) {
                // Rows without a qid count in total and nullRows, but enter neither byQid nor
                // members.
                ++section.nullRows;
                continue;
            }
            const int32_t qid = cursor->getInt(0);
            ++section.byQid[qid];
            if (members) members->push_back({qid, cursor->getInt(1)});
        }
    } catch (const sqliteplus::SqliteException&) {
        return std::nullopt;
    }
    return section;
}

void TallyLowRates(std::size_t modeCount, const std::vector<int64_t>& thresholds,
                   const AnswerRows& answers, const SectionRows* section,
                   const std::function<void(std::size_t, const LowRateTally&)>& at) {
    // A new tally already holds the summed answers, which lie below every threshold; without
    // section rows it gets a null pointer and zero counts.
    auto fresh = [&] {
        LowRateTally tally(modeCount, section ? &section->byQid : nullptr,
                           section ? section->total : 0, section ? section->nullRows : 0);
        for (const Answers& a : answers.before) tally.Add(a);
        return tally;
    };
    const std::vector<Answers>& later = answers.later;
    LowRateTally tally = fresh();
    std::size_t added = 0;
    for (std::size_t k = 0; k < thresholds.size(); ++k) {
        // The number of later answers strictly before this threshold: end times 100, 150 and 250
        // give 0, 2 and 3 for thresholds 100, 200 and 300.
        auto upTo = static_cast<std::size_t>(
            std::lower_bound(later.begin(), later.end(), thresholds[k],
                             [](const Answers& a, int64_t t) { return a.endTime < t; }) -
            later.begin());
        // Low 32 bits that wrap past 2038 go back: start again.
        if (upTo < added) {
            tally = fresh();
            added = 0;
        }
        // Only answers not yet added go in, so ascending thresholds walk the list once.
        for (; added < upTo; ++added) tally.Add(later[added]);
        at(k, tally);
    }
}

std::vector<int64_t> Thresholds(const std::vector<int64_t>& moments) {
    std::vector<int64_t> thresholds;
    // One threshold per moment, in the same order, so the index passed to the tally's callback
    // also identifies the moment.
    for (int64_t t : moments) thresholds.push_back(Low32(t));
    return thresholds;
}

}  // namespace report::detail
