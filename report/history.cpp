// ComputeHistory: the report's per-mode study time, low-rate counts and
// memory grades, taken at every moment of a series instead of only at the
// period's two ends.
//
// The figures are counted exactly as the report counts them, but the rows
// are read once, with a fixed number of statements, and swept in memory:
//
//   - Study time: the answers with ReplySec > 0 (in scope) of the sessions
//     wholly inside the period, summed per session by the database (its
//     floating-point sum, as the report's), then added to the bucket of the
//     session's StartTime: [t(k-1), t(k)), the last bucket also taking
//     StartTime = tn.
//   - Low-rate counts: per mode and question, the sums of nc1 and ni1 over
//     the user's sessions that ended before the moment.  The answers of the
//     sessions that ended before the earliest moment come summed per log and
//     question; the later ones one by one, in order of EndTime, and are
//     added as the moments pass them.  A question counts when its sums
//     satisfy the report's HAVING clause; with never-studied questions
//     counted, the rows of `section` (in scope) whose question the user has
//     not met in that mode are added, as the report's NOT IN count does
//     (with nothing met, even the rows without a question id count).
//   - Memory grades: the level of a memory_rate row changes only when a
//     moment passes one of its level times, so each row is split at those
//     times into runs of moments of one level, and the runs are added to a
//     difference table of moments by grade.
//
// As in the report, statements take the moments' low 32 bits, the memory
// levels compare the whole 64-bit moment, and a statement that fails counts
// the rows read before the failure.
#include "report/history.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "db/query.h"
#include "report/low_rate.h"
#include "report/period_answers.h"
#include "report/sections.h"

namespace report::detail {

namespace {

using sqliteplus::forEachRow;

}  // namespace

int ModeIndex(const std::vector<int32_t>& modes, int32_t mid) {
    auto it = std::lower_bound(modes.begin(), modes.end(), mid);
    return it != modes.end() && *it == mid ? static_cast<int>(it - modes.begin()) : -1;
}

LogModes ReadLogModes(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                      const std::vector<int32_t>& modes, bool* whole) {
    LogModes logModes;
    bool done = forEachRow(
        db, fmt::sprintf("SELECT lid, mid FROM log_id WHERE uid=%d", request.uid),
        [&](const sqliteplus::SqliteCursor& c) {
            int mode = ModeIndex(modes, c.getInt(1));
            if (mode < 0) return;
            auto& list = logModes[c.getInt(0)];
            if (std::find(list.begin(), list.end(), mode) == list.end()) list.push_back(mode);
        },
        whole != nullptr);
    if (whole) *whole = done;
    return logModes;
}

const std::vector<int>& ModesOf(const LogModes& logModes, int32_t lid) {
    static const std::vector<int> kNone;
    auto it = logModes.find(lid);
    return it == logModes.end() ? kNone : it->second;
}

std::vector<CountedSession> ReadCountedSessions(const AnalysisRequest& request,
                                                const sqliteplus::StatementPtr& db,
                                                bool wholeHistory) {
    const std::string sessionsInPeriod = detail::SessionsInPeriodSql(request);
    const std::string sessions =
        wholeHistory ? fmt::sprintf("FROM daily_log WHERE lid IN (%s)", request.userLogsSql)
                     : sessionsInPeriod;
    struct Sums {
        double seconds = 0;
        double answers = 0;
        double correct = 0;
    };
    std::unordered_map<int32_t, Sums> sums;  // by did
    forEachRow(db,
               fmt::sprintf("SELECT did, sum(ReplySec), sum(nc1)+sum(ni1), sum(nc1) FROM "
                            "daily_question_log "
                            "WHERE did IN  (SELECT did %s) %s AND ReplySec>0 GROUP BY did",
                            sessions, request.scopeFilter),
               [&](const sqliteplus::SqliteCursor& c) {
                   Sums& sum = sums[c.getInt(0)];
                   sum.seconds += c.getNumber(1);
                   sum.answers += c.getNumber(2);
                   sum.correct += c.getNumber(3);
               });
    // The period's own condition, as a column, decides which rows are in it.
    const std::string inPeriod = wholeHistory
                                     ? fmt::sprintf("%d <= StartTime AND EndTime <= %d",
                                                    Low32(request.start), Low32(request.end))
                                     : std::string("1");
    std::vector<CountedSession> out;
    forEachRow(db, fmt::sprintf("SELECT did, lid, StartTime, %s %s", inPeriod, sessions),
               [&](const sqliteplus::SqliteCursor& c) {
                   auto sum = sums.find(c.getInt(0));
                   if (sum == sums.end()) return;
                   CountedSession session;
                   session.did = sum->first;
                   session.lid = c.getInt(1);
                   session.startTime = c.getInt(2);
                   session.inPeriod = c.getInt(3) != 0;
                   session.seconds = sum->second.seconds;
                   session.answers = sum->second.answers;
                   session.correct = sum->second.correct;
                   out.push_back(session);
               });
    return out;
}

namespace {

// Row k's bucket of a session that began at `startTime`.
std::size_t Bucket(const std::vector<int64_t>& moments, int64_t startTime) {
    if (moments.size() < 2) return 0;
    auto k = static_cast<std::size_t>(std::upper_bound(moments.begin(), moments.end(), startTime) -
                                      moments.begin());
    return std::clamp<std::size_t>(k, 1, moments.size() - 1);
}

void AddStudyTime(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                  const LogModes& logModes, const std::vector<int64_t>& moments,
                  std::vector<HistoryRow>& rows) {
    SessionModes counted;
    for (const CountedSession& session : ReadCountedSessions(request, db, false)) {
        std::size_t k = Bucket(moments, session.startTime);
        counted.ForEachNewMode(logModes, session, [&](int mode) {
            rows[k].studySeconds[static_cast<std::size_t>(mode)] += session.seconds;
        });
    }
}

}  // namespace

}  // namespace report::detail

