// The questions engine: the rows of report/question_source.h read with a
// fixed number of statements, then swept into one row per question.
//
// Each figure is taken by the rule that the report itself follows, called
// from its home rather than restated:
//   - the states at the two moments are read off the low-rate tally of
//     report/low_rate.h (LowRateTally, TallyLowRates), which also gives the
//     report's own counts: a question is Low exactly when the tally counts
//     it, and the never-studied part comes from the same tally (the
//     report's own, TalliedQuestions, where it kept them with the answers);
//   - the answers of the period are those of the sessions wholly inside it
//     (SessionsInPeriodSql), each session once per mode (SessionModes), and
//     its seconds those with ReplySec > 0, as the study time sums them;
//   - the memory levels are LevelAt of the memory_rate rows MemoryRateSql
//     reads, and their grades GradeOfLevel;
//   - the set paths are model::getElementPath's, as on the report's sets
//     line (model::ElementPaths, its walk over the tables read once).
#include "report/questions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "db/query.h"
#include "model/model.h"
#include "report/history.h"
#include "report/period_answers.h"
#include "report/question_source.h"
#include "report/sections.h"

namespace report {

const char* QuestionStateWord(QuestionState state) {
    switch (state) {
        case QuestionState::Low:
            return "low";
        case QuestionState::Ok:
            return "ok";
        case QuestionState::Unlearned:
            break;
    }
    return "unlearned";
}

StateChange ChangeOf(QuestionState atStart, QuestionState atEnd) {
    const bool lowAtStart = atStart == QuestionState::Low;
    const bool lowAtEnd = atEnd == QuestionState::Low;
    if (lowAtStart && lowAtEnd) return StateChange::Stayed;
    if (lowAtEnd) return StateChange::Entered;
    if (lowAtStart) return StateChange::Left;
    return StateChange::None;
}

const char* StateChangeWord(StateChange change) {
    switch (change) {
        case StateChange::Entered:
            return "entered";
        case StateChange::Left:
            return "left";
        case StateChange::Stayed:
            return "stayed";
        case StateChange::None:
            break;
    }
    return "none";
}

std::optional<double> AnswerCount::rate() const {
    const double total = answers();
    if (total == 0) return std::nullopt;
    return correct / total;
}

AnswerCount& AnswerCount::operator+=(const AnswerCount& other) {
    correct += other.correct;
    incorrect += other.incorrect;
    return *this;
}

namespace {

std::optional<double> PerAnswer(double seconds, const AnswerCount& answers) {
    if (answers.answers() == 0) return std::nullopt;
    return seconds / answers.answers();
}

std::optional<std::size_t> GradeOf(const QuestionRow& row, bool atEnd) {
    if (!row.memory) return std::nullopt;
    return GradeOfLevel(atEnd ? row.memory->levelAtEnd : row.memory->levelAtStart);
}

}  // namespace

std::optional<double> QuestionMode::secondsPerAnswer() const {
    return PerAnswer(secondsInPeriod, inPeriod);
}

std::optional<double> QuestionFigures::secondsPerAnswer() const {
    return PerAnswer(secondsInPeriod, inPeriod);
}

bool IsBlank(const QuestionMode& m) {
    if (m.stateAtStart != QuestionState::Unlearned || m.stateAtEnd != QuestionState::Unlearned)
        return false;
    const auto bits = [](double value) { return std::bit_cast<uint64_t>(value); };
    return (bits(m.atStart.correct) | bits(m.atStart.incorrect) | bits(m.atEnd.correct) |
            bits(m.atEnd.incorrect) | bits(m.inPeriod.correct) | bits(m.inPeriod.incorrect) |
            bits(m.secondsInPeriod)) == 0;
}

const QuestionMode& QuestionModes::at(std::size_t m) const {
    if (m >= count_) throw std::out_of_range("QuestionModes::at");
    return (*this)[m];
}

QuestionMode& QuestionModes::edit(std::size_t m) {
    if (!held()) cells_.resize(count_);
    return cells_.at(m);
}

void QuestionModes::resize(std::size_t count) {
    count_ = count;
    if (held()) cells_.resize(count);
}

void QuestionModes::push_back(const QuestionMode& mode) {
    if (held() || !IsBlank(mode)) {
        cells_.resize(count_);
        cells_.push_back(mode);
    }
    ++count_;
}

const std::vector<std::string> SetPaths::kNone;

SetPaths::SetPaths(std::vector<std::string> paths)
    : paths_(std::make_shared<const std::vector<std::string>>(std::move(paths))) {}

std::optional<std::size_t> GradeAtStart(const QuestionRow& row) { return GradeOf(row, false); }
std::optional<std::size_t> GradeAtEnd(const QuestionRow& row) { return GradeOf(row, true); }

QuestionFigures FiguresOf(const QuestionRow& row, std::optional<std::size_t> mode) {
    QuestionFigures f;
    // A row that holds no mode is blank in each: its figures are none.
    if (!row.modes.held()) {
        if (mode) (void)row.modes.at(*mode);
        return f;
    }
    if (mode) {
        const QuestionMode& m = row.modes.at(*mode);
        f.stateAtStart = m.stateAtStart;
        f.stateAtEnd = m.stateAtEnd;
        f.atStart = m.atStart;
        f.atEnd = m.atEnd;
        f.inPeriod = m.inPeriod;
        f.secondsInPeriod = m.secondsInPeriod;
        return f;
    }
    // Low in any mode, Unlearned in every mode, else Ok.
    auto combine = [](QuestionState sofar, QuestionState state, bool first) {
        if (first) return state;
        if (sofar == QuestionState::Low || state == QuestionState::Low) return QuestionState::Low;
        if (sofar == QuestionState::Unlearned && state == QuestionState::Unlearned)
            return QuestionState::Unlearned;
        return QuestionState::Ok;
    };
    bool first = true;
    for (const QuestionMode& m : row.modes) {
        f.stateAtStart = combine(f.stateAtStart, m.stateAtStart, first);
        f.stateAtEnd = combine(f.stateAtEnd, m.stateAtEnd, first);
        first = false;
        f.atStart += m.atStart;
        f.atEnd += m.atEnd;
        f.inPeriod += m.inPeriod;
        f.secondsInPeriod += m.secondsInPeriod;
    }
    return f;
}

namespace {

// What the drill order compares of a row, worked out once for it.
struct DrillKey {
    bool lowAtEnd = false;
    bool hasRate = false;
    int32_t qid = 0;
    double incorrect = 0;
    double rate = 0;
    double seconds = 0;
    std::size_t index = 0;  // the row's place in the table
};

DrillKey DrillKeyOf(const QuestionRow& row, const QuestionFigures& f, std::size_t index) {
    const std::optional<double> rate = f.atEnd.rate();
    return {f.stateAtEnd == QuestionState::Low,
            rate.has_value(),
            row.qid,
            f.inPeriod.incorrect,
            rate.value_or(0),
            f.secondsInPeriod,
            index};
}

bool KeyDrillsBefore(const DrillKey& a, const DrillKey& b) {
    if (a.lowAtEnd != b.lowAtEnd) return a.lowAtEnd;
    if (a.incorrect != b.incorrect) return a.incorrect > b.incorrect;
    if (a.hasRate != b.hasRate) return a.hasRate;
    if (a.hasRate && a.rate != b.rate) return a.rate < b.rate;
    if (a.seconds != b.seconds) return a.seconds > b.seconds;
    return a.qid < b.qid;
}

}  // namespace

bool DrillsBefore(const QuestionRow& a, const QuestionFigures& fa, const QuestionRow& b,
                  const QuestionFigures& fb) {
    return KeyDrillsBefore(DrillKeyOf(a, fa, 0), DrillKeyOf(b, fb, 0));
}

namespace {

// A question with nothing to drill (not low, no incorrect answer, no rate,
// no seconds: most rows, where never-studied questions count): such keys
// differ by their qid only.
bool IsBlankKey(const DrillKey& key) {
    return !key.lowAtEnd && key.incorrect == 0 && !key.hasRate && key.seconds == 0;
}

bool HasNaN(const DrillKey& key) {
    return std::isnan(key.incorrect) || std::isnan(key.rate) || std::isnan(key.seconds);
}

}  // namespace

std::vector<std::size_t> DrillOrder(const QuestionTable& table, std::optional<std::size_t> mode) {
    const std::vector<QuestionRow>& rows = table.rows;
    std::vector<std::size_t> order;
    order.reserve(rows.size());
    // Where no value is NaN and the qids ascend (as in the engine's tables),
    // the keys have one order, whatever sorts them: the blank ones (most of
    // a long table), in order of qid already, are merged with the others
    // sorted, each comparison reading two small records rather than two
    // rows.  A blank key is its row's index only.  Else all are sorted.
    std::vector<DrillKey> keys;  // the others
    std::vector<uint32_t> blank;
    bool total = rows.size() <= std::numeric_limits<uint32_t>::max();
    if (total) blank.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size() && total; ++i) {
        const DrillKey key = DrillKeyOf(rows[i], FiguresOf(rows[i], mode), i);
        total = !HasNaN(key) && (i == 0 || rows[i - 1].qid < rows[i].qid);
        if (IsBlankKey(key))
            blank.push_back(static_cast<uint32_t>(i));
        else
            keys.push_back(key);
    }
    if (!total) {
        keys.clear();
        keys.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            keys.push_back(DrillKeyOf(rows[i], FiguresOf(rows[i], mode), i));
        std::sort(keys.begin(), keys.end(), KeyDrillsBefore);
        for (const DrillKey& key : keys) order.push_back(key.index);
        return order;
    }
    std::sort(keys.begin(), keys.end(), KeyDrillsBefore);
    auto a = keys.begin();
    auto b = blank.begin();
    while (a != keys.end() || b != blank.end()) {
        if (b == blank.end()) {
            order.push_back((a++)->index);
            continue;
        }
        DrillKey blankKey;  // not low, nothing incorrect, no rate, no seconds
        blankKey.qid = rows[*b].qid;
        if (a == keys.end() || KeyDrillsBefore(blankKey, *a))
            order.push_back(*b++);
        else
            order.push_back((a++)->index);
    }
    return order;
}

