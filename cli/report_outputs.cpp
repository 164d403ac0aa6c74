// The outputs of orvtamo-report (report_outputs.h).
#include "cli/report_outputs.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <vector>

#include "cli/chart_loader.h"
#include "cli/report_errors.h"
#include "cli/report_request.h"
#include "cli/report_settings.h"
#include "files/replace_file.h"
#include "report/breakdown.h"
#include "report/calendar.h"
#include "report/calendar_year.h"
#include "report/hard_questions.h"
#include "report/history.h"
#include "report/overview.h"
#include "report/questions.h"
#include "report/study_page.h"
#include "report/today.h"

namespace cli {
namespace {

// A table written as JSON or CSV by its name's extension (CSV where the
// name is -); only the form written is made.
template <class Json, class Csv>
void WriteTable(const std::string& path, Json json, Csv csv) {
    std::string error;
    // Only .json is asked about, so a name with an extension that is neither .json nor .csv gets
    // the CSV form too.
    if (!files::writeOutput(path, IsJsonName(path) ? json() : csv(), &error)) throw Failure(error);
}

}  // namespace

// With listUsers unset the sets are listed, whatever listSets says, so call it only for a run that
// CheckOptionRules found to be ListUsers or ListSets.
void WriteLists(const ReportOptions& o, const sqliteplus::StatementPtr& db) {
    if (o.listUsers)
        for (const model::User& user : model::listUsers(db))
            std::printf("%d\t%s\n", user.uid, user.name.c_str());
    else
        for (const model::QuestionSetEntry& set : model::listQuestionSets(db))
            std::printf("%d\t%s\n", set.eid, set.path.c_str());
}

// Needs a step text that ParseSeriesStep accepts, since its result is dereferenced with no test
// here.
void WriteHistory(const ReportOptions& o, const report::AnalysisRequest& request,
                  const sqliteplus::StatementPtr& db, report::SharedAnswers& answers) {
    std::vector<int64_t> moments;
    // The try block holds only the making of the moments, so a length_error thrown later, while
    // the history is computed, is not mistaken for a bad period or step.
    try {
        moments =
            report::SeriesMoments(request.start, request.end, *report::ParseSeriesStep(o.step));
    } catch (const std::length_error& e) {
        // The period and the step are what the user typed or left at their defaults, so a series
        // too long for them is a usage error, not a Failure.
        throw UsageError(e.what());
    }
    const report::History history = report::ComputeHistory(request, db, moments, &answers);
    std::string error;
    // Series first, then chart, stopping at the first that fails: a failed series leaves the chart
    // undrawn, while a failed chart leaves a series already written.
    if ((o.seriesPath && !files::writeOutput(*o.seriesPath, report::HistoryCsv(history), &error)) ||
        (o.chartPath && !WriteChartImage(history, *o.chartPath, error)))
        throw Failure(error);
}

void WriteCalendar(const ReportOptions& o, const report::AnalysisRequest& request,
                   const sqliteplus::StatementPtr& db, app::AppContext& host) {
    // May read the settings file, and so may throw a Failure; done first, before anything is
    // written.
    const auto [goal, restDays] = CalendarRulesOf(o, host);
    const auto now = static_cast<int64_t>(std::time(nullptr));
    std::string error;
    // "-" has no extension to go by and is taken as CSV here; a name that is neither goes on to be
    // drawn as a picture.
    if (IsCsvName(*o.calendarPath) || files::namesStandardOutput(*o.calendarPath)) {
        const report::Calendar calendar = report::ComputeCalendar(request, db, goal, now, restDays);
        if (!files::writeOutput(*o.calendarPath, report::CalendarCsv(calendar), &error))
            throw Failure(error);
        return;
    }
    // A picture: the year of the period's last moment, whole.
    const int year = report::LastDayOf(request.start, request.end).year;
    // The period only chooses the year: one from 2023-12-20 to 2024-01-05 gives year 2024, and the
    // picture is of that whole year.
    const std::optional<report::CalendarYear> shown =
        report::ComputeCalendarYear(request, db, year, goal, now, restDays);
    // RequestOfOptions checked the two ends of the period, not the year around them. A year can
    // therefore reach past the range although the period lies within it, and is refused as a usage
    // error.
    if (!shown)
        throw UsageError("--calendar: the year " + std::to_string(year) + " reaches " +
                         kMomentRange);
    if (!WriteCalendarImage(*shown, *o.calendarPath, error)) throw Failure(error);
}

// The figures are those the caller already computed for the report, so the page repeats them
// instead of counting again; they must belong to the same request.
void WritePage(const ReportOptions& o, const report::AnalysisRequest& request,
               const sqliteplus::StatementPtr& db, app::AppContext& host,
               const report::ReportFigures& figures, report::SharedAnswers& answers) {
    const auto [goal, restDays] = CalendarRulesOf(o, host);
    const report::StudyPage page = report::ComputeStudyPage(
        request, db, figures,
        report::StudyPageOptions{.sets = o.pageSets, .questions = o.pageQuestions}, goal, restDays,
        static_cast<int64_t>(std::time(nullptr)), &answers);
    report::StudyPagePictures pictures;
    std::string error;
    // The pictures come first because the HTML is built with them inside. If drawing fails, the ||
    // stops there and the page file is not touched.
    if (!DrawStudyPagePictures(page, pictures, error) ||
        !files::writeOutput(*o.pagePath, report::StudyPageHtml(page, pictures), &error))
        throw Failure(error);
}

// Takes the request by value because it replaces the period with today's; the caller's request
// keeps its own.
bool WriteToday(const ReportOptions& o, report::AnalysisRequest request,
                const sqliteplus::StatementPtr& db, app::AppContext& host,
                const model::User& user) {
    const auto [goal, restDays] = CalendarRulesOf(o, host);
    // One reading of the clock serves the date, the calendar and the status, so a run that crosses
    // midnight cannot mix two days.
    const auto now = static_cast<int64_t>(std::time(nullptr));
    const report::CivilDate today = report::LocalDate(now);
    const std::optional<report::Period> period = report::DaysPeriod(today, today);
    if (!period) throw UsageError("--today: today is " + kMomentRange);
    request.start = period->start;
    request.end = period->end;
    // Must follow the new start and end: the fragments that came with the copy were made for the
    // caller's period.
    report::BuildSqlFragments(request);
    const report::TodayStatus status =
        report::TodayStatusOf(report::ComputeCalendar(request, db, goal, now, restDays), now);
    // The line break is added here for both forms; --json=pretty changes only how the object is
    // laid out.
    const std::string out =
        (o.json ? report::TodayJson(status, user.uid, user.name, *o.json == "pretty")
                : report::TodayLine(status)) +
        "\n";
    // fwrite may only fill the buffer, so the flush is tested as well: a full disk or closed pipe
    // often shows only there.
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        throw Failure("cannot write today's status to standard output");
    // The line is written whether or not the goal is met; the result only tells the caller which
    // it was.
    return status.met;
}

// The two outputs are independent and either may be absent. A Failure in the first leaves the
// second unwritten.
void WriteEveryUser(const ReportOptions& o, const report::AnalysisRequest& request,
                    const sqliteplus::StatementPtr& db, app::AppContext& host) {
    if (o.allUsersPath) {
        // Read inside this branch because only the overview uses the goal and rest days;
        // --hard-questions alone does not need the settings file for them.
        const auto [goal, restDays] = CalendarRulesOf(o, host);
        const auto now = static_cast<int64_t>(std::time(nullptr));
        const report::UsersOverview overview =
            report::ComputeUsersOverview(request, db, goal, now, restDays);
        WriteTable(
            *o.allUsersPath, [&] { return report::UsersOverviewJson(overview, false) + "\n"; },
            [&] { return report::UsersOverviewCsv(overview); });
    }
    if (o.hardQuestionsPath) {
        const report::HardQuestions hard = report::ComputeHardQuestions(request, db);
        WriteTable(
            *o.hardQuestionsPath, [&] { return report::HardQuestionsJson(hard, false) + "\n"; },
            [&] { return report::HardQuestionsCsv(hard); });
    }
}

void WriteBreakdown(const ReportOptions& o, const report::AnalysisRequest& request,
                    const sqliteplus::StatementPtr& db, report::SharedAnswers& answers) {
    // Computed before either path is looked at, so the sets table and the hours table or picture
    // show the same counts.
    const report::Breakdown breakdown = report::ComputeBreakdown(request, db, &answers);
    if (o.setsPath)
        WriteTable(
            *o.setsPath, [&] { return report::BreakdownSetsJson(breakdown, request); },
            [&] { return report::BreakdownSetsCsv(breakdown); });
    if (!o.hoursPath) return;
    const std::string& path = *o.hoursPath;
    std::string error;
    // Names for a table, "-" among them, go to WriteTable; what remains is a picture of the week,
    // drawn from the same breakdown.
    if (IsCsvName(path) || IsJsonName(path) || files::namesStandardOutput(path))
        WriteTable(
            path, [&] { return report::BreakdownHoursJson(breakdown, request); },
            [&] { return report::BreakdownHoursCsv(breakdown); });
    else if (!WriteWeekImage(breakdown.week, breakdown.modes, report::kThinCellAnswers, path,
                             error))
        throw Failure(error);
}

void WriteQuestions(const std::string& path, const report::AnalysisRequest& request,
                    const sqliteplus::StatementPtr& db, report::SharedAnswers& answers) {
    // One table feeds both forms, so the CSV and the JSON cannot differ in which questions they
    // hold.
    const report::QuestionTable table = report::ComputeQuestions(request, db, &answers);
    WriteTable(
        path, [&] { return report::QuestionsJson(table); },
        [&] { return report::QuestionsCsv(table); });
}

}  // namespace cli
