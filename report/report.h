// The analysis: a request built from the user's choices, the report's
// figures it yields, and those figures written as the report text or as
// JSON.  Knows nothing of the window.
//
// A report is a Japanese plain text with "\r\n" line ends in seven sections:
// the heading with the period, the question sets used, the study modes used,
// the study time (total, per day, per mode), the low-rate counts per mode,
// the memory levels, and, for one chosen set, the progress per mode.  Every
// number and name the text shows is a field of ReportFigures, computed
// first; the text (and the JSON form) is then written from the figures
// alone.  While computing, the analysis writes fixed diagnostic lines
// (UTF-8) to a stream the caller chooses (standard output unless told
// otherwise; nullptr discards them).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqliteplus.h"
#include "model/model.h"
#include "report/history_types.h"

namespace report {

enum class ScopeKind { None, AllSets, SmartLearningList, OneSet };

// The scopes by the name the command line and the JSON outputs give them.
struct ScopeName {
    const char* name;
    ScopeKind kind;
};
inline constexpr std::array<ScopeName, 3> kScopeNames = {{
    {"all", ScopeKind::AllSets},
    {"smart", ScopeKind::SmartLearningList},
    {"set", ScopeKind::OneSet},
}};

// The scope of a name; nothing for an unknown name.
constexpr std::optional<ScopeKind> FindScope(std::string_view name) {
    for (const ScopeName& scope : kScopeNames)
        if (name == scope.name) return scope.kind;
    return std::nullopt;
}

// The name of `scope`; ScopeKind::None, which takes in all sets, is "all".
constexpr const char* ScopeNameOf(ScopeKind scope) {
    for (const ScopeName& named : kScopeNames)
        if (named.kind == scope) return named.name;
    return kScopeNames[0].name;
}

struct AnalysisRequest {
    int64_t start = 0;
    int64_t end = 0;
    int32_t uid = 0;
    ScopeKind scope = ScopeKind::AllSets;
    int32_t sid = 0;  // below 1: no restriction
    bool includeUnlearned = true;
    std::string scopeFilter;
    std::string userLogsSql;
    std::string studiedQuestionsSql;
};

// Fills sid from the scope (AllSets/None: 0; SmartLearningList:
// FindSmartLearningSet; OneSet: `chosenSectionId`), writes the diagnostic
// lines "sid : %d" and "期間 : %d to %d" to `diagnostics`, and builds the
// three SQL fragments from start, end, uid and sid.
void PrepareRequest(AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                    int32_t chosenSectionId, std::FILE* diagnostics = stdout);
// Only the three SQL fragments, from start, end, uid and sid.
void BuildSqlFragments(AnalysisRequest& request);

// The element at "SmartLearning/1" when it is a question set, otherwise -1.
int32_t FindSmartLearningSet(const sqliteplus::StatementPtr& db);

// The questions of the set whose question and answer texts are both
// non-empty; 0 on any failure.
int32_t CountSetQuestions(model::Section& section);

// Raised by Generate for the one failure no report section absorbs; its
// what() is a message for the user.
class AnalysisError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The figures of one report, section by section, as computed for a request.
struct ReportFigures {
    // The request: the period (its ends as given; the texts and statements
    // take their low 32 bits), the user, the scope and the 未学習 flag.
    int64_t start = 0;
    int64_t end = 0;
    int32_t uid = 0;
    ScopeKind scope = ScopeKind::AllSets;
    int32_t sid = 0;
    bool includeUnlearned = true;

    // The 使用問題集 line's entries (element paths), in its order.
    std::vector<std::string> sets;
    // The study time of the period, in seconds, and per day of its length.
    int32_t studySeconds = 0;
    int32_t studySecondsPerDay = 0;

    // The current pass of the chosen set in a mode, the questions gone
    // through in it and the set's questions.
    struct Progress {
        int32_t pass = 1;
        int32_t done = 0;
        int32_t total = 0;
    };
    // One study mode of the mode list (ascending).
    struct Mode {
        int32_t mid = 0;
        int32_t studySeconds = 0;
        int32_t lowRateAtStart = 0;
        int32_t lowRateAtEnd = 0;
        Progress progress;  // meaningful only with hasProgress
    };
    std::vector<Mode> modes;
    // Whether the report has the progress section (one chosen set).
    bool hasProgress = false;

    // The questions per memory grade at the two moments, S to F; a grade
    // whose line the report leaves out is not `shown`.
    struct Grade {
        char name = 0;
        int32_t atStart = 0;
        int32_t atEnd = 0;
        bool shown = true;
    };
    std::array<Grade, kGradeCount> grades{};
};

// Figures holding only what they were asked for: `request`'s period, user,
// scope and 未学習 flag.
ReportFigures FiguresOfRequest(const AnalysisRequest& request);

// The report text of `figures`, lines ending in "\r\n".
std::string FormatReport(const ReportFigures& figures);

// What a line of the report text says, when it is a count of questions
// exactly as FormatReport writes it for `figures` (its "\r" end allowed): the
// low-rate line of figures.modes[index], or the line of
// figures.grades[index].  Nothing for any other line, one edited since, or
// a line whose text two count lines share (two modes of one name).
struct CountLine {
    enum class Kind { LowRate, Grade };
    Kind kind = Kind::LowRate;
    std::size_t index = 0;
};
std::optional<CountLine> FindCountLine(const ReportFigures& figures, std::string_view line);

// `figures` as one JSON object (docs/report.schema.json), on one line or
// indented by two blanks (`pretty`), without a line end.  Reads the user's
// name and the scope's set path from `db`; text that is not valid UTF-8 has
// its bad bytes replaced by U+FFFD.
std::string ReportJson(const ReportFigures& figures, const sqliteplus::StatementPtr& db,
                       bool pretty);

class SharedAnswers;  // report/history.h

// Where the figures that the host file gives two ways come from
// (report/figures.h): the sweeps over rows read once, each falling back to
// its statement where it cannot give exactly the statement's answer, or
// every figure from its statements, as on a damaged file (to check that both
// ways give one report).
enum class FigurePath { Sweep, Statements };

class ReportGenerator {
  public:
    // Called with "生成中" once the preliminary queries are done.
    std::function<void(const std::string&)> onCaption;
    // Where the diagnostic lines go; nullptr discards them, and then the
    // statements that only feed them (the counts of studied questions) are
    // not run.
    std::FILE* diagnostics = stdout;
    // Where set, keeps the answers the low-rate counts were read from, for
    // a history of the same request computed next (report/history.h).
    SharedAnswers* sharedAnswers = nullptr;
    // Statements: every figure of report/figures.h from its statement; no
    // answers are kept then.
    FigurePath figurePath = FigurePath::Sweep;

    // The figures of the report for `request` (prepared: PrepareRequest).
    // Throws AnalysisError when the never-studied count cannot be read.
    ReportFigures Compute(const AnalysisRequest& request, const sqliteplus::StatementPtr& db);

    // Appends the report for `request` (FormatReport of Compute) to `report`.
    // Throws AnalysisError as Compute does; `report` is then left as it was.
    void Generate(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                  std::string& report);
};

}  // namespace report
