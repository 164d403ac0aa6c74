// The questions behind the report's numbers: for a request, one row per
// question that the report's low-rate counts and memory grades look at, with
// what the report says of it at the period's two moments and what the user
// did with it inside the period.  Knows nothing of the window.
//
// A question has a row when the user answered it in one of the report's
// modes before the period's end (or in a session of the period), holds a
// memory_rate row of the user in scope, or, with never-studied questions
// counted, is a member of a set in scope.
//
// The list adds up to the report, by construction (the same rules, called
// from their one home) and by test:
//   - per mode and moment, the questions whose state is Low are exactly the
//     ids the report's low-rate statement returns; the report's count is
//     their number plus, with never-studied questions counted,
//     QuestionTable::Mode::neverStudiedAt{Start,End} (the `section` rows in
//     scope of the Unlearned questions: QuestionRow::sectionRows each);
//   - entered minus left, plus the change of the never-studied part, is the
//     report's change of the count;
//   - per grade and moment, the questions whose level falls in it are the
//     report's count (a question holding more than one memory_rate row of
//     the user, which the host never writes, shows the first);
//   - per mode, the seconds in the period add up to the report's study time
//     of that mode.
//
// ComputeQuestions reads with a fixed number of statements (one more per
// question set holding a listed question, for its path, as the report's
// sets line reads paths) and sweeps in memory; SweepQuestions is the sweep,
// for rows handed to it (report/question_source.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/sqliteplus.h"
#include "report/history_types.h"
#include "report/report.h"

namespace report {

class SharedAnswers;  // report/history.h

// What the low-rate count says of a question in one mode at one moment:
// counted by the low-rate statement (Low), met and above the threshold (Ok),
// or not met in that mode before the moment (Unlearned: the never-studied
// count takes it once per `section` row in scope, when such questions count).
enum class QuestionState { Unlearned, Ok, Low };
// "unlearned", "ok", "low": the words of the command line's files.
const char* QuestionStateWord(QuestionState state);

// From the period's start to its end: became low (Entered: not Low at the
// start, Low at the end), stopped being low (Left), low at both (Stayed), or
// low at neither (None).
enum class StateChange { None, Entered, Left, Stayed };
StateChange ChangeOf(QuestionState atStart, QuestionState atEnd);
// "none", "entered", "left", "stayed".
const char* StateChangeWord(StateChange change);

// Answers to one question: sums of nc1 and ni1 as the database gives them.
struct AnswerCount {
    double correct = 0;
    double incorrect = 0;
    double answers() const { return correct + incorrect; }
    // correct / answers; nothing without answers.
    std::optional<double> rate() const;
    AnswerCount& operator+=(const AnswerCount& other);
};

// One question in one mode.
struct QuestionMode {
    // The answers of the user's sessions of the mode that ended before the
    // period's start and before its end (EndTime < T, as the low-rate
    // count takes them), and the state they give there.
    AnswerCount atStart;
    AnswerCount atEnd;
    QuestionState stateAtStart = QuestionState::Unlearned;
    QuestionState stateAtEnd = QuestionState::Unlearned;
    // The answers of the sessions of the mode wholly inside the period, and
    // their seconds with ReplySec > 0 (as the study time counts them).
    AnswerCount inPeriod;
    double secondsInPeriod = 0;