namespace detail {

namespace {

// The sessions wholly inside the period, each did once, for their answers'
// look-up, by the did as held: the latest EndTime of the did's rows (from
// 0) and the modes its rows' logs count in, each once (as SessionModes
// counts them).  A session whose did stands once (as daily_log's key keeps
// it) has its log's modes as they are; only a did of several rows gets a
// list of its own.  Sessions without a mode are left out: no answer of
// theirs counts.
class PeriodSessions {
  public:
    struct Session {
        int64_t did = 0;
        int64_t endTime = 0;
        std::span<const int> modes;
    };

    PeriodSessions(const LogModes& logModes, const std::vector<PeriodSessionRow>& rows) {
        const auto byDid = [&](std::size_t a, std::size_t b) { return rows[a].did < rows[b].did; };
        std::vector<std::size_t> order(rows.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        if (!std::is_sorted(order.begin(), order.end(), byDid))
            std::stable_sort(order.begin(), order.end(), byDid);
        sessions_.reserve(rows.size());
        for (std::size_t i = 0; i < order.size();) {
            std::size_t j = i + 1;
            while (j < order.size() && rows[order[j]].did == rows[order[i]].did) ++j;
            Session s;
            s.did = rows[order[i]].did;
            for (std::size_t k = i; k < j; ++k)
                s.endTime = std::max<int64_t>(s.endTime, rows[order[k]].endTime);
            if (j == i + 1) {
                s.modes = ModesOf(logModes, rows[order[i]].lid);
            } else {
                // Each mode once, in the order its rows' logs name them (as
                // SessionModes counts a session, here by the did as held).
                std::vector<int>& modes = merged_.emplace_back();
                for (std::size_t k = i; k < j; ++k)
                    for (int mode : ModesOf(logModes, rows[order[k]].lid))
                        if (std::find(modes.begin(), modes.end(), mode) == modes.end())
                            modes.push_back(mode);
                s.modes = modes;  // its elements stay where they are as merged_ grows
            }
            if (!s.modes.empty()) sessions_.push_back(s);
            i = j;
        }
    }

    // The session of `did`, or null.  The answers of one session come one
    // after the other: the last one found is tried first.
    const Session* find(int64_t did) {
        if (last_ < sessions_.size() && sessions_[last_].did == did) return &sessions_[last_];
        auto at = std::lower_bound(sessions_.begin(), sessions_.end(), did,
                                   [](const Session& s, int64_t id) { return s.did < id; });
        if (at == sessions_.end() || at->did != did) return nullptr;
        last_ = static_cast<std::size_t>(at - sessions_.begin());
        return &*at;
    }

  private:
    std::vector<Session> sessions_;         // by did
    std::vector<std::vector<int>> merged_;  // the modes of a did of several rows
    std::size_t last_ = std::numeric_limits<std::size_t>::max();
};

// The answers of the sessions wholly inside the period, once per mode of
// each session: two statements, the sessions and their answers in scope
// (or the rows of both that a report of the same request kept: `kept`).
void ReadPeriodAnswers(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                       const LogModes& logModes, const std::optional<PeriodRows>& kept,
                       std::vector<QuestionSource::PeriodAnswer>& out) {
    std::vector<PeriodSessionRow> read;
    if (!kept)
        sqliteplus::forEachRow(
            db, PeriodSessionsSql(request),
            [&](const sqliteplus::SqliteCursor& c) { read.push_back(PeriodSessionRowOf(c)); });
    PeriodSessions sessions(logModes, kept ? kept->sessions : read);
    auto add = [&](const PeriodAnswerRow& row) {
        if (row.qidNull) return;
        const PeriodSessions::Session* session = sessions.find(row.did);
        if (!session) return;
        QuestionSource::PeriodAnswer a;
        a.qid = row.qid;
        a.endTime = session->endTime;
        a.correct = row.correct;
        a.incorrect = row.incorrect;
        a.seconds = row.seconds;
        for (int mode : session->modes) {
            a.mode = mode;
            out.push_back(a);
        }
    };
    if (kept) {
        // Each row once for a session of one mode, as nearly all are.
        out.reserve(out.size() + kept->answers.size());
        for (const PeriodAnswerRow& row : kept->answers) add(row);
        return;
    }
    sqliteplus::forEachRow(db, PeriodAnswersSql(request),
                           [&](const sqliteplus::SqliteCursor& c) { add(PeriodAnswerRowOf(c)); });
}

// Whether `count` question ids spanning `range` lie close enough for a
// table over their range (ids counted up from 1, as hosts give them) rather
// than a hash.
bool DenseIds(int64_t range, std::size_t count) {
    return range <= 8 * static_cast<int64_t>(count) + 65536;
}

// A set of question ids, asked once per row of `question` and per member: a
// map of the ids' range where they are dense (DenseIds), else a hash set.
class QidSet {
  public:
    // The ids `forEach(visit)` visits (twice: their range, then the ids).
    template <typename ForEach>
    explicit QidSet(ForEach&& forEach) {
        int32_t lowest = std::numeric_limits<int32_t>::max();
        int32_t highest = std::numeric_limits<int32_t>::min();
        std::size_t count = 0;
        forEach([&](int32_t qid) {
            lowest = std::min(lowest, qid);
            highest = std::max(highest, qid);
            ++count;
        });
        if (count == 0) return;
        const int64_t range = int64_t{highest} - lowest + 1;
        hashed_ = !DenseIds(range, count);
        if (hashed_) {
            forEach([&](int32_t qid) { hash_.insert(qid); });
            return;
        }
        lowest_ = lowest;
        bits_.assign(static_cast<std::size_t>(range), 0);
        forEach([&](int32_t qid) {
            unsigned char& bit = bits_[static_cast<std::size_t>(int64_t{qid} - lowest_)];
            size_ += bit == 0;
            bit = 1;
        });
    }
    // How many ids it holds.
    std::size_t size() const { return hashed_ ? hash_.size() : size_; }
    bool contains(int32_t qid) const {
        if (hashed_) return hash_.count(qid) != 0;
        const int64_t at = int64_t{qid} - lowest_;
        return at >= 0 && at < static_cast<int64_t>(bits_.size()) &&
               bits_[static_cast<std::size_t>(at)] != 0;
    }

