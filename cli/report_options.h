// The options of orvtamo-report: what its command line may hold, parsed into
// a plain struct (ReportOptions), with the checks of one value each that the
// parser makes (a preset's name, an output's extension, a goal's range) and
// the --help text.  The rules between options are report_rules.h's; what
// each option asks of the layers below is report_main.cpp's.
//
// The forms of a command line are kUsageForms (what --help and the manual's
// synopsis show).  What the options mean:
//
// The period starts as the preset (default last24h) computed at the present
// moment; --from and --to then replace its start and its end, in the forms
// of report/period.h (a date alone: its first moment for --from, 23:59:59
// for --to).  A period that ends before it starts, or that leaves the
// host's 32-bit times, is a usage error.  --user picks the user whose whole
// name it is, else the first whose name begins with it (model/model.h's
// findUserByName); --uid and --sid must name a user and a question set.
// With --verbose the chosen user and scope (the set it takes in), then the
// analysis's diagnostic lines, go to standard error.  The report goes to
// standard output with LF line ends (CR LF with --crlf).  --series also
// writes the study history between the period's two moments as CSV to FILE
// (replaced whole, never left half written), at the local-time boundaries
// of --step (default auto); --chart draws the same history as three charts
// in one PNG or SVG picture, with no display needed (see chart_loader.h).
// --calendar writes the study calendar of the period, one row per local
// day, as CSV (report/calendar.h), or with a .png or .svg name draws the
// whole year of the period's last moment with its summary
// (report/calendar_year.h), through the same plug-in; either with the daily
// goal of --goal and the rest days a week of --rest-days, each else of the
// settings file.  --page writes the study page (report/study_page.h): the
// --html text, that calendar's year, the charts and, unless --no-page-sets,
// the table of the sets studied (with --page-questions also the weakest
// questions, texts included) in one HTML file, its pictures drawn as SVG by
// the same plug-in.  Each file is written by the rule of files/replace_file.h
// (a FIFO or a device is written into); "-" names standard output (for
// --chart a PNG picture), which then carries that output instead of the
// report, and only one output may name it.  --list-users or --list-sets
// takes no option but --database (not even the other).
//
// Without --database, the database is the one the host program names in its
// registry (config\database-path in the Wine prefix of $WINEPREFIX or
// ~/.wine); without --user or --uid, the user is found by the host's current
// user name (settings\1\user-name) as the window preselects it (the first
// whose name begins with it); --scope set without --set or --sid takes the
// host's last-used set (config\last-section).
//
// Sharing, as the window's "クリップボードにコピー" does: --html writes the
// text the window puts on the clipboard (the report in CR LF lines between
// a "<pre>" and a "</pre>" line, after the link line) instead of the bare
// report.  --from last-copy starts the period at the newest entry of the
// window's copy-time history (a usage error when it is empty);
// --record-copy, once the report is written, records the period's end at
// the front of that history, as answering Yes in the window does, and
// saves the settings file (a failed save is a failure and leaves the old
// file whole).  Without --include-unlearned or --exclude-unlearned, the
// never-studied questions count as the file's 未学習 flag says, as the
// window's checkbox starts.  All three use option.ini where the window
// finds it (see app/paths.h), or the file named by --settings.
//
// --json writes, instead of the report, the report's figures as one JSON
// object (docs/report.schema.json) on one line, --json=pretty indented.
//
// --today writes, instead of the report, one line of today's status for the
// user and scope (report/today.h): today's study time, the goal and what is
// left, the streak and what it becomes if today meets the goal; with --json
// the same as one object (docs/today.schema.json).  The goal and the rest
// days are those of --goal and --rest-days, else of the settings file.
//
// --questions writes, beside the report, one row per question its low-rate
// counts and grades look at (report/questions.h), as CSV or as JSON
// (docs/questions.schema.json) by the extension.
//
// --all-users writes, instead of the report, every user's figures for the
// period, scope and flag side by side (report/overview.h), as CSV or as
// JSON (docs/users-overview.schema.json) by the extension; it names no
// user, so --user and --uid are usage errors beside it.  The streaks take
// the goal and rest days as --calendar does.  --hard-questions writes, with
// it or alone, the questions hard for every user together
// (report/hard_questions.h; docs/hard-questions.schema.json).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/report.h"

namespace CLI {
class App;
}

namespace cli {

inline constexpr const char* kReportProgram = "orvtamo-report";

// What the command line asked for, as parsed.
struct ReportOptions {
    std::optional<std::string> database;
    std::optional<std::string> userName;
    std::optional<int32_t> uid;
    std::optional<std::string> fromText, toText;
    std::string presetName = "last24h";
    std::string scopeName = report::ScopeNameOf(report::ScopeKind::AllSets);
    std::optional<std::string> setPath;
    std::optional<int32_t> sid;
    bool includeUnlearned = false, excludeUnlearned = false;
    bool crlf = false, verbose = false, listUsers = false, listSets = false;
    bool html = false, recordCopy = false, today = false;
    std::optional<std::string> json;
    std::optional<std::string> settingsFile;
    std::optional<std::string> seriesPath, chartPath;
    std::string step = "auto";
    std::optional<std::string> calendarPath;
    std::optional<int32_t> goalMinutes;
    std::optional<int32_t> restDays;
    std::optional<std::string> setsPath, hoursPath;
    std::optional<std::string> pagePath;
    bool pageSets = true;
    std::optional<std::string> allUsersPath, hardQuestionsPath;
    std::optional<std::string> questionsPath;
    bool pageQuestions = false;
    // The names of the options on the command line, in the order --help
    // lists them (GivenOptions).
    std::vector<std::string> given;

    bool has(std::string_view name) const {
        return std::find(given.begin(), given.end(), name) != given.end();
    }
};

// The command line's parser, filling `options` when it parses: every option,
// its help, the usage forms and footer of --help, and --version.
std::unique_ptr<CLI::App> ReportCommandLine(ReportOptions& options);

// The names of the options `app` parsed, for ReportOptions::given.
std::vector<std::string> GivenOptions(const CLI::App& app);

// Whether `path` ends in .csv or .json (any case).
bool IsCsvName(const std::string& path);
bool IsJsonName(const std::string& path);

}  // namespace cli