    StateChange change() const { return ChangeOf(stateAtStart, stateAtEnd); }
    // secondsInPeriod per answer in the period; nothing without answers.
    std::optional<double> secondsPerAnswer() const;
};

// The memory levels of a question: the report's LevelAt at the two
// moments, and the times its memory_rate row says levels 1 to 10 were
// reached (as stored; 0 or below: not reached).
struct QuestionMemory {
    int levelAtStart = 0;
    int levelAtEnd = 0;
    std::array<int32_t, 10> levelTimes{};
};

// Whether `mode` holds nothing: both states Unlearned and every stored
// figure +0 (its bits all zero: -0, which is written "-0", is not nothing).
// Most questions of a long table are so in most modes.
bool IsBlank(const QuestionMode& mode);

// A row's modes, per mode of QuestionTable::modes.  A row whose modes are
// all blank (most rows: questions with a memory_rate row or a set only)
// holds none of them: each reads as one shared blank mode.  The first
// edit() of a row makes it hold all its modes.
class QuestionModes {
  public:
    QuestionModes() = default;
    explicit QuestionModes(std::size_t count) : count_(count) {}

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Whether the row holds its modes; when not, every one is blank.
    bool held() const { return !cells_.empty(); }
    const QuestionMode& operator[](std::size_t m) const { return held() ? cells_[m] : kBlank; }
    // As [], or std::out_of_range past the last mode.
    const QuestionMode& at(std::size_t m) const;
    // Mode `m` to change (the row holds its modes from then on).
    QuestionMode& edit(std::size_t m);
    // `count` modes: the first ones kept, the new ones blank.
    void resize(std::size_t count);
    void push_back(const QuestionMode& mode);

    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QuestionMode;
        using difference_type = std::ptrdiff_t;
        using pointer = const QuestionMode*;
        using reference = const QuestionMode&;
        const_iterator() = default;
        const_iterator(const QuestionModes* modes, std::size_t at) : modes_(modes), at_(at) {}
        reference operator*() const { return (*modes_)[at_]; }
        pointer operator->() const { return &(*modes_)[at_]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++at_;
            return was;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

      private:
        const QuestionModes* modes_ = nullptr;
        std::size_t at_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count_}; }

  private:
    static constexpr QuestionMode kBlank{};
    std::size_t count_ = 0;
    std::vector<QuestionMode> cells_;  // all count_ of them, or none
};

// The paths of a row's question sets.  The rows in the same sets share one
// list (most questions are in one set, and so are their neighbours); a row
// in no set holds none.
class SetPaths {
  public:
    using value_type = std::string;
    using const_iterator = std::vector<std::string>::const_iterator;
    using iterator = const_iterator;

    SetPaths() = default;
    // A list of its own (implicit: a row made by hand is given its paths).
    SetPaths(std::vector<std::string> paths);

    const std::vector<std::string>& list() const { return paths_ ? *paths_ : kNone; }
    std::size_t size() const { return list().size(); }
    bool empty() const { return list().empty(); }
    const std::string& front() const { return list().front(); }
    const std::string& operator[](std::size_t i) const { return list()[i]; }
    const_iterator begin() const { return list().begin(); }
    const_iterator end() const { return list().end(); }
    // Whether both are the one list (the same paths, without comparing them).
    bool sharedWith(const SetPaths& other) const { return paths_ == other.paths_; }

    friend bool operator==(const SetPaths& a, const SetPaths& b) { return a.list() == b.list(); }
    friend bool operator==(const SetPaths& a, const std::vector<std::string>& b) {
        return a.list() == b;
    }

  private:
    static const std::vector<std::string> kNone;
    std::shared_ptr<const std::vector<std::string>> paths_;
};

struct QuestionRow {
    int32_t qid = 0;
    // The texts as stored (UTF-8 or not: a front end that writes them
    // repairs them); empty when the question has no `question` row.
    bool hasQuestionRow = false;
    std::string question;
    std::string answer;
    // The paths of the question sets in scope that hold it, by ascending
    // element id (a set whose path does not reach the root is left out), and
    // its rows of `section` in scope.
    SetPaths sets;
    int64_t sectionRows = 0;
    // Per mode of QuestionTable::modes.
    QuestionModes modes;
    // Nothing without a memory_rate row of the user in scope.
    std::optional<QuestionMemory> memory;
    // The last EndTime of the user's sessions of the report's modes that
    // answered it, up to the period's end; nothing when none did.
    std::optional<int64_t> lastAnswered;
};

// The memory grade (an index of kGradeLevels) of a question at a moment:
// nothing without a memory_rate row or at level 10.
std::optional<std::size_t> GradeAtStart(const QuestionRow& row);
std::optional<std::size_t> GradeAtEnd(const QuestionRow& row);

