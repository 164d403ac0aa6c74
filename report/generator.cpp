// ReportGenerator::Compute: the preliminary queries, then the report's
// figures section by section, in the order the text shows them (the
// diagnostic lines and any failing statement's line come in that order);
// FormatReport: the text from the figures.  Here too the first sections
// themselves: heading, question sets used, study modes used and study time.
//
// The mode list (the study modes the user used inside the period, in any
// question set, ascending) is computed once here and walked by every
// per-mode section.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

#include "db/query.h"
#include "db/tie_order.h"
#include "model/model.h"
#include "model/schema.h"
#include "report/figures.h"
#include "report/format.h"
#include "report/period.h"
#include "report/period_answers.h"
#include "report/report.h"
#include "report/sections.h"

namespace report {
namespace detail {

namespace {

// The sets holding the studied questions, most first.  Sets holding equally
// many come in the order the host's engine returned them, which the
// statement leaves to the engine: the rows are put into that order here.
// On a failure the rows read so far count.  A NULL or text sid reads as 0.
//
// The answered questions are read from the lists of answers by session where
// the copy has them (AnsweredQuestionIds), once for the counts and the tied
// sets' order; the statements (SetCountsSql, AnsweredQuestionsSql) run where
// they cannot be read so, and on the statement path.
std::vector<int32_t> StudiedSets(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                                 FigurePath path) {
    const bool sweep = path == FigurePath::Sweep;
    std::vector<sqliteplus::GroupCount> rows;
    const std::optional<std::string> sql = SetCountsSql(request);
    std::optional<std::optional<std::vector<int64_t>>> answered;
    auto answeredIds = [&]() -> const std::optional<std::vector<int64_t>>& {
        if (!answered) answered = sweep ? AnsweredQuestionIds(request, db) : std::nullopt;
        return *answered;
    };
    std::optional<std::vector<sqliteplus::GroupCount>> counted;
    if (sql) {
        if (const auto& ids = answeredIds()) counted = CountAnsweredBySet(db, *ids);
    }
    if (counted) {
        rows = std::move(*counted);
    } else if (sql) {
        try {
            sqliteplus::CursorPtr cursor = db->query(*sql);
            while (cursor->next())
                rows.push_back(
                    {cursor->isNull(0) ? std::nullopt : std::optional(cursor->getString(0)),
                     cursor->getInt(1)});
        } catch (const sqliteplus::SqliteException& e) {
            std::fprintf(stderr, "%s : %s\n", e.what(), e.message.c_str());
        }
    }
    // The set is read as above, else as the plain list of answers: removing
    // repeats in the database would cost more than the rest of the ordering.
    sqliteplus::orderTies(db, {"section", "qid", "sid", AnsweredQuestionsSql(request), answeredIds},
                          rows);
    std::vector<int32_t> sids;
    sids.reserve(rows.size());
    for (const auto& row : rows)
        sids.push_back(row.group ? sqliteplus::parseLeadingInt(*row.group) : 0);
    return sids;
}

}  // namespace

int32_t PerDay(int32_t total, int64_t start, int64_t end) {
    int64_t length = end - start;
    if (length == 0) return 0;
    double perDay =
        std::trunc(total * static_cast<double>(kSecondsPerDay) / static_cast<double>(length));
    if (!(perDay >= std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (perDay > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(perDay);
}

int32_t AsWholeSeconds(double sum) {
    return sqliteplus::parseLeadingInt(fmt::sprintf("%.15g", sum));
}

std::vector<int32_t> StudyModes(const AnalysisRequest& request,
                                const sqliteplus::StatementPtr& db) {
    std::vector<int32_t> modes;
    sqliteplus::getSqlIntList(db, modes,
                              "SELECT mid FROM log_id  WHERE uid=%d AND lid IN (SELECT lid FROM "
                              "daily_log WHERE %s) GROUP BY mid ORDER BY mid",
                              request.uid, PeriodConditionSql(request));
    return modes;
}

std::unordered_map<int32_t, std::vector<int32_t>> StudyModesByUser(
    const AnalysisRequest& request, const sqliteplus::StatementPtr& db) {
    std::unordered_map<int32_t, std::vector<int32_t>> modes;
    sqliteplus::forEachRow(
        db,
        fmt::sprintf("SELECT uid, mid FROM log_id  WHERE lid IN (SELECT lid FROM daily_log WHERE "
                     "%s) GROUP BY uid, mid ORDER BY uid, mid",
                     PeriodConditionSql(request)),
        [&](const sqliteplus::SqliteCursor& c) { modes[c.getInt(0)].push_back(c.getInt(1)); });
    return modes;
}

std::vector<std::string> SetsUsed(const AnalysisRequest& request,
                                  const sqliteplus::StatementPtr& db, FigurePath path) {
    std::vector<std::string> sets;
    if (request.scope == ScopeKind::OneSet) {
        std::string path;
        if (model::getElementPath(db, request.sid, path) && !path.empty()) sets.push_back(path);
        return sets;
    }
    const std::string prefix = schema::kSmartLearningPrefix;
    for (int32_t sid : StudiedSets(request, db, path)) {
        std::string path;
        // The root folder (sid 0, also what a NULL or text sid reads as)
        // has an empty path and names no set.
        if (!model::getElementPath(db, sid, path) || path.empty()) continue;
        if (path.compare(0, prefix.size(), prefix) == 0) continue;
        sets.push_back(std::move(path));
    }
    return sets;
}

void ComputeStudyTime(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                      std::FILE* diagnostics, ReportFigures& figures, FigurePath path,
                      SharedAnswers* keep) {
    std::vector<int32_t> mids;
    for (const ReportFigures::Mode& mode : figures.modes) mids.push_back(mode.mid);
    PeriodRows kept;
    const auto counted =
        path == FigurePath::Sweep
            ? StudySecondsInOnePass(request, db, mids,
                                    keep && keep->keepPeriodAnswers ? &kept : nullptr)
            : std::nullopt;
    if (!kept.answers.empty()) KeepPeriodAnswers(keep, request, std::move(kept));
    int32_t total =
        counted ? counted->first : sqliteplus::tryGetSqlInt(db, "%s", StudySecondsSql(request));
    Diag(diagnostics, "学習時間 : %d [sec] : %s\n", total, FormatDuration(total));
    figures.studySeconds = total;
    figures.studySecondsPerDay = PerDay(total, request.start, request.end);

    for (std::size_t m = 0; m < figures.modes.size(); ++m) {
        ReportFigures::Mode& mode = figures.modes[m];
        mode.studySeconds =
            counted ? counted->second[m]
                    : sqliteplus::tryGetSqlInt(
                          db, "%s", StudySecondsSql(request, ModeLogsSql(request, mode.mid)));
    }
}

void AppendStudyTime(const ReportFigures& figures, std::string& report) {
    report += fmt::sprintf("学習時間 : %s (%s/日)\r\n", FormatDuration(figures.studySeconds),
                           FormatDuration(figures.studySecondsPerDay));
    for (const ReportFigures::Mode& mode : figures.modes) {
        // The duration is right-aligned in 13 columns of the Japanese
        // multibyte form, where a Japanese character takes two.
        std::string duration = FormatDuration(mode.studySeconds);
        std::size_t width = Cp932Width(duration);
        std::string line = " ";
        if (width < 13) line.append(13 - width, ' ');
        line += duration;
        line += " [";
        line += ModeName(mode.mid);
        line += "]\r\n";
        report += line;
    }
    report += "\r\n";
}

}  // namespace detail

std::string FormatReport(const ReportFigures& figures) {
    using namespace detail;
    std::string report =
        fmt::sprintf("%s から %s までの学習記録\r\n", FormatDateTime(Low32(figures.start)),
                     FormatDateTime(Low32(figures.end)));
    report += "\r\n";
    std::string sets;
    for (const std::string& path : figures.sets) {
        if (!sets.empty()) sets += ", ";
        sets += path;
    }
    report += "使用問題集 : " + sets + "\r\n";
    std::string modes;
    for (const ReportFigures::Mode& mode : figures.modes) {
        if (!modes.empty()) modes += "、";
        modes += ModeName(mode.mid);
    }
    report += "学習モード : " + modes + "\r\n";
    report += "\r\n";
    AppendStudyTime(figures, report);
    AppendLowRateCounts(figures, report);
    AppendMemoryLevels(figures, report);
    if (figures.hasProgress) AppendProgress(figures, report);
    return report;
}

ReportFigures FiguresOfRequest(const AnalysisRequest& request) {
    ReportFigures figures;
    figures.start = request.start;
    figures.end = request.end;
    figures.uid = request.uid;
    figures.scope = request.scope;
    figures.sid = request.sid;
    figures.includeUnlearned = request.includeUnlearned;
    return figures;
}

ReportFigures ReportGenerator::Compute(const AnalysisRequest& request,
                                       const sqliteplus::StatementPtr& db) {
    using namespace detail;

    // The two counts of studied questions feed only the diagnostic lines:
    // without a place for those they are not asked for (on a long period
    // they are among the most expensive statements of the analysis).
    if (diagnostics) {
        std::vector<int32_t> studied;
        sqliteplus::getSqlIntList(db, studied, "%s", request.studiedQuestionsSql);
        Diag(diagnostics, "学習問題数（種類） : %d\n", static_cast<int32_t>(studied.size()));
        int32_t answered =
            sqliteplus::tryGetSqlInt(db, "select count(*) from (%s)", request.studiedQuestionsSql);
        Diag(diagnostics, "学習問題数（のべ） : %d\n", answered);
    }

    ReportFigures figures = FiguresOfRequest(request);

    std::vector<int32_t> modes = StudyModes(request, db);
    Diag(diagnostics, "mode list : ");
    for (int32_t mid : modes) Diag(diagnostics, "%d ", mid);
    Diag(diagnostics, "\n");
    figures.modes.resize(modes.size());
    for (std::size_t i = 0; i < modes.size(); ++i) figures.modes[i].mid = modes[i];

    if (onCaption) onCaption("生成中");

    figures.sets = SetsUsed(request, db, figurePath);
    ComputeStudyTime(request, db, diagnostics, figures, figurePath, sharedAnswers);
    ComputeLowRateCounts(request, db, diagnostics, figures,
                         figurePath == FigurePath::Sweep ? sharedAnswers : nullptr, figurePath);
    ComputeMemoryGrades(request, db, diagnostics, figures, sharedAnswers);
    if (request.scope == ScopeKind::OneSet) ComputeProgress(request, db, figures);
    return figures;
}

void ReportGenerator::Generate(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                               std::string& report) {
    report += FormatReport(Compute(request, db));
}

}  // namespace report