namespace report {

// ReadAnswers' rows for the report's two moments, in the statements' order,
// and what they were read for.
struct SharedAnswers::Rows {
    int32_t uid = 0;
    std::string scopeFilter;
    std::vector<int32_t> modes;  // what the answers' mode indexes point into
    std::pair<int32_t, int32_t> between;
    detail::AnswerRows answers;
    // The period the modes are the study modes of (PeriodConditionSql).
    std::string period;
    // The rows of `section` in scope, read with their members by the
    // statement `sectionSql`, when the report read them so.
    std::string sectionSql;
    std::optional<detail::SectionRows> section;
    std::vector<detail::SectionMember> members;
    // The memory_rate rows of the statement `memorySql`, when kept.
    std::string memorySql;
    std::vector<detail::MemoryRow> memory;
};

SharedAnswers::SharedAnswers() = default;
SharedAnswers::~SharedAnswers() = default;

}  // namespace report

namespace report::detail {

std::optional<AnswerRows> TakeSharedAnswers(SharedAnswers* shared, const AnalysisRequest& request,
                                            const std::vector<int32_t>& modes,
                                            const std::vector<int64_t>& thresholds) {
    if (!shared || !shared->rows) return std::nullopt;
    const std::unique_ptr<SharedAnswers::Rows> kept = std::move(shared->rows);
    if (kept->uid != request.uid || kept->scopeFilter != request.scopeFilter ||
        kept->modes != modes || kept->between != ReadBetween(thresholds))
        return std::nullopt;
    OrderLater(kept->answers, thresholds.size());
    return std::move(kept->answers);
}

std::optional<std::vector<int32_t>> SharedStudyModes(const SharedAnswers* shared,
                                                     const AnalysisRequest& request) {
    if (!shared || !shared->rows) return std::nullopt;
    const SharedAnswers::Rows& kept = *shared->rows;
    if (kept.uid != request.uid || kept.period.empty() ||
        kept.period != PeriodConditionSql(request))
        return std::nullopt;
    return kept.modes;
}

void KeepMemoryRows(SharedAnswers* shared, const AnalysisRequest& request,
                    std::vector<MemoryRow> rows) {
    if (!shared || !shared->rows) return;
    shared->rows->memorySql = MemoryRateSql(request);
    shared->rows->memory = std::move(rows);
}

std::optional<std::vector<MemoryRow>> TakeSharedMemoryRows(SharedAnswers* shared,
                                                           const AnalysisRequest& request) {
    if (!shared || !shared->rows) return std::nullopt;
    SharedAnswers::Rows& kept = *shared->rows;
    if (kept.memorySql.empty() || kept.memorySql != MemoryRateSql(request)) return std::nullopt;
    kept.memorySql.clear();
    return std::move(kept.memory);
}

std::optional<SectionRows> TakeSharedSectionRows(SharedAnswers* shared,
                                                 const AnalysisRequest& request,
                                                 std::vector<SectionMember>& members) {
    if (!shared || !shared->rows || !shared->rows->section) return std::nullopt;
    SharedAnswers::Rows& kept = *shared->rows;
    if (kept.sectionSql != SectionInScopeSql(request, kSectionMemberColumns)) return std::nullopt;
    std::optional<SectionRows> section = std::move(kept.section);
    kept.section.reset();
    members = std::move(kept.members);
    return section;
}

namespace {

void AddLowRateCounts(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                      const std::vector<int32_t>& modes, const LogModes& logModes,
                      const std::vector<int64_t>& moments, SharedAnswers* shared,
                      std::vector<HistoryRow>& rows) {
    const std::vector<int64_t> thresholds = Thresholds(moments);
    std::optional<AnswerRows> kept = TakeSharedAnswers(shared, request, modes, thresholds);
    const AnswerRows answers =
        kept ? std::move(*kept) : ReadAnswers(request, db, logModes, thresholds, false);
    std::optional<SectionRows> section;
    if (request.includeUnlearned) {
        section = ReadSectionRows(request, db);
        if (!section)
            throw AnalysisError(
                "解析に失敗しました。未学習の問題数をデータベースから読めませんでした。");
    }
    TallyLowRates(modes.size(), thresholds, answers, section ? &*section : nullptr,
                  [&](std::size_t k, const LowRateTally& tally) {
                      for (std::size_t m = 0; m < modes.size(); ++m)
                          rows[k].lowRate[m] = tally.Count(m);
                  });
}

void AddGrades(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
               const std::vector<int64_t>& moments, std::vector<HistoryRow>& rows) {
    const std::size_t n = moments.size();
    std::vector<GradeCounts> change(n + 1);  // per moment, per grade
    forEachRow(
        db, detail::MemoryRateSql(request),
        [&](const sqliteplus::SqliteCursor& c) {
            c.getInt(0);
            int32_t level = c.getInt(1);
            std::array<int32_t, 10> times{};
            for (int i = 0; i < 10; ++i) times[static_cast<std::size_t>(i)] = c.getInt(2 + i);
            // The first moment after each level time: where a run may begin.
            std::array<std::size_t, 11> starts{};
            starts[0] = 0;
            for (std::size_t i = 0; i < 10; ++i)
                starts[i + 1] =
                    static_cast<std::size_t>(std::upper_bound(moments.begin(), moments.end(),
                                                              static_cast<int64_t>(times[i])) -
                                             moments.begin());
            std::sort(starts.begin(), starts.end());
            auto last = std::unique(starts.begin(), starts.end());
            for (auto it = starts.begin(); it != last && *it < n; ++it) {
                std::size_t to = it + 1 != last ? *(it + 1) : n;
                const std::optional<std::size_t> grade =
                    GradeOfLevel(detail::LevelAt(level, times, moments[*it]));
                if (!grade) continue;
                ++change[*it][*grade];
                --change[to][*grade];
            }
        },
        true);
    GradeCounts running{};
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t g = 0; g < kGradeCount; ++g) running[g] += change[k][g];
        rows[k].grades = running;
    }
}

}  // namespace

}  // namespace report::detail

