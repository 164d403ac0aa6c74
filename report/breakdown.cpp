// ComputeBreakdown: the report's study time and answers of a period, split
// by question set, folder and hour of the week.
//
// Read, then compute.  The rows come from a fixed number of statements: the
// mode list and the modes of each log (as the history reads them), the set
// of each log, the sessions wholly inside the period with their answers in
// scope summed per session, the report's study time among them (summed
// here where that is exact, else ReadCountedSessions, the history's and the
// calendar's reading of it), and the element tree.  The sweep then puts
// each session once into its set and into the cell of its StartTime, and
// each set into every folder above it.
//
// A session counts once (its did, as the report's sums take each answer
// once); its time counts once per mode of its log (SessionModes), as the
// history's buckets and the calendar's days do.
//
// The per-set report figures are those of the report with the set as its
// scope.  The memory grades and the progress are the report's own sections
// run for the set.  The low-rate counts come from one reading of the user's
// answers for all sets at once (SetLowRates), where the report's statements
// would read every answer once per set: each answer goes to the report's
// own tally (report/low_rate.h) of every set that holds its question, which
// is what the scope's filter (qid IN the set's questions) lets through, and
// each set's tally counts its never-studied rows from that set's rows of
// `section`, as ReadSectionRows reads them for the set.  A report of all
// sets computed just before may hand over the answers it read
// (SharedAnswers), which are the same.  Where a value the filter compares
// is not an integer (where the engine's comparisons could say otherwise),
// or a statement fails, the report's sections run per set.
#include "report/breakdown.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <map>
#include <unordered_set>

#include "db/query.h"
#include "model/model.h"
#include "model/schema.h"
#include "report/low_rate.h"
#include "report/sections.h"

