// Internal to report/: the low-rate rule and the reading it is counted from,
// shared by every engine that speaks of it (the report's counts at its two
// moments, the study history at every moment of a series, the questions
// behind the counts: report/questions.h), so that all of them count one way.
//
// The rule, per mode and question at a moment T: the sums of nc1 (correct)
// and ni1 (incorrect) over the user's sessions of that mode that ended
// before T (EndTime < T, T's low 32 bits) are low by IsLowRate, the report's
// HAVING clause (report/figures.h holds both forms).  A question without
// rows before T was not met; with never-studied questions counted, every row
// of `section` in scope whose question was not met counts once
// (NeverStudiedRows, the report's NOT IN count: the list holds the question
// ids as read, NULL as 0, and with nothing met even the rows without a
// question id count).
//
// The answers are read with two statements for any number of moments: those
// of the sessions that ended before the earliest moment summed per log and
// question (with the last EndTime among them), the later ones one by one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/sqliteplus.h"
#include "report/figures.h"
#include "report/history_types.h"
#include "report/report.h"
#include "report/sections.h"

namespace report::detail {

// One question's answers in one mode (an index of the mode list), summed or
// from one session.
struct Answers {
    int64_t endTime = 0;  // the session's EndTime; summed: the last of them
    int mode = 0;
    int32_t qid = 0;
    bool qidNull = false;  // GROUP BY keeps NULL apart from 0
    double correct = 0;
    double incorrect = 0;
};

class LowRateTally;

// What a LowRateTally says at one moment, kept apart from it (the tally
// looks at rows of `section` that move on): per mode, each question met and
// the never-studied count.  Read as the tally is read.
class TalliedQuestions {
  public:
    // Whether the rows of `section` counted (never-studied questions did).
    bool withSection() const { return withSection_; }
    std::size_t modeCount() const { return modes_.size(); }
    int64_t NeverStudied(std::size_t mode) const { return modes_[mode].neverStudied; }
    // As LowRateTally::ForEachQuestion.
    template <typename Visit>
    void ForEachQuestion(std::size_t mode, Visit&& visit) const {
        for (const Question& q : modes_[mode].questions)
            visit(q.qid, q.qidNull, q.correct, q.incorrect, q.low);
    }

  private:
    friend class LowRateTally;
    struct Question {
        int32_t qid = 0;
        bool qidNull = false;
        bool low = false;
        double correct = 0;
        double incorrect = 0;
    };
    struct Mode {
        std::vector<Question> questions;
        int64_t neverStudied = 0;
    };
    std::vector<Mode> modes_;
    bool withSection_ = false;
};

// The low-rate counts of every mode at one moment, as answers are added.
class LowRateTally {
  public:
    LowRateTally(std::size_t modeCount, const std::unordered_map<int32_t, int64_t>* sectionRows,
                 int64_t sectionTotal, int64_t sectionNullRows)
        : modes_(modeCount),
          sectionRows_(sectionRows),
          sectionTotal_(sectionTotal),
          sectionNullRows_(sectionNullRows) {}

    void Add(const Answers& a) {
        Mode& mode = modes_[static_cast<std::size_t>(a.mode)];
        auto [it, isNew] = mode.questions.try_emplace(Key(a.qid, a.qidNull));
        Question& q = it->second;
        if (isNew) {
            // The NOT IN list holds the question id as read (NULL as 0).
            if (sectionRows_ && !mode.questions.count(Key(a.qid, !a.qidNull)))
                mode.metSectionRows += SectionRows(a.qid);
        } else if (q.low) {
            --mode.lowCount;
        }
        q.correct += a.correct;
        q.incorrect += a.incorrect;
        q.low = IsLowRate(q.correct, q.incorrect);
        if (q.low) ++mode.lowCount;
    }

    int64_t Count(std::size_t mode) const { return LowCount(mode) + NeverStudied(mode); }
    // The questions met whose rate is low (the HAVING clause's rows).
    int64_t LowCount(std::size_t mode) const { return modes_[mode].lowCount; }
    // The rows of `section` in scope whose question was not met (the NOT IN
    // count); 0 when never-studied questions do not count.
    int64_t NeverStudied(std::size_t mode) const {
        const Mode& m = modes_[mode];
        if (!sectionRows_) return 0;
        return NeverStudiedRows(sectionTotal_, sectionNullRows_, m.metSectionRows,
                                !m.questions.empty());
    }

    // Calls `visit(qid, qidNull, correct, incorrect, low)` for every
    // question met in `mode`, in no particular order.
    template <typename Visit>
    void ForEachQuestion(std::size_t mode, Visit&& visit) const {
        for (const auto& [key, q] : modes_[mode].questions)
            visit(static_cast<int32_t>(static_cast<uint32_t>(key >> 1)), (key & 1) != 0, q.correct,
                  q.incorrect, q.low);
    }

    // What it says now, to be read after it is gone.
    TalliedQuestions Tallied() const {
        TalliedQuestions tallied;
        tallied.withSection_ = sectionRows_ != nullptr;
        tallied.modes_.resize(modes_.size());
        for (std::size_t m = 0; m < modes_.size(); ++m) {
            TalliedQuestions::Mode& mode = tallied.modes_[m];
            mode.neverStudied = NeverStudied(m);
            mode.questions.reserve(modes_[m].questions.size());
            ForEachQuestion(
                m, [&](int32_t qid, bool qidNull, double correct, double incorrect, bool low) {
                    mode.questions.push_back({qid, qidNull, low, correct, incorrect});
                });
        }
        return tallied;
    }