namespace report {

History ComputeHistory(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                       const std::vector<int64_t>& moments, SharedAnswers* shared) {
    History history;
    history.modes = detail::StudyModes(request, db);
    history.rows.resize(moments.size());
    for (std::size_t k = 0; k < moments.size(); ++k) {
        history.rows[k].time = moments[k];
        history.rows[k].studySeconds.assign(history.modes.size(), 0.0);
        history.rows[k].lowRate.assign(history.modes.size(), 0);
    }
    if (moments.empty()) return history;

    // Without a mode studied in the period there is no study time or
    // low-rate count to show, as in the report: their answers are not read.
    if (!history.modes.empty()) {
        detail::LogModes logModes = detail::ReadLogModes(request, db, history.modes);
        detail::AddStudyTime(request, db, logModes, moments, history.rows);
        detail::AddLowRateCounts(request, db, history.modes, logModes, moments, shared,
                                 history.rows);
    }
    detail::AddGrades(request, db, moments, history.rows);
    return history;
}

std::optional<std::vector<LowRateAtEnds>> ComputeLowRateAtEnds(const AnalysisRequest& request,
                                                               const sqliteplus::StatementPtr& db,
                                                               const std::vector<int32_t>& modes,
                                                               SharedAnswers* keep) {
    bool whole = true;
    const detail::LogModes logModes = detail::ReadLogModes(request, db, modes, &whole);
    if (!whole) return std::nullopt;
    std::optional<std::vector<LowRateAtEnds>> counts =
        detail::LowRateAtEndsOfLogs(request, db, logModes, modes.size(), keep);
    if (counts && keep && keep->rows) {
        keep->rows->modes = modes;
        keep->rows->period = detail::PeriodConditionSql(request);
    }
    return counts;
}

}  // namespace report