namespace report {

namespace {

// A session's answers in scope: how many, how many correct, the seconds.
struct SessionSums {
    double answers = 0;
    double correct = 0;
    double seconds = 0;
    int64_t wholeSeconds = 0;  // of the answers with ReplySec > 0, all integers so far
};

// The sums of each session of `sessions` (a FROM clause of daily_log) with
// an answer in the request's scope, by did.
std::unordered_map<int32_t, SessionSums> ReadSessionSums(const AnalysisRequest& request,
                                                         const sqliteplus::StatementPtr& db,
                                                         const std::string& sessions) {
    using sqliteplus::forEachRow;
    std::unordered_map<int32_t, SessionSums> answered;  // by did
    // Summed here: the counts are this breakdown's own figures.  The study
    // time is the report's statement's sum, which is exact, and so equal to
    // this one in any order, while every ReplySec it adds is an integer (and
    // the sums stay below 10^15, where a double still holds every integer);
    // the database decides which answers it adds (ReplySec>0 as a column).
    // Otherwise the sums come from ReadCountedSessions, the history's reading
    // of the report's statement.
    constexpr int64_t kExact = int64_t{1000000000000000};  // 10^15
    bool exact = true;
    forEachRow(db,
               fmt::sprintf("SELECT did, nc1, ni1, ReplySec>0, ReplySec FROM daily_question_log "
                            "WHERE did IN  (SELECT did %s) %s",
                            sessions, request.scopeFilter),
               [&](const sqliteplus::SqliteCursor& c) {
                   SessionSums& a = answered[c.getInt(0)];
                   a.correct += c.getNumber(1);
                   a.answers += c.getNumber(1) + c.getNumber(2);
                   if (c.getInt(3) == 0) return;
                   const std::optional<int64_t> seconds = c.getInteger(4);
                   if (!seconds || *seconds > kExact) exact = false;
                   if (exact) a.wholeSeconds += *seconds;
                   if (a.wholeSeconds > kExact) exact = false;
               });
    std::unordered_map<int32_t, double> counted;  // by did, where not exact
    if (!exact)
        for (const detail::CountedSession& session :
             detail::ReadCountedSessions(request, db, false))
            counted.try_emplace(session.did, session.seconds);
    for (auto& [did, a] : answered) {
        if (exact) {
            a.seconds = static_cast<double>(a.wholeSeconds);
        } else {
            auto it = counted.find(did);
            a.seconds = it == counted.end() ? 0.0 : it->second;
        }
    }
    return answered;
}

}  // namespace

BreakdownRows ReadBreakdownRows(const AnalysisRequest& request,
                                const sqliteplus::StatementPtr& db) {
    using sqliteplus::forEachRow;
    BreakdownRows rows;
    rows.modes = detail::StudyModes(request, db);
    rows.logModes = detail::ReadLogModes(request, db, rows.modes);
    forEachRow(db, fmt::sprintf("SELECT lid, eid FROM log_id WHERE uid=%d", request.uid),
               [&](const sqliteplus::SqliteCursor& c) {
                   rows.setOfLog.try_emplace(c.getInt(0), c.getInt(1));
               });

    const std::string sessions = detail::SessionsInPeriodSql(request);
    const std::unordered_map<int32_t, SessionSums> sums = ReadSessionSums(request, db, sessions);
    forEachRow(db, "SELECT did, lid, StartTime " + sessions,
               [&](const sqliteplus::SqliteCursor& c) {
                   const int32_t did = c.getInt(0);
                   auto a = sums.find(did);
                   if (a == sums.end()) return;  // no answer in scope
                   BreakdownRows::Session session;
                   session.did = did;
                   session.lid = c.getInt(1);
                   session.startTime = c.getInt(2);
                   session.seconds = a->second.seconds;
                   session.answers = a->second.answers;
                   session.correct = a->second.correct;
                   rows.sessions.push_back(session);
               });

    forEachRow(db, "SELECT eid, type, name FROM element_info",
               [&](const sqliteplus::SqliteCursor& c) {
                   rows.elements.push_back({c.getInt(0), c.getInt(1), c.getString(2)});
               });
    forEachRow(db, "SELECT eid, fid FROM folder", [&](const sqliteplus::SqliteCursor& c) {
        rows.folders.push_back({c.getInt(0), c.getInt(1)});
    });
    return rows;
}

namespace {

void AddSession(BreakdownSums& sums, const BreakdownRows::Session& session) {
    sums.studySeconds += session.seconds;
    ++sums.sessions;
    sums.answers += std::llround(session.answers);
    sums.correct += std::llround(session.correct);
    if (sums.sessions == 1 || session.startTime < sums.firstSession)
        sums.firstSession = session.startTime;
    if (sums.sessions == 1 || session.startTime > sums.lastSession)
        sums.lastSession = session.startTime;
}

void AddSums(BreakdownSums& to, const BreakdownSums& from) {
    if (from.sessions > 0) {
        if (to.sessions == 0 || from.firstSession < to.firstSession)
            to.firstSession = from.firstSession;
        if (to.sessions == 0 || from.lastSession > to.lastSession)
            to.lastSession = from.lastSession;
    }
    to.studySeconds += from.studySeconds;
    for (std::size_t m = 0; m < to.modeSeconds.size(); ++m)
        to.modeSeconds[m] += from.modeSeconds[m];
    to.sessions += from.sessions;
    to.answers += from.answers;
    to.correct += from.correct;
}

// The cell of a moment: its local weekday and hour.
std::pair<int, int> CellOf(int64_t time) {
    std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    if (!localtime_r(&t, &local)) return {0, 0};
    return {local.tm_wday, local.tm_hour};
}

// The folder tree as the chooser shows it, with each node's studied sets.
class TreeBuilder {
  public:
    TreeBuilder(const BreakdownRows& rows, Breakdown& breakdown,
                const std::map<int32_t, std::size_t>& setEntry)
        : breakdown_(breakdown), setEntry_(setEntry) {
        for (const BreakdownRows::Element& e : rows.elements) {
            types_.try_emplace(e.eid, e.type);
            names_.try_emplace(e.eid, e.name);
        }
        for (const BreakdownRows::FolderRow& f : rows.folders) children_[f.fid].push_back(f.eid);
        for (auto& [fid, list] : children_)
            std::stable_sort(list.begin(), list.end(),
                             [&](int32_t a, int32_t b) { return NameOf(a) < NameOf(b); });
    }