  private:
    bool hashed_ = false;
    int32_t lowest_ = 0;
    std::size_t size_ = 0;
    std::vector<unsigned char> bits_;  // a byte an id: cheaper to mark and test than bits
    std::unordered_set<int32_t> hash_;
};

// The questions that will have a row: answered, with a memory_rate row, or
// (with never-studied questions counted) members of a set in scope.
QidSet ListedQuestions(const AnalysisRequest& request, const QuestionSource& source) {
    return QidSet([&](auto&& visit) {
        for (const auto* rows : {&source.answers.before, &source.answers.later})
            for (const Answers& a : *rows)
                if (!a.qidNull) visit(a.qid);
        for (const QuestionSource::PeriodAnswer& a : source.inPeriod) visit(a.qid);
        for (const QuestionSource::Memory& m : source.memory) visit(m.qid);
        if (request.includeUnlearned)
            for (const SectionMember& member : source.members) visit(member.qid);
    });
}

// The row of each question id, among ids between `lowest` and `highest`
// (`count` of them at most), the rows in ascending order of id: a table
// over that range where they are dense (DenseIds), else a hash map.
class RowIndex {
  public:
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    RowIndex(int32_t lowest, int32_t highest, std::size_t count) {
        const int64_t range = int64_t{highest} - lowest + 1;
        dense_ = count > 0 && DenseIds(range, count);
        if (!dense_) {
            hash_.reserve(count);
            return;
        }
        lowest_ = lowest;
        slots_.assign(static_cast<std::size_t>(range), kNone);
    }
    // The row of `qid`; kNone where it has none.
    std::size_t find(int32_t qid) const {
        if (!dense_) {
            auto it = hash_.find(qid);
            return it == hash_.end() ? kNone : it->second;
        }
        const int64_t at = int64_t{qid} - lowest_;
        return at >= 0 && at < static_cast<int64_t>(slots_.size())
                   ? slots_[static_cast<std::size_t>(at)]
                   : kNone;
    }
    // `qid` (one of the ids the index is for) has a row.
    void mark(int32_t qid) {
        if (!dense_) {
            hash_.try_emplace(qid, 0);
            return;
        }
        std::size_t& slot = slots_[static_cast<std::size_t>(int64_t{qid} - lowest_)];
        marked_ += slot == kNone;
        slot = 0;
    }
    // The ids marked, ascending, each now the row of its place among them.
    std::vector<int32_t> number() {
        std::vector<int32_t> ids;
        if (!dense_) {
            ids.reserve(hash_.size());
            for (const auto& [qid, row] : hash_) ids.push_back(qid);
            std::sort(ids.begin(), ids.end());
            for (std::size_t row = 0; row < ids.size(); ++row) hash_[ids[row]] = row;
            return ids;
        }
        ids.reserve(marked_);
        for (std::size_t at = 0; at < slots_.size(); ++at)
            if (slots_[at] != kNone) {
                slots_[at] = ids.size();
                ids.push_back(static_cast<int32_t>(lowest_ + static_cast<int64_t>(at)));
            }
        return ids;
    }