namespace report::detail {

namespace {

// The section's rows the never-studied questions are tallied from; kept
// (`keeping`), read with their members as the question engine reads them,
// and where that fails, as without (`withMembers` says which).  False when
// they cannot be read.
bool ReadTalliedSection(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                        bool keeping, std::optional<SectionRows>& section,
                        std::vector<SectionMember>& members, bool& withMembers) {
    if (keeping) section = ReadSectionRows(request, db, &members);
    withMembers = section.has_value();
    if (!section) {
        members.clear();
        section = ReadSectionRows(request, db);
    }
    return section.has_value();
}

// The rows a history keeps of the answers `request` reads between
// `thresholds`, before any is read; none without `keep`.
std::unique_ptr<SharedAnswers::Rows> NewKeptRows(const AnalysisRequest& request,
                                                 const std::vector<int64_t>& thresholds,
                                                 const SharedAnswers* keep) {
    if (!keep) return nullptr;
    auto kept = std::make_unique<SharedAnswers::Rows>();
    kept->uid = request.uid;
    kept->scopeFilter = request.scopeFilter;
    kept->between = ReadBetween(thresholds);
    // The answers after the start are about as many as those of the
    // period's sessions, where the study time kept these: room for them is
    // made once rather than by doubling.
    if (keep->periodAnswers) kept->answers.later.reserve(keep->periodAnswers->rows.answers.size());
    return kept;
}

// The counts of `tally` at end `k`, and what it says there in `tallied`
// where the questions' table follows the report (`keep`'s
// keepPeriodAnswers).
void RecordEnd(const SharedAnswers* keep, std::vector<LowRateAtEnds>& counts,
               std::vector<TalliedQuestions>& tallied, std::size_t k, const LowRateTally& tally) {
    for (std::size_t m = 0; m < counts.size(); ++m)
        counts[m][k] = {tally.LowCount(m), tally.NeverStudied(m)};
    if (keep && keep->keepPeriodAnswers) tallied.push_back(tally.Tallied());
}

}  // namespace

std::optional<std::vector<LowRateAtEnds>> LowRateAtEndsOfLogs(const AnalysisRequest& request,
                                                              const sqliteplus::StatementPtr& db,
                                                              const LogModes& logModes,
                                                              std::size_t modeCount,
                                                              SharedAnswers* keep) {
    const std::vector<int64_t> thresholds = Thresholds({request.start, request.end});
    std::optional<SectionRows> section;
    std::vector<SectionMember> members;
    bool withMembers = false;
    if (request.includeUnlearned &&
        !ReadTalliedSection(request, db, keep != nullptr, section, members, withMembers))
        return std::nullopt;
    const SectionRows* rows = section ? &*section : nullptr;
    std::vector<LowRateAtEnds> counts(modeCount);
    std::unique_ptr<SharedAnswers::Rows> kept = NewKeptRows(request, thresholds, keep);
    std::vector<TalliedQuestions> tallied;
    auto record = std::bind_front(RecordEnd, keep, std::ref(counts), std::ref(tallied));
    // The kept rows handed over, with the section's once the tallies no
    // longer look at it.
    auto handOver = [&] {
        if (!keep) return;
        kept->answers.tallied = std::move(tallied);
        if (withMembers) {
            kept->sectionSql = SectionInScopeSql(request, kSectionMemberColumns);
            kept->section = std::move(section);
            kept->members = std::move(members);
        }
        keep->rows = std::move(kept);
    };
    if (thresholds[0] > thresholds[1]) {  // the end's low 32 bits wrapped
        AnswerRows answers = ReadAnswers(request, db, logModes, thresholds, true);
        if (!answers.whole) return std::nullopt;
        TallyLowRates(modeCount, thresholds, answers, rows, record);
        if (kept) kept->answers = std::move(answers);
        handOver();
        return counts;
    }
    // The answers before the start count at both ends, the later ones at
    // the end only: tallied as they are read, with no copy of them kept but
    // for a history (`keep`).
    LowRateTally tally(modeCount, rows ? &rows->byQid : nullptr, rows ? rows->total : 0,
                       rows ? rows->nullRows : 0);
    auto add = [&](const Answers& a) {
        tally.Add(a);
        if (kept) kept->answers.before.push_back(a);
    };
    bool startCounted = false;
    const bool read =
        ReadAnswers(request, db, logModes, thresholds, true, add, [&](const Answers& a) {
            if (!std::exchange(startCounted, true)) record(0, tally);
            tally.Add(a);
            if (kept) kept->answers.later.push_back(a);
        });
    if (!read) return std::nullopt;
    if (!startCounted) record(0, tally);
    record(1, tally);
    handOver();
    return counts;
}

}  // namespace report::detail