struct QuestionTable {
    // The report's mode list, ascending, with the parts of its low-rate
    // counts that are no question's row: the never-studied count (0 unless
    // never-studied questions count) at the period's start and end.
    struct Mode {
        int32_t mid = 0;
        int64_t neverStudiedAtStart = 0;
        int64_t neverStudiedAtEnd = 0;
    };
    std::vector<Mode> modes;
    bool includeUnlearned = true;
    std::vector<QuestionRow> rows;  // by ascending qid
};

// One question's figures for one mode, or for all the modes together (the
// window's 全モード and the command line's order): the answers and seconds
// added up; Low when it is Low in any mode, Unlearned when it is so in
// every mode (or there is no mode), Ok otherwise.
struct QuestionFigures {
    QuestionState stateAtStart = QuestionState::Unlearned;
    QuestionState stateAtEnd = QuestionState::Unlearned;
    AnswerCount atStart;
    AnswerCount atEnd;
    AnswerCount inPeriod;
    double secondsInPeriod = 0;

    StateChange change() const { return ChangeOf(stateAtStart, stateAtEnd); }
    std::optional<double> secondsPerAnswer() const;
};
// `mode`: an index of QuestionTable::modes, or nothing for all modes.
QuestionFigures FiguresOf(const QuestionRow& row, std::optional<std::size_t> mode);

// The order that puts first what to drill now: Low at the end first, then
// the most incorrect answers in the period, then the lowest rate at the end
// (no answers after any rate), then the most seconds in the period, then
// ascending qid.  True when `a` comes before `b`.
bool DrillsBefore(const QuestionRow& a, const QuestionFigures& fa, const QuestionRow& b,
                  const QuestionFigures& fb);
// The indexes of table.rows in that order, for one mode or all of them.
std::vector<std::size_t> DrillOrder(const QuestionTable& table, std::optional<std::size_t> mode);

// The questions of `request` (prepared: PrepareRequest).  The answers the
// low-rate counts are made of are taken from `shared` where a report of the
// same request kept them there (ReportGenerator::sharedAnswers; it is left
// empty).  Throws AnalysisError when the rows of `section` cannot be read
// while never-studied questions count.
QuestionTable ComputeQuestions(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                               SharedAnswers* shared = nullptr);

// --- Written out (questions_output.cpp) ---------------------------------------
//
// CSV: the header "qid,question,answer,sets,section_rows,level_start,
// level_end,grade_start,grade_end,last_answered", then per mode ascending
// "state_start_m<mid>,state_end_m<mid>,answers_start_m<mid>,
// correct_start_m<mid>,answers_end_m<mid>,correct_end_m<mid>,
// answers_period_m<mid>,correct_period_m<mid>,seconds_period_m<mid>"; one
// line per row, LF ends, fields quoted as RFC 4180 says (report/csv.h), texts
// as valid UTF-8 (report/utf8.h), the sets joined by "; ", states as the
// words of QuestionStateWord, numbers as "%.15g", times in seconds since the
// epoch, and a level, grade or time there is none of as an empty field.
// JSON: an array of one object per row (docs/questions.schema.json).  Both
// take the rows in DrillOrder over all the modes unless given an order.

// The sets of a row as the CSV's and the window's one field shows them.
std::string JoinedSets(const QuestionRow& row);
std::string QuestionsCsvHeader(const QuestionTable& table);
std::string QuestionsCsvRow(const QuestionRow& row);
// `order`: indexes of table.rows.
std::string QuestionsCsv(const QuestionTable& table, const std::vector<std::size_t>& order);
std::string QuestionsCsv(const QuestionTable& table);
std::string QuestionsJson(const QuestionTable& table);

// One answer of the user to one question: its session's times, the mode of
// its log, nc1, ni1 and ReplySec as the database gives them.
struct QuestionAnswer {
    int64_t startTime = 0;
    int64_t endTime = 0;
    int32_t mid = 0;
    double correct = 0;
    double incorrect = 0;
    double seconds = 0;
};
// Every answer of the request's user to `qid` in scope, in any mode, oldest
// session first (one statement; for a detail view of one question).
std::vector<QuestionAnswer> ReadQuestionAnswers(const AnalysisRequest& request,
                                                const sqliteplus::StatementPtr& db, int32_t qid);

}  // namespace report