  private:
    bool dense_ = false;
    int32_t lowest_ = 0;
    std::size_t marked_ = 0;
    std::vector<std::size_t> slots_;
    std::unordered_map<int32_t, std::size_t> hash_;
};

// A RowIndex for every question id the sweep of `source` gives a row.
RowIndex RowIndexOf(const QuestionSource& source) {
    int32_t lowest = std::numeric_limits<int32_t>::max();
    int32_t highest = std::numeric_limits<int32_t>::min();
    std::size_t count = 0;
    auto see = [&](int32_t qid) {
        lowest = std::min(lowest, qid);
        highest = std::max(highest, qid);
        ++count;
    };
    for (const auto* rows : {&source.answers.before, &source.answers.later})
        for (const Answers& a : *rows)
            if (!a.qidNull) see(a.qid);
    for (const QuestionSource::PeriodAnswer& a : source.inPeriod) see(a.qid);
    for (const QuestionSource::Memory& m : source.memory) see(m.qid);
    for (const SectionMember& member : source.members) see(member.qid);
    return RowIndex(lowest, highest, count);
}

// The `question` rows of the questions `listed`, the first row of an id
// (its key) counting.
void ReadTexts(const sqliteplus::StatementPtr& db, const QidSet& listed,
               std::vector<QuestionSource::Texts>& texts) {
    texts.reserve(listed.size());
    sqliteplus::forEachRow(
        db, "SELECT qid, question, answer FROM question",
        [&](const sqliteplus::SqliteCursor& c) {
            // An id held as an integer is read once; NULL has no row.
            const std::optional<int64_t> id = c.getInteger(0);
            if (!id && c.isNull(0)) return;
            const int32_t qid = id ? sqliteplus::saturatedInt(*id) : c.getInt(0);
            if (!listed.contains(qid)) return;
            texts.push_back({qid, c.getString(1), c.getString(2)});
        },
        true);
    // In qid order (as a table keyed by qid reads already), each qid's rows
    // in the statement's order: the first of them is the one found.
    const auto byQid = [](const QuestionSource::Texts& a, const QuestionSource::Texts& b) {
        return a.qid < b.qid;
    };
    if (!std::is_sorted(texts.begin(), texts.end(), byQid))
        std::stable_sort(texts.begin(), texts.end(), byQid);
}

}  // namespace

QuestionSource ReadQuestionSource(const AnalysisRequest& request,
                                  const sqliteplus::StatementPtr& db, SharedAnswers* shared) {
    QuestionSource source;
    // What a report of the same request kept (`shared`) is taken rather
    // than read again: its study modes, the rows of `section` and of
    // memory_rate, the answers of the period's sessions, then its answers.
    std::optional<std::vector<int32_t>> sharedModes = SharedStudyModes(shared, request);
    source.modes = sharedModes ? std::move(*sharedModes) : StudyModes(request, db);
    std::optional<SectionRows> section = TakeSharedSectionRows(shared, request, source.members);
    std::optional<std::vector<MemoryRow>> sharedMemory = TakeSharedMemoryRows(shared, request);
    std::optional<PeriodRows> keptInPeriod = TakeSharedPeriodAnswers(shared, request);
    // Without a mode studied in the period there is no low-rate count or
    // study time to explain, as in the report: no answers are read.
    if (!source.modes.empty()) {
        const LogModes logModes = ReadLogModes(request, db, source.modes);
        const std::vector<int64_t> thresholds = Thresholds({request.start, request.end});
        std::optional<AnswerRows> kept =
            TakeSharedAnswers(shared, request, source.modes, thresholds);
        source.answers =
            kept ? std::move(*kept) : ReadAnswers(request, db, logModes, thresholds, false);
        ReadPeriodAnswers(request, db, logModes, keptInPeriod, source.inPeriod);
        keptInPeriod.reset();  // its room is free for what follows
    }
    if (!section) section = ReadSectionRows(request, db, &source.members);
    if (!section && request.includeUnlearned)
        throw AnalysisError(
            "解析に失敗しました。未学習の問題数をデータベースから読めませんでした。");
    if (section) source.sectionRows = std::move(*section);
    if (sharedMemory)
        source.memory = std::move(*sharedMemory);
    else
        sqliteplus::forEachRow(
            db, MemoryRateSql(request),
            [&](const sqliteplus::SqliteCursor& c) {
                QuestionSource::Memory m;
                m.qid = c.getInt(0);
                m.level = c.getInt(1);
                for (int i = 0; i < 10; ++i) m.times[static_cast<std::size_t>(i)] = c.getInt(2 + i);
                source.memory.push_back(m);
            },
            true);

    const QidSet listed = ListedQuestions(request, source);
    ReadTexts(db, listed, source.texts);
    std::optional<model::ElementPaths> paths;  // read at the first set asked for
    for (const SectionMember& member : source.members) {
        if (!listed.contains(member.qid) || source.setPaths.count(member.sid)) continue;
        if (!paths) paths.emplace(db);
        std::string path;
        if (!paths->get(member.sid, path)) path.clear();
        source.setPaths.emplace(member.sid, std::move(path));
    }
    return source;
}

// Long because the sweep makes every question's row in one order of steps,
// each adding to the rows the steps before it made: the rows by question
// id, the states at the two moments, the answers, the memory, the
// membership, then the texts and the sets' paths walked beside the rows.
QuestionTable SweepQuestions(const AnalysisRequest& request, QuestionSource source) {
    QuestionTable table;
    table.includeUnlearned = request.includeUnlearned;
    for (int32_t mid : source.modes) table.modes.push_back({mid, 0, 0});
    const std::size_t modeCount = source.modes.size();

    // The rows, by question id: answered, with a memory_rate row, or (with
    // never-studied questions counted) members of a set in scope.
    RowIndex indexOf = RowIndexOf(source);
    for (const auto* answers : {&source.answers.before, &source.answers.later})
        for (const Answers& a : *answers)
            if (!a.qidNull) indexOf.mark(a.qid);
    for (const QuestionSource::PeriodAnswer& a : source.inPeriod) indexOf.mark(a.qid);
    for (const QuestionSource::Memory& m : source.memory) indexOf.mark(m.qid);
    if (request.includeUnlearned)
        for (const SectionMember& member : source.members) indexOf.mark(member.qid);
    const std::vector<int32_t> qids = indexOf.number();
    std::vector<QuestionRow> rows(qids.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].qid = qids[i];
        rows[i].modes = QuestionModes(modeCount);
    }
    auto rowOf = [&](int32_t qid) -> QuestionRow& { return rows[indexOf.find(qid)]; };