    // The nodes below the root, and the folders' entries (sums from the
    // distinct sets below each).
    std::vector<BreakdownNode> Build() {
        std::vector<int32_t> path{schema::kRootFolder};
        std::unordered_set<std::size_t> belowRoot;
        std::vector<BreakdownNode> roots = Children(schema::kRootFolder, path, belowRoot);
        std::vector<int32_t> folderIds;
        for (const auto& [eid, sets] : setsBelow_)
            if (!sets.empty()) folderIds.push_back(eid);
        std::sort(folderIds.begin(), folderIds.end());
        for (int32_t eid : folderIds) {
            BreakdownEntry entry;
            entry.eid = eid;
            entry.kind = BreakdownKind::Folder;
            entry.name = NameOf(eid);
            entry.sums.modeSeconds.assign(breakdown_.modes.size(), 0.0);
            for (std::size_t set : setsBelow_[eid])
                AddSums(entry.sums, breakdown_.entries[set].sums);
            folderEntry_[eid] = breakdown_.entries.size();
            breakdown_.entries.push_back(std::move(entry));
        }
        Resolve(roots);
        for (const auto& [eid, index] : setEntry_)
            if (!reached_.count(index)) roots.push_back({index, {}});
        return roots;
    }

  private:
    const std::string& NameOf(int32_t eid) const {
        static const std::string kNone;
        auto it = names_.find(eid);
        return it == names_.end() ? kNone : it->second;
    }
    bool IsFolder(int32_t eid) const {
        auto it = types_.find(eid);
        return it != types_.end() &&
               it->second == static_cast<int32_t>(schema::ElementKind::Folder);
    }

    // The nodes below folder `fid`; `path` the folders from the root to it.
    // A folder node's entry is its eid until Resolve; the studied sets below
    // go into `sets`.
    std::vector<BreakdownNode> Children(int32_t fid, std::vector<int32_t>& path,
                                        std::unordered_set<std::size_t>& sets) {
        std::vector<BreakdownNode> nodes;
        auto it = children_.find(fid);
        if (it == children_.end()) return nodes;
        for (int32_t eid : it->second) {
            if (IsFolder(eid)) {
                std::unordered_set<std::size_t> below;
                std::vector<BreakdownNode> inner;
                if (std::find(path.begin(), path.end(), eid) == path.end()) {
                    path.push_back(eid);
                    inner = Children(eid, path, below);
                    path.pop_back();
                }
                std::unordered_set<std::size_t>& all = setsBelow_[eid];
                all.insert(below.begin(), below.end());
                sets.insert(below.begin(), below.end());
                if (below.empty()) continue;
                nodes.push_back({static_cast<std::size_t>(eid), std::move(inner)});
            } else if (auto set = setEntry_.find(eid); set != setEntry_.end()) {
                sets.insert(set->second);
                reached_.insert(set->second);
                nodes.push_back({set->second, {}});
            }
        }
        return nodes;
    }

    // Folder nodes carry their eid until the folders' entries exist; set
    // nodes already carry their entry.  A node with children is a folder:
    // Children keeps only folders with a studied set below, so every folder
    // node has children and no set node has any.
    void Resolve(std::vector<BreakdownNode>& nodes) {
        for (BreakdownNode& node : nodes) {
            if (node.children.empty()) continue;
            node.entry = folderEntry_.at(static_cast<int32_t>(node.entry));
            Resolve(node.children);
        }
    }