  private:
    struct Question {
        double correct = 0;
        double incorrect = 0;
        bool low = false;
    };
    struct Mode {
        std::unordered_map<uint64_t, Question> questions;
        int64_t lowCount = 0;
        int64_t metSectionRows = 0;
    };

    static uint64_t Key(int32_t qid, bool qidNull) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(qid)) << 1) | (qidNull ? 1 : 0);
    }
    int64_t SectionRows(int32_t qid) const {
        auto it = sectionRows_->find(qid);
        return it == sectionRows_->end() ? 0 : it->second;
    }

    std::vector<Mode> modes_;
    const std::unordered_map<int32_t, int64_t>* sectionRows_;  // null: never-studied not counted
    int64_t sectionTotal_;
    int64_t sectionNullRows_;
};

// The lowest and highest of the statements' thresholds (the moments' low 32
// bits): the answers read lie between them.
std::pair<int32_t, int32_t> ReadBetween(const std::vector<int64_t>& thresholds);
// The statements' thresholds: the moments' low 32 bits.
std::vector<int64_t> Thresholds(const std::vector<int64_t>& moments);

// The answers the low-rate counts are made of, read once for all moments:
// those of the sessions that ended before the earliest threshold, summed per
// log and question, given to `before`, and the later ones (before the latest
// threshold) one by one, given to `later`; each answer once for each of its
// log's modes, in the statements' order.  Returns whether both statements
// ran to their end; a failure is written out unless `quiet`.
using AnswerSink = std::function<void(const Answers&)>;
bool ReadAnswers(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                 const LogModes& logModes, const std::vector<int64_t>& thresholds, bool quiet,
                 const AnswerSink& before, const AnswerSink& later);

// The answers of ReadAnswers kept, the later ones in order of EndTime where
// more than two thresholds need that order.
struct AnswerRows {
    std::vector<Answers> before;
    std::vector<Answers> later;
    bool whole = true;
    // Per threshold, the tally of these answers there, where the one who
    // read them tallied them and kept that for the questions' table
    // (SharedAnswers::keepPeriodAnswers); empty otherwise.
    std::vector<TalliedQuestions> tallied;
};
AnswerRows ReadAnswers(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                       const LogModes& logModes, const std::vector<int64_t>& thresholds,
                       bool quiet);
// The later answers, read in the statement's order, put in order of EndTime
// where more than two thresholds need it.
void OrderLater(AnswerRows& answers, std::size_t thresholdCount);

// The rows a report of the same request kept in `shared` (left empty), as
// ReadAnswers would give them for `thresholds`; nothing where there are none
// or they were read for other modes or between other thresholds.
std::optional<AnswerRows> TakeSharedAnswers(SharedAnswers* shared, const AnalysisRequest& request,
                                            const std::vector<int32_t>& modes,
                                            const std::vector<int64_t>& thresholds);

// The rows of `section` in scope, for the never-studied questions: how many
// hold each question id, how many in all and how many hold NULL.
struct SectionRows {
    std::unordered_map<int32_t, int64_t> byQid;
    int64_t total = 0;
    int64_t nullRows = 0;
};
// The statement of the rows of `section` in scope (every row, or those of
// the request's set), giving `columns`.
std::string SectionInScopeSql(const AnalysisRequest& request, const char* columns);
// One row of `section` in scope with a question id.
struct SectionMember {
    int32_t qid = 0;
    int32_t sid = 0;
};
// Nothing when they cannot be read.  `members`, when given, also gets every
// row that holds a question id.
std::optional<SectionRows> ReadSectionRows(const AnalysisRequest& request,
                                           const sqliteplus::StatementPtr& db,
                                           std::vector<SectionMember>* members = nullptr);
// The columns ReadSectionRows reads with the members.
inline constexpr const char* kSectionMemberColumns = "qid, sid";

// The study modes (StudyModes) of the request a report kept in `shared`
// with its answers (left as they are); nothing where none are kept or they
// are another user's or another period's.
std::optional<std::vector<int32_t>> SharedStudyModes(const SharedAnswers* shared,
                                                     const AnalysisRequest& request);
// A memory_rate row as MemoryRateSql reads it: question id, level, the
// ten level times.
struct MemoryRow {
    int32_t qid = 0;
    int32_t level = 0;
    std::array<int32_t, 10> times{};
};
// Keeps `rows`, every row of MemoryRateSql(request) read whole, with the
// answers a report keeps in `shared` (nothing where it keeps none).
void KeepMemoryRows(SharedAnswers* shared, const AnalysisRequest& request,
                    std::vector<MemoryRow> rows);
// Those rows, taken from `shared` (its answers stay) where they were kept
// for the same statement; nothing else.
std::optional<std::vector<MemoryRow>> TakeSharedMemoryRows(SharedAnswers* shared,
                                                           const AnalysisRequest& request);
// The rows of `section` in scope and their `members`, as ReadSectionRows
// reads them with the members, which a report of the same scope counting
// never-studied questions kept in `shared` (taken from it; its answers stay);
// nothing where it kept none.
std::optional<SectionRows> TakeSharedSectionRows(SharedAnswers* shared,
                                                 const AnalysisRequest& request,
                                                 std::vector<SectionMember>& members);

// Calls `at(k, tally)` with the tally of every mode at threshold k (the
// statements' thresholds: the moments' low 32 bits), from the answers read;
// `section` null when never-studied questions do not count.
void TallyLowRates(std::size_t modeCount, const std::vector<int64_t>& thresholds,
                   const AnswerRows& answers, const SectionRows* section,
                   const std::function<void(std::size_t, const LowRateTally&)>& at);

}  // namespace report::detail