    // The states at the two moments, as the low-rate tally counts them:
    // the report's tallies where it kept them for this request, else made.
    if (modeCount > 0) {
        auto take = [&](std::size_t k, const auto& tally) {
            for (std::size_t m = 0; m < modeCount; ++m) {
                (k == 0 ? table.modes[m].neverStudiedAtStart : table.modes[m].neverStudiedAtEnd) =
                    tally.NeverStudied(m);
                tally.ForEachQuestion(
                    m, [&](int32_t qid, bool qidNull, double correct, double incorrect, bool low) {
                        if (qidNull) return;  // no question to show
                        QuestionMode& mode = rowOf(qid).modes.edit(m);
                        (k == 0 ? mode.atStart : mode.atEnd) = {correct, incorrect};
                        (k == 0 ? mode.stateAtStart : mode.stateAtEnd) =
                            low ? QuestionState::Low : QuestionState::Ok;
                    });
            }
        };
        const std::vector<TalliedQuestions>& tallied = source.answers.tallied;
        const std::vector<int64_t> thresholds = Thresholds({request.start, request.end});
        const bool keptFit =
            tallied.size() == thresholds.size() &&
            std::all_of(tallied.begin(), tallied.end(), [&](const TalliedQuestions& t) {
                return t.modeCount() == modeCount && t.withSection() == request.includeUnlearned;
            });
        if (keptFit)
            for (std::size_t k = 0; k < tallied.size(); ++k) take(k, tallied[k]);
        else
            TallyLowRates(modeCount, thresholds, source.answers,
                          request.includeUnlearned ? &source.sectionRows : nullptr,
                          [&](std::size_t k, const LowRateTally& tally) { take(k, tally); });
    }
    auto answeredAt = [&](int32_t qid, int64_t endTime) {
        QuestionRow& row = rowOf(qid);
        if (!row.lastAnswered || *row.lastAnswered < endTime) row.lastAnswered = endTime;
    };
    for (const auto* answers : {&source.answers.before, &source.answers.later})
        for (const Answers& a : *answers)
            if (!a.qidNull) answeredAt(a.qid, a.endTime);
    for (const QuestionSource::PeriodAnswer& a : source.inPeriod) {
        QuestionMode& mode = rowOf(a.qid).modes.edit(static_cast<std::size_t>(a.mode));
        mode.inPeriod += {a.correct, a.incorrect};
        mode.secondsInPeriod += a.seconds;
        answeredAt(a.qid, a.endTime);
    }
    for (const QuestionSource::Memory& m : source.memory) {
        QuestionRow& row = rowOf(m.qid);
        if (row.memory) continue;
        row.memory = QuestionMemory{LevelAt(m.level, m.times, request.start),
                                    LevelAt(m.level, m.times, request.end), m.times};
    }
    // Membership last: without never-studied questions it adds no row.
    // Each question's sets: the (qid, sid) pairs in order, once each.
    std::vector<std::pair<int32_t, int32_t>> setsOf;
    setsOf.reserve(source.members.size());
    for (const SectionMember& member : source.members) {
        if (!request.includeUnlearned && indexOf.find(member.qid) == RowIndex::kNone) continue;
        ++rowOf(member.qid).sectionRows;
        setsOf.emplace_back(member.qid, member.sid);
    }
    std::sort(setsOf.begin(), setsOf.end());
    setsOf.erase(std::unique(setsOf.begin(), setsOf.end()), setsOf.end());