    Breakdown& breakdown_;
    const std::map<int32_t, std::size_t>& setEntry_;
    std::unordered_map<int32_t, int32_t> types_;
    std::unordered_map<int32_t, std::string> names_;
    std::unordered_map<int32_t, std::vector<int32_t>> children_;
    std::unordered_map<int32_t, std::unordered_set<std::size_t>> setsBelow_;
    std::unordered_map<int32_t, std::size_t> folderEntry_;
    std::unordered_set<std::size_t> reached_;
};

}  // namespace

Breakdown SweepBreakdown(const BreakdownRows& rows) {
    Breakdown breakdown;
    breakdown.modes = rows.modes;
    const std::size_t modeCount = rows.modes.size();
    for (auto& day : breakdown.week)
        for (BreakdownSums& cell : day) cell.modeSeconds.assign(modeCount, 0.0);

    std::map<int32_t, BreakdownSums> bySet;
    std::unordered_set<int32_t> counted;  // dids
    detail::SessionModes sessionModes;
    for (const BreakdownRows::Session& session : rows.sessions) {
        auto set = rows.setOfLog.find(session.lid);
        const int32_t sid = set == rows.setOfLog.end() ? 0 : set->second;
        auto [at, isNew] = bySet.try_emplace(sid);
        BreakdownSums& sums = at->second;
        if (isNew) sums.modeSeconds.assign(modeCount, 0.0);
        const auto [weekday, hour] = CellOf(session.startTime);
        BreakdownSums& cell =
            breakdown.week[static_cast<std::size_t>(weekday)][static_cast<std::size_t>(hour)];
        if (counted.insert(session.did).second) {
            AddSession(sums, session);
            AddSession(cell, session);
        }
        detail::CountedSession asCounted;
        asCounted.did = session.did;
        asCounted.lid = session.lid;
        sessionModes.ForEachNewMode(rows.logModes, asCounted, [&](int mode) {
            sums.modeSeconds[static_cast<std::size_t>(mode)] += session.seconds;
            cell.modeSeconds[static_cast<std::size_t>(mode)] += session.seconds;
        });
    }

    std::map<int32_t, std::size_t> setEntry;
    std::unordered_map<int32_t, const std::string*> names;
    for (const BreakdownRows::Element& e : rows.elements) names.try_emplace(e.eid, &e.name);
    for (auto& [sid, sums] : bySet) {
        BreakdownEntry entry;
        entry.eid = sid;
        entry.kind = BreakdownKind::Set;
        if (auto name = names.find(sid); name != names.end()) entry.name = *name->second;
        entry.sums = std::move(sums);
        setEntry[sid] = breakdown.entries.size();
        breakdown.entries.push_back(std::move(entry));
    }
    TreeBuilder tree(rows, breakdown, setEntry);
    breakdown.tree = tree.Build();
    return breakdown;
}

namespace {

// The low-rate parts of each mode at the two ends, per set of `sids`.
using SetLowRateCounts = std::unordered_map<int32_t, std::vector<LowRateAtEnds>>;

// Each set's rows of `section`, and the sets that hold each question.
struct SetSections {
    std::vector<detail::SectionRows> sections;  // in the order of the sids asked for
    std::unordered_map<int32_t, std::vector<std::size_t>> setsOfQid;
};

// The section rows of the sets `sids`; nothing when a row's ids are not
// integers (a NULL question aside) or the table cannot be read.
std::optional<SetSections> ReadSetSections(const sqliteplus::StatementPtr& db,
                                           const std::vector<int32_t>& sids) {
    std::unordered_map<int32_t, std::size_t> setIndex;
    for (std::size_t i = 0; i < sids.size(); ++i) setIndex.emplace(sids[i], i);
    SetSections out;
    out.sections.resize(sids.size());
    try {
        sqliteplus::CursorPtr cursor =
            db->query("SELECT sid, qid, typeof(sid), typeof(qid) FROM section");
        while (cursor->next()) {
            const std::string sidType = cursor->getString(2), qidType = cursor->getString(3);
            if (sidType != "integer" || (qidType != "integer" && qidType != "null"))
                return std::nullopt;
            auto set = setIndex.find(cursor->getInt(0));
            if (set == setIndex.end()) continue;
            detail::SectionRows& rows = out.sections[set->second];
            ++rows.total;
            if (cursor->isNull(1)) {
                ++rows.nullRows;
                continue;
            }
            const int32_t qid = cursor->getInt(1);
            if (rows.byQid[qid]++ == 0) out.setsOfQid[qid].push_back(set->second);
        }
    } catch (const sqliteplus::SqliteException&) {
        return std::nullopt;
    }
    return out;
}

std::optional<SetLowRateCounts> SetLowRates(const AnalysisRequest& request,
                                            const sqliteplus::StatementPtr& db,
                                            const std::vector<int32_t>& modes,
                                            const std::vector<int32_t>& sids,
                                            SharedAnswers* shared) {
    using namespace detail;
    // The answers of every set: the request without a scope's filter.
    AnalysisRequest all = request;
    all.scope = ScopeKind::AllSets;
    all.sid = 0;
    BuildSqlFragments(all);
    const std::vector<int64_t> thresholds = Thresholds({request.start, request.end});
    if (thresholds[0] > thresholds[1]) return std::nullopt;  // the end's low 32 bits wrapped
    bool whole = true;
    const LogModes logModes = ReadLogModes(all, db, modes, &whole);
    if (!whole) return std::nullopt;

    const std::optional<SetSections> sets = ReadSetSections(db, sids);
    if (!sets) return std::nullopt;

    std::vector<LowRateTally> tallies;
    tallies.reserve(sids.size());
    for (const SectionRows& rows : sets->sections)
        tallies.emplace_back(modes.size(), request.includeUnlearned ? &rows.byQid : nullptr,
                             request.includeUnlearned ? rows.total : 0,
                             request.includeUnlearned ? rows.nullRows : 0);
    SetLowRateCounts counts;
    for (int32_t sid : sids) counts[sid].resize(modes.size());
    auto record = [&](std::size_t k) {
        for (std::size_t i = 0; i < sids.size(); ++i)
            for (std::size_t m = 0; m < modes.size(); ++m)
                counts[sids[i]][m][k] = {tallies[i].LowCount(m), tallies[i].NeverStudied(m)};
    };
    auto add = [&](const Answers& a) {
        if (a.qidNull) return;  // NULL is in no set's questions
        auto holding = sets->setsOfQid.find(a.qid);
        if (holding == sets->setsOfQid.end()) return;
        for (std::size_t i : holding->second) tallies[i].Add(a);
    };
    // As LowRateAtEndsOfLogs: the answers before the start count at both
    // ends, the later ones at the end only.  A report of all sets kept the
    // same answers (with two thresholds their order does not matter).
    if (std::optional<AnswerRows> kept = TakeSharedAnswers(shared, all, modes, thresholds)) {
        for (const Answers& a : kept->before) add(a);
        record(0);
        for (const Answers& a : kept->later) add(a);
        record(1);
        return counts;
    }
    bool startCounted = false;
    const bool read = ReadAnswers(all, db, logModes, thresholds, true, add, [&](const Answers& a) {
        if (!startCounted) record(0);
        startCounted = true;
        add(a);
    });
    if (!read) return std::nullopt;
    if (!startCounted) record(0);
    record(1);
    return counts;
}

}  // namespace

Breakdown ComputeBreakdown(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                           SharedAnswers* shared) {
    Breakdown breakdown = SweepBreakdown(ReadBreakdownRows(request, db));
    std::vector<int32_t> sids;
    for (const BreakdownEntry& entry : breakdown.entries)
        if (entry.kind == BreakdownKind::Set) sids.push_back(entry.eid);
    const std::optional<SetLowRateCounts> lowRates =
        breakdown.modes.empty() ? std::nullopt
                                : SetLowRates(request, db, breakdown.modes, sids, shared);
    for (BreakdownEntry& entry : breakdown.entries) {
        model::getElementPath(db, entry.eid, entry.path);
        if (entry.kind != BreakdownKind::Set) continue;
        // The report of the same request with this set as its scope.
        AnalysisRequest one = request;
        one.scope = ScopeKind::OneSet;
        one.sid = entry.eid;
        BuildSqlFragments(one);
        ReportFigures& figures = entry.report;
        figures = FiguresOfRequest(one);
        figures.modes.resize(breakdown.modes.size());
        for (std::size_t m = 0; m < breakdown.modes.size(); ++m)
            figures.modes[m].mid = breakdown.modes[m];
        if (lowRates) {
            // Summed as the report's section sums its parts.
            const std::vector<LowRateAtEnds>& parts = lowRates->at(entry.eid);
            for (std::size_t m = 0; m < parts.size(); ++m) {
                figures.modes[m].lowRateAtStart = static_cast<int32_t>(parts[m][0].lowRate) +
                                                  static_cast<int32_t>(parts[m][0].neverStudied);
                figures.modes[m].lowRateAtEnd = static_cast<int32_t>(parts[m][1].lowRate) +
                                                static_cast<int32_t>(parts[m][1].neverStudied);
            }
        } else {
            detail::ComputeLowRateCounts(one, db, nullptr, figures);
        }
        detail::ComputeMemoryGrades(one, db, nullptr, figures);
        detail::ComputeProgress(one, db, figures);
    }
    return breakdown;
}

}  // namespace report
