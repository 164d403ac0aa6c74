// The outputs of orvtamo-report beside (or instead of) the report: each
// computed from the prepared request by the engine of report/ that owns it,
// and written by the one rule of files/replace_file.h ("-" standard output).
// A file that cannot be written, or a picture not drawn, is a Failure whose
// line says why; a request the output cannot show is a UsageError.
#pragma once

#include <string>

#include "app/startup.h"
#include "cli/report_options.h"
#include "db/sqliteplus.h"
#include "model/model.h"
#include "report/report.h"

namespace cli {

// --list-users or --list-sets: uid<TAB>name or eid<TAB>path, one a line.
void WriteLists(const ReportOptions& o, const sqliteplus::StatementPtr& db);

// --series and --chart: the history of the request, computed once, written
// as CSV to the series file and drawn to the chart file.
void WriteHistory(const ReportOptions& o, const report::AnalysisRequest& request,
                  const sqliteplus::StatementPtr& db, report::SharedAnswers& answers);

// --calendar: the calendar of the request as CSV, or the year of its last
// moment drawn.
void WriteCalendar(const ReportOptions& o, const report::AnalysisRequest& request,
                   const sqliteplus::StatementPtr& db, app::AppContext& host);

// --page: the study page of the request and its report's figures.
void WritePage(const ReportOptions& o, const report::AnalysisRequest& request,
               const sqliteplus::StatementPtr& db, app::AppContext& host,
               const report::ReportFigures& figures, report::SharedAnswers& answers);

// --today: the calendar of today for the request's user and scope, as one
// line or one JSON object on standard output; whether today meets the goal.
bool WriteToday(const ReportOptions& o, report::AnalysisRequest request,
                const sqliteplus::StatementPtr& db, app::AppContext& host, const model::User& user);

// --all-users and --hard-questions: every user's figures and the questions
// hard for them together, for the request, no report.
void WriteEveryUser(const ReportOptions& o, const report::AnalysisRequest& request,
                    const sqliteplus::StatementPtr& db, app::AppContext& host);

// --sets and --hours: the breakdown of the request, computed once.
void WriteBreakdown(const ReportOptions& o, const report::AnalysisRequest& request,
                    const sqliteplus::StatementPtr& db, report::SharedAnswers& answers);

// --questions: the questions of the request, after the report (whose
// answers they take when no history took them first).
void WriteQuestions(const std::string& path, const report::AnalysisRequest& request,
                    const sqliteplus::StatementPtr& db, report::SharedAnswers& answers);

}  // namespace cli
