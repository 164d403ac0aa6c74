// The two sections that compare the moments `start` and `end`: per study
// mode the number of questions at or below a correct-answer rate of
// kLowRatePercent, and the distribution of the user's questions over the
// memory grades.
//
// Low-rate count at a moment T, per mode: questions whose answers in the
// user's sessions of that mode ended before T come to a rate of
// kLowRateThreshold or less (or have rows with no answers at all), plus,
// when never-studied questions count, the rows of `section` (in scope) the
// user never met in that mode before T.  Both counts' statements and
// sweeps are report/figures.h's.
//
// The counts are taken from the history engine at the two moments
// (ComputeLowRateAtEnds: a handful of statements that read the answers once,
// where the fixed statements read every answer before each moment once per
// mode and moment, 2.5 to 5 ms each on five years).  The engine counts
// exactly as these statements do; only when one of its statements fails (or
// on FigurePath::Statements) do the fixed statements run, so that a failure
// shows their own lines and message.  Where the questions met at the start and at the end
// of the period are the same, the never-studied count is the same statement
// twice; within one report it is read once and its figure reused (the
// database does not change while the report is written).
//
// Memory level at a moment T of one memory_rate row: the highest level i,
// not above the row's current level (at most 10), whose time l<i>_time lies
// before T; 0 when none does.  Grades: S = levels 8 and 9, A = 5 to 7,
// B = 4, C = 3, D = 2, E = 1, F = 0; level 10 belongs to no grade.
#include <array>
#include <map>
#include <string>

#include "db/query.h"
#include "model/schema.h"
#include "report/figures.h"
#include "report/format.h"
#include "report/history.h"
#include "report/low_rate.h"
#include "report/report.h"
#include "report/sections.h"