    // The rows in the same sets share one list of their paths: the ids of
    // a row's sets, as the row before's (mostly) or found among those met.
    std::map<std::vector<int32_t>, SetPaths> pathsOf;
    std::vector<int32_t> sids, lastSids;
    SetPaths lastPaths;
    // The rows, the texts and the (qid, sid) pairs all ascend by id: each
    // is walked once beside the rows (the first text of an id is its own;
    // every pair's id has a row, as a member without one was left out).
    auto texts = source.texts.begin();
    auto set = setsOf.begin();
    for (QuestionRow& row : rows) {
        const int32_t qid = row.qid;
        while (texts != source.texts.end() && texts->qid < qid) ++texts;
        if (texts != source.texts.end() && texts->qid == qid) {
            row.hasQuestionRow = true;
            row.question = std::move(texts->question);
            row.answer = std::move(texts->answer);
        }
        sids.clear();
        for (; set != setsOf.end() && set->first == qid; ++set) sids.push_back(set->second);
        if (sids.empty()) continue;
        if (sids != lastSids) {
            auto [at, added] = pathsOf.try_emplace(sids);
            if (added) {
                std::vector<std::string> paths;
                for (int32_t sid : sids) {
                    auto path = source.setPaths.find(sid);
                    if (path != source.setPaths.end() && !path->second.empty())
                        paths.push_back(path->second);
                }
                if (!paths.empty()) at->second = SetPaths(std::move(paths));
            }
            lastPaths = at->second;
            lastSids.swap(sids);
        }
        row.sets = lastPaths;
    }
    table.rows = std::move(rows);
    return table;
}

}  // namespace detail

QuestionTable ComputeQuestions(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                               SharedAnswers* shared) {
    return detail::SweepQuestions(request, detail::ReadQuestionSource(request, db, shared));
}

std::vector<QuestionAnswer> ReadQuestionAnswers(const AnalysisRequest& request,
                                                const sqliteplus::StatementPtr& db, int32_t qid) {
    std::vector<QuestionAnswer> answers;
    sqliteplus::forEachRow(
        db,
        fmt::sprintf("SELECT StartTime, EndTime, mid, nc1, ni1, ReplySec FROM daily_log AS dl, "
                     "daily_question_log AS dql, log_id AS li WHERE dl.did=dql.did AND "
                     "dl.lid=li.lid AND li.uid=%d AND qid=%d %s ORDER BY StartTime, dl.did",
                     request.uid, qid, request.scopeFilter),
        [&](const sqliteplus::SqliteCursor& c) {
            answers.push_back({c.getInt(0), c.getInt(1), c.getInt(2), c.getNumber(3),
                               c.getNumber(4), c.getNumber(5)});
        },
        true);
    return answers;
}

}  // namespace report