namespace report::detail {

namespace {

bool InInt32(const std::optional<int64_t>& v) { return v && *v == static_cast<int32_t>(*v); }

// A session as ReadCountedSessions lists it.
struct ListedSession {
    int32_t did = 0, lid = 0, startTime = 0;
    bool inPeriod = false;
};

// The sessions of the logs `logs` (a condition on lid), each did once, so
// that a join over them meets each answer once; nothing when a did is not a
// whole 32-bit number, comes twice, or the rows cannot be read.
std::optional<std::vector<ListedSession>> ReadListedSessions(const AnalysisRequest& request,
                                                             const sqliteplus::StatementPtr& db,
                                                             const std::string& logs) {
    std::vector<ListedSession> sessions;
    std::unordered_set<int32_t> dids;
    bool exact = true;
    const bool read = sqliteplus::forEachRow(
        db,
        fmt::sprintf("SELECT did, lid, StartTime, %d <= StartTime AND EndTime <= %d FROM daily_log "
                     "WHERE %s",
                     Low32(request.start), Low32(request.end), logs),
        [&](const sqliteplus::SqliteCursor& c) {
            const auto did = c.getInteger(0);
            if (!InInt32(did) || !dids.insert(static_cast<int32_t>(*did)).second) {
                exact = false;
                return;
            }
            sessions.push_back(
                {static_cast<int32_t>(*did), c.getInt(1), c.getInt(2), c.getInt(3) != 0});
        },
        true);
    if (!read || !exact) return std::nullopt;
    return sessions;
}

// A session's whole sums of the answers with ReplySec > 0.
struct SessionSums {
    int64_t seconds = 0, correct = 0, incorrect = 0;
};

// The sessions with an answer counted, in the order listed, with their sums.
std::vector<CountedSession> CountedSessionsOf(
    const std::vector<ListedSession>& sessions,
    const std::unordered_map<int32_t, SessionSums>& bySession) {
    std::vector<CountedSession> out;
    for (const ListedSession& session : sessions) {
        auto sums = bySession.find(session.did);
        if (sums == bySession.end()) continue;
        CountedSession counted;
        counted.did = session.did;
        counted.lid = session.lid;
        counted.startTime = session.startTime;
        counted.inPeriod = session.inPeriod;
        counted.seconds = static_cast<double>(sums->second.seconds);
        counted.answers =
            static_cast<double>(sums->second.correct) + static_cast<double>(sums->second.incorrect);
        counted.correct = static_cast<double>(sums->second.correct);
        out.push_back(counted);
    }
    return out;
}

}  // namespace

// Long because each answer is read once, in one callback, for the sessions'
// sums and for both tallies, with the checks that keep every sum exact; the
// sessions are listed and the result put together by the helpers above.
std::optional<SessionsAndLowRates> CountSessionsAndLowRates(const AnalysisRequest& request,
                                                            const sqliteplus::StatementPtr& db,
                                                            const LogModes& logModes,
                                                            std::size_t modeCount) {
    const std::vector<int64_t> thresholds = Thresholds({request.start, request.end});
    if (thresholds[0] > thresholds[1]) return std::nullopt;  // the end's low 32 bits wrapped
    const int64_t low = thresholds[0], high = thresholds[1];
    constexpr int64_t kExact = int64_t{1000000000000000};  // 10^15
    const std::string logs = fmt::sprintf("lid IN (%s)", request.userLogsSql);
    const std::optional<std::vector<ListedSession>> sessions =
        ReadListedSessions(request, db, logs);
    if (!sessions) return std::nullopt;
    bool exact = true;

    std::optional<SectionRows> section;
    if (request.includeUnlearned && modeCount > 0) {
        section = ReadSectionRows(request, db);
        if (!section) return std::nullopt;
    }
    auto tally = [&] {
        return LowRateTally(modeCount, section ? &section->byQid : nullptr,
                            section ? section->total : 0, section ? section->nullRows : 0);
    };
    // Every answer of those sessions, once: its sums by session (ReplySec >
    // 0), and its nc1 and ni1 for the low-rate counts at the start (ended
    // before it) and at the end (ended before that).  Whole numbers add up
    // to the same sums in any order, so each answer is added as it comes.
    std::unordered_map<int32_t, SessionSums> bySession;
    LowRateTally atStart = tally(), atEnd = tally();
    int64_t magnitude = 0;  // of every value read: a bound of every sum
    const bool read = forEachRow(
        db,
        fmt::sprintf("SELECT dl.did, lid, EndTime, qid, nc1, ni1, ReplySec FROM daily_log AS dl, "
                     "daily_question_log AS dql WHERE dl.did=dql.did  AND %s %s",
                     logs, request.scopeFilter),
        [&](const sqliteplus::SqliteCursor& c) {
            if (!exact) return;
            const auto did = c.getInteger(0), lid = c.getInteger(1), qid = c.getInteger(3);
            const auto endTime = c.getInteger(2), correct = c.getInteger(4),
                       incorrect = c.getInteger(5), seconds = c.getInteger(6);
            if (!InInt32(did) || !InInt32(lid) || !InInt32(qid) || !endTime || !correct ||
                !incorrect || !seconds || std::abs(*correct) >= kExact ||
                std::abs(*incorrect) >= kExact || std::abs(*seconds) >= kExact) {
                exact = false;
                return;
            }
            magnitude += std::abs(*correct) + std::abs(*incorrect) + std::abs(*seconds);
            if (magnitude >= kExact) {
                exact = false;
                return;
            }
            if (*seconds > 0) {
                SessionSums& sums = bySession[static_cast<int32_t>(*did)];
                sums.seconds += *seconds;
                sums.correct += *correct;
                sums.incorrect += *incorrect;
            }
            if (*endTime >= high) return;
            Answers a;
            a.qid = static_cast<int32_t>(*qid);
            a.correct = static_cast<double>(*correct);
            a.incorrect = static_cast<double>(*incorrect);
            for (int mode : ModesOf(logModes, static_cast<int32_t>(*lid))) {
                a.mode = mode;
                if (*endTime < low) atStart.Add(a);
                atEnd.Add(a);
            }
        },
        true);
    if (!read || !exact) return std::nullopt;

    SessionsAndLowRates out;
    out.sessions = CountedSessionsOf(*sessions, bySession);
    out.lowRates.resize(modeCount);
    for (std::size_t m = 0; m < modeCount; ++m)
        out.lowRates[m] = {{{atStart.LowCount(m), atStart.NeverStudied(m)},
                            {atEnd.LowCount(m), atEnd.NeverStudied(m)}}};
    return out;
}

}  // namespace report::detail