namespace report::detail {

namespace {

// The never-studied counts already read in this report, by statement text.
using CountsRead = std::map<std::string, int32_t, std::less<>>;

int32_t LowRateCount(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                     int32_t mid, int64_t moment, CountsRead& countsRead, std::FILE* diagnostics) {
    std::vector<int32_t> lowRate;
    sqliteplus::getSqlIntList(db, lowRate, "%s", LowRateSql(request, mid, moment));

    int32_t neverStudied = 0;
    if (request.includeUnlearned) {
        std::vector<int32_t> met;
        sqliteplus::getSqlIntList(db, met, "%s", MetQuestionsSql(request, mid, moment));
        std::string sql = NeverStudiedSql(request, met);
        try {
            auto known = countsRead.find(sql);
            if (known != countsRead.end()) {
                neverStudied = known->second;
            } else {
                neverStudied = sqliteplus::queryInt(db, sql);
                countsRead.emplace(std::move(sql), neverStudied);
            }
        } catch (const sqliteplus::QueryError&) {
            throw AnalysisError(fmt::sprintf(
                "解析に失敗しました。%s の未学習の問題数をデータベースから読めませんでした。",
                ModeName(mid)));
        }
    }
    Diag(diagnostics, " n-lowrate : %d\n", static_cast<int32_t>(lowRate.size()));
    Diag(diagnostics, " n-not     : %d\n", neverStudied);
    return static_cast<int32_t>(lowRate.size()) + neverStudied;
}

}  // namespace

int LevelAt(int32_t level, const std::array<int32_t, 10>& times, int64_t moment) {
    int n = level < schema::kMaxMemoryLevel ? level : schema::kMaxMemoryLevel;
    int result = 0;
    for (int i = 1; i <= n; ++i)
        if (static_cast<int64_t>(times[i - 1]) < moment) result = i;
    return result;
}

namespace {

constexpr const char* kMemoryRateColumns =
    "qid, level, l1_time, l2_time, l3_time, l4_time, l5_time, l6_time, l7_time, l8_time, "
    "l9_time, l10_time";

}  // namespace

std::string MemoryRateSql(const AnalysisRequest& request) {
    return fmt::sprintf("SELECT %s FROM memory_rate WHERE uid=%d %s", kMemoryRateColumns,
                        request.uid, request.scopeFilter);
}

std::string MemoryRateSqlOfEveryUser(const AnalysisRequest& request) {
    return fmt::sprintf("SELECT %s, uid FROM memory_rate WHERE 1 %s", kMemoryRateColumns,
                        request.scopeFilter);
}

void ComputeLowRateCounts(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                          std::FILE* diagnostics, ReportFigures& figures, SharedAnswers* keep,
                          FigurePath path) {
    if (figures.modes.empty()) return;
    std::vector<int32_t> mids;
    for (const ReportFigures::Mode& mode : figures.modes) mids.push_back(mode.mid);
    std::optional<std::vector<LowRateAtEnds>> counts;
    if (path == FigurePath::Sweep) counts = ComputeLowRateAtEnds(request, db, mids, keep);
    if (counts) {
        for (std::size_t m = 0; m < mids.size(); ++m) {
            std::array<int32_t, 2> total{};
            for (std::size_t k = 0; k < 2; ++k) {
                const LowRateParts& parts = (*counts)[m][k];
                Diag(diagnostics, " n-lowrate : %d\n", static_cast<int32_t>(parts.lowRate));
                Diag(diagnostics, " n-not     : %d\n", static_cast<int32_t>(parts.neverStudied));
                total[k] =
                    static_cast<int32_t>(parts.lowRate) + static_cast<int32_t>(parts.neverStudied);
            }
            figures.modes[m].lowRateAtStart = total[0];
            figures.modes[m].lowRateAtEnd = total[1];
        }
        return;
    }
    // A statement of the history failed (or the statements were asked for):
    // the fixed statements, mode by mode and moment by moment, give the
    // failure's own lines and message.
    CountsRead countsRead;
    for (ReportFigures::Mode& mode : figures.modes) {
        mode.lowRateAtStart =
            LowRateCount(request, db, mode.mid, request.start, countsRead, diagnostics);
        mode.lowRateAtEnd =
            LowRateCount(request, db, mode.mid, request.end, countsRead, diagnostics);
    }
}

namespace {

// The line of one mode's low-rate count, without its line end.
std::string LowRateLine(const ReportFigures::Mode& mode) {
    const int32_t atStart = mode.lowRateAtStart;
    const int32_t atEnd = mode.lowRateAtEnd;
    std::string line = fmt::sprintf(" %5d", atEnd);
    if (atEnd > atStart)
        line += fmt::sprintf("(＋%5d)↑", atEnd - atStart);
    else if (atEnd < atStart)
        line += fmt::sprintf("(－%5d)↓", atStart - atEnd);
    else
        line += "(±    0)  ";
    line += fmt::sprintf("[%s]", ModeName(mode.mid));
    return line;
}

// The line of one grade, without its line end.
std::string GradeLine(const ReportFigures::Grade& grade) {
    const int32_t s = grade.atStart;
    const int32_t e = grade.atEnd;
    const char* sign = e > s ? "＋" : e < s ? "－" : "±";
    const char* arrow = e > s ? "↑" : e < s ? "↓" : "";
    return fmt::sprintf(" Level %c : %4d (%s%5d)%s", grade.name, e, sign, e > s ? e - s : s - e,
                        arrow);
}

}  // namespace

void AppendLowRateCounts(const ReportFigures& figures, std::string& report) {
    report += fmt::sprintf("正答率が %.0f %%以下の問題数\r\n", kLowRatePercent);
    for (const ReportFigures::Mode& mode : figures.modes) report += LowRateLine(mode) + "\r\n";
    report += "\r\n";
}

void MemoryLevelCounts::Add(int32_t level, const std::array<int32_t, 10>& times, int64_t start,
                            int64_t end) {
    int s = LevelAt(level, times, start);
    int e = LevelAt(level, times, end);
    if (s >= 0 && s <= 9) ++atStart[s];
    if (e >= 0 && e <= 9) ++atEnd[e];
}

std::array<ReportFigures::Grade, kGradeCount> MemoryLevelCounts::Grades() const {
    std::array<ReportFigures::Grade, kGradeCount> grades{};
    for (std::size_t g = 0; g < kGradeLevels.size(); ++g) {
        ReportFigures::Grade& grade = grades[g];
        grade.name = kGradeLevels[g].name;
        for (int level = kGradeLevels[g].low; level <= kGradeLevels[g].high; ++level) {
            grade.atStart += atStart[level];
            grade.atEnd += atEnd[level];
        }
        // Grade S is left out while it holds no question at either moment.
        grade.shown = grade.name != 'S' || grade.atStart + grade.atEnd > 0;
    }
    return grades;
}

void ComputeMemoryGrades(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                         std::FILE* diagnostics, ReportFigures& figures, SharedAnswers* keep) {
    MemoryLevelCounts levels;
    const bool keeping = keep && keep->rows;
    std::vector<MemoryRow> kept;
    // Any failure ends the reading; the counts keep what was added before it
    // and the diagnostic lines are left out.  An empty (NULL) value reads as 0.
    try {
        sqliteplus::CursorPtr cursor = db->query(MemoryRateSql(request));
        while (cursor->next()) {
            const int32_t qid = cursor->getInt(0);
            int32_t level = cursor->getInt(1);
            std::array<int32_t, 10> times{};
            for (int i = 0; i < 10; ++i) times[i] = cursor->getInt(2 + i);
            levels.Add(level, times, request.start, request.end);
            if (keeping) kept.push_back({qid, level, times});
        }
        if (keeping) KeepMemoryRows(keep, request, std::move(kept));
        Diag(diagnostics, "各レベルの問題数\n");
        for (int level = 9; level >= 0; --level)
            Diag(diagnostics, " Level %2d : %5d -> %5d\n", level, levels.atStart[level],
                 levels.atEnd[level]);
    } catch (const sqliteplus::SqliteException&) {
    }
    figures.grades = levels.Grades();
}

void AppendMemoryLevels(const ReportFigures& figures, std::string& report) {
    report += "記憶レベル\r\n";
    for (const ReportFigures::Grade& grade : figures.grades)
        if (grade.shown) report += GradeLine(grade) + "\r\n";
}

}  // namespace report::detail

namespace report {

std::optional<CountLine> FindCountLine(const ReportFigures& figures, std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::optional<CountLine> found;
    int matches = 0;
    for (std::size_t m = 0; m < figures.modes.size(); ++m)
        if (detail::LowRateLine(figures.modes[m]) == line) {
            found = CountLine{CountLine::Kind::LowRate, m};
            ++matches;
        }
    for (std::size_t g = 0; g < figures.grades.size(); ++g)
        if (figures.grades[g].shown && detail::GradeLine(figures.grades[g]) == line) {
            found = CountLine{CountLine::Kind::Grade, g};
            ++matches;
        }
    // Two modes the report names alike (ids it has no name for) with equal
    // counts give one text for two lines: it says neither.
    return matches == 1 ? found : std::nullopt;
}

}  // namespace report
