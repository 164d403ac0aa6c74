// The study page: one HTML5 file that shows a request's period at a glance,
// to keep in a folder or put on a blog as it is.  It holds, in this order,
// a title and the period; the report exactly as the clipboard text wraps it
// (BuildClipboardText: the same <pre> block, link line and escaping, byte
// for byte); the study calendar of the period's last year; the three charts
// of the period's study history; unless left out, the table of the question
// sets studied (the breakdown's sums, report/breakdown.h); when asked for,
// the weakest questions with their texts (report/questions.h): those
// low-rate at the period's end in some mode, in the order that puts first
// what to drill now (DrillOrder), kStudyPageQuestions at most.  The calendar and the charts are
// inline SVG pictures drawn elsewhere (charts/, which needs Qt: through the plug-in on the command
// line) and handed in as their SVG documents.
//
// The page stands alone and leaks nothing: no script, no font, picture,
// style sheet or anything else from elsewhere, and a Content-Security-Policy
// that forbids every fetch (its one style sheet is allowed by its hash).
// Japanese text takes the reader's own fonts, named as a list of families
// (no font is embedded).  A small print style sheet lays it out on paper.
// Every text from the database (a set's path in the report) is escaped
// (report/html_text.h) and shown as text.
#pragma once

#include <cstdint>
#include <string>

#include "db/sqliteplus.h"
#include "report/report.h"
#include "report/study_page_types.h"

namespace report {

class SharedAnswers;  // report/history.h

// The page of `request` (prepared as for the report: PrepareRequest), whose
// report `figures` are, holding what `options` ask for, with a daily goal of `goalMinutes` and
// `restDaysPerWeek` for the calendar (report/calendar.h), "today" being the
// local day of `now`.  The history takes the
// answers a report of the same request kept in `shared` (report/history.h).
StudyPage ComputeStudyPage(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                           const ReportFigures& figures, const StudyPageOptions& options,
                           int goalMinutes, int restDaysPerWeek, int64_t now,
                           SharedAnswers* shared = nullptr);

// The same, the report's figures computed here (its diagnostic lines
// discarded), for a front end that has not computed them.  Throws
// AnalysisError as ReportGenerator::Compute does.
StudyPage ComputeStudyPage(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                           const StudyPageOptions& options, int goalMinutes, int restDaysPerWeek,
                           int64_t now);

// The page as one HTML5 document, in UTF-8, LF line ends outside the report.
std::string StudyPageHtml(const StudyPage& page, const StudyPagePictures& pictures);

// Whether `path` names a page: it ends in .html or .htm (any case).
bool IsStudyPageName(const std::string& path);

}  // namespace report
