// orvtamo-report: the study report on the command line.
//
//   orvtamo-report [--database FILE] [--user NAME | --uid N]
//                  [--from TIME] [--to TIME] [--preset NAME]
//                  [--scope all|smart|set] [--set PATH | --sid N]
//                  [--include-unlearned | --exclude-unlearned]
//                  [--crlf] [--verbose] [--list-users] [--list-sets]
//                  [--html | --json[=pretty]] [--record-copy] [--settings FILE]
//                  [--series FILE] [--chart FILE.png|FILE.svg]
//                  [--step day|week|month|auto]
//                  [--calendar FILE.csv|FILE.png|FILE.svg] [--goal MINUTES] [--rest-days N]
//                  [--sets FILE.csv|FILE.json] [--hours FILE.csv|FILE.json|FILE.png|FILE.svg]
//                  [--page FILE.html [--page-sets | --no-page-sets] [--page-questions]]
//                  [--questions FILE.csv|FILE.json]
//   orvtamo-report --today [--json[=pretty]] [--database FILE] [--user NAME | --uid N]
//                  [--scope all|smart|set] [--set PATH | --sid N]
//                  [--goal MINUTES] [--rest-days N] [--settings FILE]
//   orvtamo-report [--all-users FILE.csv|FILE.json] [--hard-questions FILE.csv|FILE.json]
//                  [--database FILE] [period, scope and 未学習 options]
//                  [--goal MINUTES] [--rest-days N] [--settings FILE] [--verbose]
//   orvtamo-report --version | --help
//
// The period starts as the preset (default last24h) computed at the present
// moment; --from and --to then replace its start and its end, in the forms
// of report/period.h (a date alone: its first moment for --from, 23:59:59
// for --to).  A period that ends before it starts, or that leaves the
// host's 32-bit times, is a usage error.  --user picks the user whose whole
// name it is, else the first whose name begins with it (model/model.h's
// findUserByName); --uid and --sid must name a user and a question set.
// With --verbose the chosen user and scope (the set it takes in), then the
// analysis's diagnostic lines, go to standard error.  The report goes to standard output with LF
// line ends (CR LF with --crlf).  --series also writes the study history
// between the period's two moments as CSV to FILE (replaced whole, never
// left half written), at the local-time boundaries of --step (default auto);
// --chart draws the same history as three charts in one PNG or SVG picture,
// with no display needed (see chart_loader.h).  --calendar writes the study
// calendar of the period, one row per local day, as CSV (report/calendar.h),
// or with a .png or .svg name draws the whole year of the period's last
// moment with its summary (report/calendar_year.h), through the same
// plug-in; either with the daily goal of --goal and the rest days a week of
// --rest-days, each else of the settings file.  --page writes the study page
// (report/study_page.h): the --html text, that calendar's year, the charts
// and, unless --no-page-sets, the table of the sets studied (with
// --page-questions also the weakest questions, texts included) in one HTML
// file, its pictures drawn as SVG by the same plug-in.
// Each file is
// written by the rule of app/replace_file.h (a FIFO or a device is written
// into); "-" names standard output (for --chart a PNG picture), which then
// carries that output instead of the report, and only one output may name it.  --list-users or
// --list-sets takes no option but --database (not even the other).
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
//
// Exit status: 0 done (with --today: the goal is met); 1 the database cannot
// be opened, has none of the host's tables, the analysis failed, or an output
// cannot be written (standard output included); 2 usage error; 3 with
// --today, the goal is not met yet.  Every error is one line on standard
// error.
//
// This file is wiring: the options, what each one asks of the layers below,
// and how their answers and failures reach the user.  The decisions (the
// presets, the time forms, which user a name means, the host's tables) live
// below, shared with the window.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "app/replace_file.h"
#include "app/standard_output.h"
#include "app/startup.h"
#include "cli/chart_loader.h"
#include "cli/exit_status.h"
#include "db/sqliteplus.h"
#include "model/model.h"
#include "model/schema.h"
#include "report/breakdown.h"
#include "report/calendar.h"
#include "report/calendar_year.h"
#include "report/clipboard.h"
#include "report/format.h"
#include "report/hard_questions.h"
#include "report/history.h"
#include "report/overview.h"
#include "report/period.h"
#include "report/questions.h"
#include "report/report.h"
#include "report/study_page.h"
#include "report/today.h"

namespace {

constexpr const char* kProgram = "orvtamo-report";
constexpr const char* kTimeForms =
    " (use YYYY-MM-DD, YYYY-MM-DD HH:MM, YYYY-MM-DD HH:MM:SS or @SECONDS)";

// The moments a period may have (report/period.h).
const std::string kMomentRange =
    std::string("outside the times a report can show (") + report::kMomentRangeText + ")";

using cli::ExitStatus;
using enum cli::ExitStatus;

// The two ways a run ends early: a usage error (exit 2) or a failure (exit
// 1); each carries its one line.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
class Failure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What the command line asked for, as parsed.
struct Options {
    std::optional<std::string> database;
    std::optional<std::string> userName;
    std::optional<int32_t> uid;
    std::optional<std::string> fromText, toText;
    std::string presetName = "last24h";
    std::string scopeName = "all";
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
    std::vector<std::string> given;  // the names of the options on the command line

    bool has(std::string_view name) const {
        return std::find(given.begin(), given.end(), name) != given.end();
    }
};

void PrintError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
}

// Whether `path` ends in .csv (any case).
bool IsCsvName(const std::string& path) { return app::lowerExtension(path) == "csv"; }
bool IsJsonName(const std::string& path) { return app::lowerExtension(path) == "json"; }

// The check of a table's output name: CSV or JSON by its extension, or CSV
// on standard output; `what` names the table in the message ("the sets'").
std::function<std::string(const std::string&)> TableOutputName(std::string what) {
    return [what = std::move(what)](const std::string& path) {
        return IsCsvName(path) || IsJsonName(path) || app::namesStandardOutput(path)
                   ? std::string()
                   : what + " name must end in .csv or .json (or be - for CSV on standard output)";
    };
}

// The forms of a command line, as the README's and the manual's synopsis
// show them, and what --help says below the options.
constexpr const char* kUsageForms =
    "Usage: orvtamo-report [--database FILE] [--user NAME | --uid N]\n"
    "                      [--from TIME] [--to TIME] [--preset NAME]\n"
    "                      [--scope all|smart|set] [--set PATH | --sid N]\n"
    "                      [--include-unlearned | --exclude-unlearned]\n"
    "                      [--crlf] [--verbose] [--list-users] [--list-sets]\n"
    "                      [--html | --json[=pretty]] [--record-copy] [--settings FILE]\n"
    "                      [--series FILE] [--chart FILE.png|FILE.svg]\n"
    "                      [--step day|week|month|auto]\n"
    "                      [--calendar FILE.csv|FILE.png|FILE.svg] [--goal MINUTES] "
    "[--rest-days N]\n"
    "                      [--sets FILE.csv|FILE.json] "
    "[--hours FILE.csv|FILE.json|FILE.png|FILE.svg]\n"
    "                      [--page FILE.html [--page-sets | --no-page-sets] "
    "[--page-questions]]\n"
    "                      [--questions FILE.csv|FILE.json]\n"
    "       orvtamo-report --today [--json[=pretty]] [--database FILE] [--user NAME | --uid N]\n"
    "                      [--scope all|smart|set] [--set PATH | --sid N]\n"
    "                      [--goal MINUTES] [--rest-days N] [--settings FILE]\n"
    "       orvtamo-report [--all-users FILE.csv|FILE.json] "
    "[--hard-questions FILE.csv|FILE.json]\n"
    "                      [--database FILE] [period, scope and 未学習 options]\n"
    "                      [--goal MINUTES] [--rest-days N] [--settings FILE] [--verbose]\n"
    "       orvtamo-report --version | --help\n";
constexpr const char* kHelpFooter =
    "- as the FILE of --series, --chart, --calendar, --sets, --hours, --page, --questions,\n"
    "--all-users or --hard-questions is standard output (--chart: PNG; the others of a\n"
    "choice: CSV), which then carries that output instead of the report; only one output\n"
    "may be -.\n"
    "\n"
    "Exit status: 0 success; 1 failure (the database, the analysis, an output or the\n"
    "settings file); 2 usage error; 3 with --today: the daily goal is not met yet.";

// CLI11's help with the usage forms above instead of its one "[OPTIONS]" line.
class HelpFormatter : public CLI::Formatter {
  public:
    std::string make_usage(const CLI::App*, std::string) const override { return kUsageForms; }
};

void AddOptions(CLI::App& app, Options& o) {
    app.add_option("--database", o.database, "host database file (SQLite 2 or 3)")
        ->type_name("FILE");
    auto* userOpt =
        app.add_option(
               "--user", o.userName,
               "the user named NAME, else the first whose name begins with NAME (case ignored)")
            ->type_name("NAME");
    auto* uidOpt = app.add_option("--uid", o.uid, "user id")->type_name("N");
    userOpt->excludes(uidOpt);
    app.add_option("--from", o.fromText,
                   "period start: YYYY-MM-DD[ HH:MM[:SS]] local time (a date alone: 00:00:00), or "
                   "@SECONDS")
        ->type_name("TIME");
    app.add_option("--to", o.toText,
                   "period end, same forms as --from (a date alone: 23:59:59 of that day)")
        ->type_name("TIME");
    std::vector<std::string> presetNames;
    for (const report::PresetName& preset : report::kPresetNames)
        presetNames.push_back(preset.option);
    std::sort(presetNames.begin(), presetNames.end());
    app.add_option("--preset", o.presetName, "period preset (default last24h)")
        ->type_name("NAME")
        ->check(CLI::IsMember(presetNames));
    app.add_option("--scope", o.scopeName, "all, smart or set (default all)")
        ->type_name("all|smart|set")
        ->check(CLI::IsMember({"all", "smart", "set"}));
    auto* setOpt =
        app.add_option("--set", o.setPath, "element path of the chosen set, e.g. Folder/Set")
            ->type_name("PATH");
    auto* sidOpt = app.add_option("--sid", o.sid, "element id of the chosen set")->type_name("N");
    setOpt->excludes(sidOpt);
    auto* inclOpt =
        app.add_flag("--include-unlearned", o.includeUnlearned,
                     "count never-studied questions as low-rate (default: as the settings file's "
                     "未学習 flag says, yes without one)");
    auto* exclOpt = app.add_flag("--exclude-unlearned", o.excludeUnlearned,
                                 "do not count never-studied questions");
    inclOpt->excludes(exclOpt);
    app.add_flag("--crlf", o.crlf, "end report lines with CR LF");
    app.add_flag("--verbose", o.verbose, "write the analysis's diagnostic lines to standard error");
    app.add_flag("--list-users", o.listUsers, "print uid<TAB>name of every user and exit");
    app.add_flag("--list-sets", o.listSets, "print eid<TAB>path of every question set and exit");
    app.add_flag("--html", o.html,
                 "write the text the window copies to the clipboard, for a web page");
    app.add_flag("--record-copy", o.recordCopy,
                 "record the period's end in the copy-time history, as the window's copy does");
    app.add_option("--json", o.json,
                   "write the report's figures as one JSON object, on one line or indented "
                   "(--json=pretty)")
        ->expected(0, 1)
        ->default_str("line")
        ->type_name("[=line|pretty]")
        ->check(CLI::IsMember({"line", "pretty"}))
        ->excludes("--html");
    app.add_flag("--today", o.today,
                 "write one line of today's study against the daily goal instead of the report "
                 "(exit status 3 while the goal is not met)");
    app.add_option("--settings", o.settingsFile,
                   "settings file with the copy-time history (default: the window's option.ini)")
        ->type_name("FILE");
    app.add_option("--series", o.seriesPath,
                   "also write the study history as CSV to FILE (- for standard output)")
        ->type_name("FILE")
        ->check([](const std::string& path) {
            return path.empty() ? std::string("--series needs a file name") : std::string();
        });
    app.add_option("--chart", o.chartPath,
                   "also draw the study history as charts, PNG or SVG by the extension "
                   "(- for PNG on standard output)")
        ->type_name("FILE")
        ->check([](const std::string& path) {
            return cli::IsChartImageName(path)
                       ? std::string()
                       : "the picture's name must end in .png or .svg (or be - for standard "
                         "output)";
        });
    app.add_option("--calendar", o.calendarPath,
                   "also write the study calendar, one row per day, as CSV, or draw the "
                   "period's last year as a PNG or SVG picture, by the extension")
        ->type_name("FILE.csv|FILE.png|FILE.svg")
        ->check([](const std::string& path) {
            return IsCsvName(path) || cli::IsChartImageName(path)
                       ? std::string()
                       : "the calendar's name must end in .csv, .png or .svg (or be - for CSV "
                         "on standard output)";
        });
    app.add_option("--page", o.pagePath,
                   "also write the study page: the report, the calendar and the charts in one "
                   "HTML file (- for standard output)")
        ->type_name("FILE.html")
        ->check([](const std::string& path) {
            return report::IsStudyPageName(path) || app::namesStandardOutput(path)
                       ? std::string()
                       : "the page's name must end in .html or .htm (or be - for standard "
                         "output)";
        });
    app.add_flag("--page-sets,!--no-page-sets", o.pageSets,
                 "the page's table of the question sets studied (default: on)");
    app.add_flag("--page-questions", o.pageQuestions,
                 "the page's list of the weakest questions, with their texts (default: off, since "
                 "a page is published)");
    app.add_option("--goal", o.goalMinutes,
                   "the daily goal of --calendar and --page in minutes, 0 to 1440 (default: the "
                   "settings')")
        ->type_name("MINUTES")
        ->check([](const std::string& text) {
            return app::parseDailyGoal(text)
                       ? std::string()
                       : "--goal must be a whole number of minutes from 0 to " +
                             std::to_string(app::kMaxDailyGoalMinutes);
        });
    app.add_option("--rest-days", o.restDays,
                   "the rest days a week of --calendar that keep a streak, 0 to 3 (default: the "
                   "settings')")
        ->type_name("N")
        ->check([](const std::string& text) {
            return app::parseRestDaysPerWeek(text)
                       ? std::string()
                       : "--rest-days must be a whole number of days from 0 to " +
                             std::to_string(app::kMaxRestDaysPerWeek);
        });
    app.add_option("--sets", o.setsPath,
                   "also write the study time and figures per question set and folder, as CSV "
                   "or JSON by the extension")
        ->type_name("FILE.csv|FILE.json")
        ->check(TableOutputName("the sets'"));
    app.add_option("--hours", o.hoursPath,
                   "also write the study per weekday and hour as CSV or JSON, or draw it as a "
                   "PNG or SVG picture, by the extension")
        ->type_name("FILE.csv|FILE.json|FILE.png|FILE.svg")
        ->check([](const std::string& path) {
            return IsCsvName(path) || IsJsonName(path) || cli::IsChartImageName(path)
                       ? std::string()
                       : "the hours' name must end in .csv, .json, .png or .svg (or be - for CSV "
                         "on standard output)";
        });
    app.add_option("--all-users", o.allUsersPath,
                   "write every user's figures side by side instead of the report, as CSV or "
                   "JSON by the extension")
        ->type_name("FILE.csv|FILE.json")
        ->check(TableOutputName("the users'"));
    app.add_option("--questions", o.questionsPath,
                   "also write the questions behind the low-rate counts and grades, one row "
                   "per question, as CSV or JSON by the extension")
        ->type_name("FILE.csv|FILE.json")
        ->check(TableOutputName("the questions'"));
    app.add_option("--hard-questions", o.hardQuestionsPath,
                   "write the questions hard for every user together instead of the report, as "
                   "CSV or JSON by the extension")
        ->type_name("FILE.csv|FILE.json")
        ->check(TableOutputName("the questions'"));
    app.add_option("--step", o.step,
                   "the step of --series and --chart: day, week, month or auto (default)")
        ->type_name("day|week|month|auto")
        ->check([](const std::string& name) {
            return report::ParseSeriesStep(name)
                       ? std::string()
                       : "unknown step \"" + name + "\" (day, week, month or auto)";
        });
}

// The copy-time history, newest first, of the settings file
// (`settingsFile`, or where the window keeps it).  A settings file that
// exists but cannot be read (a folder) is a failure.
void LoadSettings(app::AppContext& host, const std::optional<std::string>& settingsFile) {
    if (!host.loadSettings(settingsFile)) throw Failure(host.settings.lastReadError());
}

// The settings for a default they only refine (the 未学習 flag, the daily
// goal): a file named by --settings must be readable; the window's own file,
// when it cannot be read, leaves the defaults.
void LoadSettingsForDefaults(app::AppContext& host,
                             const std::optional<std::string>& settingsFile) {
    if (settingsFile)
        LoadSettings(host, settingsFile);
    else
        host.loadSettings(settingsFile);
}

std::vector<int32_t> LoadCopyHistory(app::AppContext& host,
                                     const std::optional<std::string>& settingsFile) {
    LoadSettings(host, settingsFile);
    return report::CopyHistoryFromSlots(host.settings.copyTimeHistoryValues());
}

// Records `periodEnd` in the history of the settings file as the window's
// copy does, read afresh just before, and saves the history's keys alone.
// A failed save leaves the old file as it was.
void RecordCopy(app::AppContext& host, const std::optional<std::string>& settingsFile,
                int64_t periodEnd) {
    std::vector<int32_t> history;
    try {
        history = LoadCopyHistory(host, settingsFile);
    } catch (const Failure& e) {
        throw Failure("the period's end is not recorded: " + std::string(e.what()));
    }
    report::RecordCopyTime(history, static_cast<int32_t>(periodEnd));
    host.settings.setCopyTimeHistoryValues(report::CopyHistoryToSlots(history));
    if (!host.settings.saveCopyHistory())
        throw Failure("the period's end is not recorded: " + host.settings.lastWriteError());
}

// The moment of --from or --to; a usage error names the option, the text and
// what is wrong with it.
int64_t ParseTimeOption(const char* option, const std::string& text, report::DateOnly dateOnly) {
    const report::ParsedMoment t = report::ParseMoment(text, dateOnly);
    switch (t.status) {
        case report::ParsedMoment::Ok:
            return t.seconds;
        case report::ParsedMoment::BadForm:
            break;
        case report::ParsedMoment::InGap:
            throw UsageError(std::string(option) + " \"" + text +
                             "\": no such local time (daylight saving skips it here)");
        case report::ParsedMoment::OutOfRange:
            throw UsageError(std::string(option) + " \"" + text + "\": " + kMomentRange);
    }
    throw UsageError(std::string("bad time for ") + option + ": \"" + text + "\"" + kTimeForms);
}

// The period, scope and never-studied flag of the options; the user and the
// set need the database and come later.
report::AnalysisRequest RequestOfOptions(const Options& o, app::AppContext& host) {
    report::AnalysisRequest request;
    const bool setChosen = o.setPath || o.sid;
    const std::string scopeName = !o.has("--scope") && setChosen ? "set" : o.scopeName;
    if (scopeName != "set" && setChosen) throw UsageError("--set and --sid need --scope set");

    auto period = report::ComputePreset(static_cast<int>(*report::FindPreset(o.presetName)),
                                        static_cast<int64_t>(std::time(nullptr)));
    request.start = period->start;
    request.end = period->end;
    if (o.fromText == "last-copy") {
        std::vector<int32_t> history = LoadCopyHistory(host, o.settingsFile);
        if (history.empty())
            throw UsageError("--from last-copy: the copy-time history of " +
                             host.settings.filePath() +
                             " is empty (start it with --record-copy and a period of "
                             "--from TIME or --preset)");
        request.start = history.front();
    } else if (o.fromText) {
        request.start = ParseTimeOption("--from", *o.fromText, report::DateOnly::DayStart);
    }
    if (o.toText) request.end = ParseTimeOption("--to", *o.toText, report::DateOnly::DayEnd);
    if (!report::IsReportMoment(request.start) || !report::IsReportMoment(request.end))
        throw UsageError("--preset " + o.presetName + ": " + kMomentRange);
    if (request.end < request.start)
        throw UsageError("the period ends before it starts: from " +
                         report::FormatMoment(request.start) + " to " +
                         report::FormatMoment(request.end));
    request.scope = scopeName == "all"     ? report::ScopeKind::AllSets
                    : scopeName == "smart" ? report::ScopeKind::SmartLearningList
                                           : report::ScopeKind::OneSet;
    if (o.includeUnlearned || o.excludeUnlearned) {
        request.includeUnlearned = o.includeUnlearned;
    } else {
        LoadSettingsForDefaults(host, o.settingsFile);
        request.includeUnlearned = host.settings.includeUnlearned.value;
    }
    return request;
}

// The user of the options, or else of the host's registry, named on
// standard error with --verbose.  --user takes the user whose whole name it
// is before one whose name only begins with it; the registry's name picks a
// user as the window preselects one.
model::User ChooseUser(const Options& o, const sqliteplus::StatementPtr& db,
                       const app::AppContext& host) {
    const std::vector<model::User> users = model::listUsers(db);
    std::optional<std::size_t> found;
    if (o.uid) {
        for (std::size_t i = 0; i < users.size() && !found; ++i)
            if (users[i].uid == *o.uid) found = i;
        if (!found) throw UsageError("--uid " + std::to_string(*o.uid) + ": no user has this id");
    } else if (o.userName) {
        found = model::findUserByName(users, *o.userName);
        if (!found) throw UsageError("no user whose name begins with \"" + *o.userName + "\"");
    } else {
        const std::string name = host.registry.getDefaultUserName();
        if (name.empty())
            throw UsageError(
                "no user given (--user NAME or --uid N), and the host's registry names none");
        found = model::findUserByPrefix(users, name);
        if (!found)
            throw UsageError("the registry's user name \"" + name + "\" (" +
                             host.registry.winePrefix() +
                             "/user.reg) matches no user; pass --user or --uid");
    }
    if (o.verbose)
        std::fprintf(stderr, "%s: chosen user: %d \"%s\"\n", kProgram, users[*found].uid,
                     users[*found].name.c_str());
    return users[*found];
}

// The question set of --scope set: --sid, --set, or the host's last-used set.
int32_t ChooseSet(const Options& o, const sqliteplus::StatementPtr& db,
                  const app::AppContext& host) {
    const auto isSet = [&](int32_t eid) { return model::isQuestionSet(db, eid); };
    int32_t eid = 0;
    if (o.sid) {
        // Below 1: no set chosen, as the window analyses when the host's
        // last-used set is not found.
        eid = *o.sid;
        if (eid >= 1 && !isSet(eid))
            throw UsageError("--sid " + std::to_string(eid) + ": no question set has this id");
    } else {
        std::string path = o.setPath ? *o.setPath : host.registry.getLastSection();
        if (path.empty())
            throw UsageError(
                "--scope set needs --set PATH or --sid N (the host's registry names no last-used "
                "set)");
        eid = model::resolveElementPath(db, schema::kRootFolder, path);
        if (eid < 0) throw UsageError("no element at the path \"" + path + "\"");
        if (!isSet(eid))
            throw UsageError(
                "\"" + path + "\" is " +
                (model::getElementType(db, eid) == static_cast<int32_t>(schema::ElementKind::Folder)
                     ? "a folder"
                     : "an element") +
                ", not a question set");
    }
    return eid;
}

// With --verbose: what the scope takes in, as the analysis will take it.
// 全問題集; the smart-learning list's set (all sets when the database has
// none); or the chosen set (an id below 1: none, whose figures are those of
// all sets).
void NameScope(report::ScopeKind scope, int32_t chosenSet, const sqliteplus::StatementPtr& db) {
    const auto setText = [&](int32_t eid) {
        std::string path;
        model::getElementPath(db, eid, path);
        return std::to_string(eid) + " \"" + path + "\"";
    };
    std::string text;
    if (scope == report::ScopeKind::SmartLearningList) {
        const int32_t eid = report::FindSmartLearningSet(db);
        text = "chosen scope: スマート学習リスト, " +
               (eid >= 1 ? "set " + setText(eid)
                         : std::string("none in the database, so 全問題集 (all question sets)"));
    } else if (scope == report::ScopeKind::OneSet) {
        text = "chosen set: " + (chosenSet >= 1
                                     ? setText(chosenSet)
                                     : std::to_string(chosenSet) +
                                           " (none: the figures of all question sets, as in "
                                           "the window with no set chosen)");
    } else {
        text = "chosen scope: 全問題集 (all question sets)";
    }
    std::fprintf(stderr, "%s: %s\n", kProgram, text.c_str());
}

void WriteLists(const Options& o, const sqliteplus::StatementPtr& db) {
    if (o.listUsers)
        for (const model::User& user : model::listUsers(db))
            std::printf("%d\t%s\n", user.uid, user.name.c_str());
    else
        for (const model::QuestionSetEntry& set : model::listQuestionSets(db))
            std::printf("%d\t%s\n", set.eid, set.path.c_str());
}

std::string WithLineEnds(const std::string& report, bool crlf) {
    return crlf ? report : report::WithLfLineEnds(report);
}

// --series and --chart: the history of the prepared request, computed once,
// written as CSV to the series file and drawn to the chart file.
void WriteHistory(const Options& o, const report::AnalysisRequest& request,
                  const sqliteplus::StatementPtr& db, report::SharedAnswers& answers) {
    std::vector<int64_t> moments;
    try {
        moments =
            report::SeriesMoments(request.start, request.end, *report::ParseSeriesStep(o.step));
    } catch (const std::length_error& e) {
        throw UsageError(e.what());
    }
    const report::History history = report::ComputeHistory(request, db, moments, &answers);
    std::string error;
    if ((o.seriesPath && !app::writeOutput(*o.seriesPath, report::HistoryCsv(history), &error)) ||
        (o.chartPath && !cli::WriteChartImage(history, *o.chartPath, error)))
        throw Failure(error);
}

// The daily goal and the rest days a week of the options, each else of the
// settings.
struct CalendarRules {
    int goal = 0;
    int restDays = 0;
};
CalendarRules CalendarRulesOf(const Options& o, app::AppContext& host) {
    if (!o.goalMinutes || !o.restDays) LoadSettingsForDefaults(host, o.settingsFile);
    return {o.goalMinutes ? *o.goalMinutes : host.settings.readDailyGoal(),
            o.restDays ? *o.restDays : host.settings.readRestDaysPerWeek()};
}

// --calendar: the calendar of the prepared request written to its file.
void WriteCalendar(const Options& o, const report::AnalysisRequest& request,
                   const sqliteplus::StatementPtr& db, app::AppContext& host) {
    const auto [goal, restDays] = CalendarRulesOf(o, host);
    const auto now = static_cast<int64_t>(std::time(nullptr));
    std::string error;
    if (IsCsvName(*o.calendarPath) || app::namesStandardOutput(*o.calendarPath)) {
        const report::Calendar calendar = report::ComputeCalendar(request, db, goal, now, restDays);
        if (!app::writeOutput(*o.calendarPath, report::CalendarCsv(calendar), &error))
            throw Failure(error);
        return;
    }
    // A picture: the year of the period's last moment, whole.
    const int year = report::LastYearOf(request.start, request.end);
    const std::optional<report::CalendarYear> shown =
        report::ComputeCalendarYear(request, db, year, goal, now, restDays);
    if (!shown)
        throw UsageError("--calendar: the year " + std::to_string(year) + " reaches " +
                         kMomentRange);
    if (!cli::WriteCalendarImage(*shown, *o.calendarPath, error)) throw Failure(error);
}

// --page: the study page of the prepared request and its report's figures.
void WritePage(const Options& o, const report::AnalysisRequest& request,
               const sqliteplus::StatementPtr& db, app::AppContext& host,
               const report::ReportFigures& figures, report::SharedAnswers& answers) {
    const auto [goal, restDays] = CalendarRulesOf(o, host);
    const report::StudyPage page = report::ComputeStudyPage(
        request, db, figures,
        report::StudyPageOptions{.sets = o.pageSets, .questions = o.pageQuestions}, goal, restDays,
        static_cast<int64_t>(std::time(nullptr)), &answers);
    report::StudyPagePictures pictures;
    std::string error;
    if (!cli::DrawStudyPagePictures(page, pictures, error) ||
        !app::writeOutput(*o.pagePath, report::StudyPageHtml(page, pictures), &error))
        throw Failure(error);
}

// --today: the calendar of today for the prepared request's user and scope,
// as one line or one JSON object on standard output.
ExitStatus WriteToday(const Options& o, report::AnalysisRequest request,
                      const sqliteplus::StatementPtr& db, app::AppContext& host,
                      const model::User& user) {
    const auto [goal, restDays] = CalendarRulesOf(o, host);
    const auto now = static_cast<int64_t>(std::time(nullptr));
    const report::CivilDate today = report::LocalDate(now);
    const std::optional<report::Period> period = report::DaysPeriod(today, today);
    if (!period) throw UsageError("--today: today is " + kMomentRange);
    request.start = period->start;
    request.end = period->end;
    report::BuildSqlFragments(request);
    const report::TodayStatus status =
        report::TodayStatusOf(report::ComputeCalendar(request, db, goal, now, restDays), now);
    const std::string out =
        (o.json ? report::TodayJson(status, user.uid, user.name, *o.json == "pretty")
                : report::TodayLine(status)) +
        "\n";
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        throw Failure("cannot write today's status to standard output");
    return status.met ? kOk : kGoalNotMet;
}

// The options a run for every user takes beside --all-users or
// --hard-questions: the period, the scope, the 未学習 flag and the
// calendar's rules of the streaks.
void CheckEveryUserOptions(const Options& o) {
    const std::string mode = o.allUsersPath ? "--all-users" : "--hard-questions";
    static const std::vector<std::string> withEveryUser = {"--all-users",
                                                           "--hard-questions",
                                                           "--database",
                                                           "--from",
                                                           "--to",
                                                           "--preset",
                                                           "--scope",
                                                           "--set",
                                                           "--sid",
                                                           "--include-unlearned",
                                                           "--exclude-unlearned",
                                                           "--goal",
                                                           "--rest-days",
                                                           "--settings",
                                                           "--verbose"};
    for (const std::string& name : o.given) {
        if (name == "--user" || name == "--uid")
            throw UsageError(name + " has no effect with " + mode + ": it writes every user");
        if (std::find(withEveryUser.begin(), withEveryUser.end(), name) == withEveryUser.end())
            throw UsageError(name + " has no effect with " + mode);
    }
}

// --all-users and --hard-questions: every user's figures and the questions
// hard for them together, for the prepared request, no report.
ExitStatus WriteEveryUser(const Options& o, const report::AnalysisRequest& request,
                          const sqliteplus::StatementPtr& db, app::AppContext& host) {
    std::string error;
    if (o.allUsersPath) {
        const auto [goal, restDays] = CalendarRulesOf(o, host);
        const auto now = static_cast<int64_t>(std::time(nullptr));
        const report::UsersOverview overview =
            report::ComputeUsersOverview(request, db, goal, now, restDays);
        const std::string& path = *o.allUsersPath;
        if (!app::writeOutput(path,
                              IsJsonName(path) ? report::UsersOverviewJson(overview, false) + "\n"
                                               : report::UsersOverviewCsv(overview),
                              &error))
            throw Failure(error);
    }
    if (o.hardQuestionsPath) {
        const report::HardQuestions hard = report::ComputeHardQuestions(request, db);
        const std::string& path = *o.hardQuestionsPath;
        if (!app::writeOutput(path,
                              IsJsonName(path) ? report::HardQuestionsJson(hard, false) + "\n"
                                               : report::HardQuestionsCsv(hard),
                              &error))
            throw Failure(error);
    }
    return kOk;
}

// --sets and --hours: the breakdown of the prepared request, computed once.
void WriteBreakdown(const Options& o, const report::AnalysisRequest& request,
                    const sqliteplus::StatementPtr& db, report::SharedAnswers& answers) {
    const report::Breakdown breakdown = report::ComputeBreakdown(request, db, &answers);
    std::string error;
    if (o.setsPath &&
        !app::writeOutput(*o.setsPath,
                          IsJsonName(*o.setsPath) ? report::BreakdownSetsJson(breakdown, request)
                                                  : report::BreakdownSetsCsv(breakdown),
                          &error))
        throw Failure(error);
    if (!o.hoursPath) return;
    const std::string& path = *o.hoursPath;
    const bool picture = !IsCsvName(path) && !IsJsonName(path) && !app::namesStandardOutput(path);
    if (!(picture
              ? cli::WriteWeekImage(breakdown.week, breakdown.modes, report::kThinCellAnswers, path,
                                    error)
              : app::writeOutput(path,
                                 IsJsonName(path) ? report::BreakdownHoursJson(breakdown, request)
                                                  : report::BreakdownHoursCsv(breakdown),
                                 &error)))
        throw Failure(error);
}

// --questions: the questions of the prepared request, after the report
// (whose answers they take when no history took them first).
void WriteQuestions(const std::string& path, const report::AnalysisRequest& request,
                    const sqliteplus::StatementPtr& db, report::SharedAnswers& answers) {
    const report::QuestionTable table = report::ComputeQuestions(request, db, &answers);
    std::string error;
    if (!app::writeOutput(
            path, IsJsonName(path) ? report::QuestionsJson(table) : report::QuestionsCsv(table),
            &error))
        throw Failure(error);
}

ExitStatus Run(Options& o) {
    report::AnalysisRequest request;
    app::AppContext host;
    const std::string databasePath = host.databasePath(o.database);
    if (databasePath.empty())
        throw UsageError("no database given (--database FILE), and the host's registry names none");
    if (o.userName && o.userName->empty()) throw UsageError("--user needs a name");
    if (o.has("--step") && !o.seriesPath && !o.chartPath)
        throw UsageError("--step needs --series or --chart");
    const bool everyUser = o.allUsersPath || o.hardQuestionsPath;
    if (everyUser) CheckEveryUserOptions(o);
    if ((o.has("--page-sets") || o.has("--no-page-sets")) && !o.pagePath)
        throw UsageError("--page-sets and --no-page-sets need --page");
    if (o.pageQuestions && !o.pagePath) throw UsageError("--page-questions needs --page");
    if (o.goalMinutes && !o.calendarPath && !o.pagePath && !o.today && !o.allUsersPath)
        throw UsageError("--goal needs --calendar, --page, --today or --all-users");
    if (o.restDays && !o.calendarPath && !o.pagePath && !o.today && !o.allUsersPath)
        throw UsageError("--rest-days needs --calendar, --page, --today or --all-users");
    if (o.today) {
        static const std::vector<std::string> withToday = {
            "--today", "--json", "--database", "--user",      "--uid",      "--scope",
            "--set",   "--sid",  "--goal",     "--rest-days", "--settings", "--verbose"};
        for (const std::string& name : o.given)
            if (std::find(withToday.begin(), withToday.end(), name) == withToday.end())
                throw UsageError(name + " has no effect with --today");
    }
    const std::vector<std::string> onStandardOutput =
        app::standardOutputOptions({{"--series", o.seriesPath},
                                    {"--chart", o.chartPath},
                                    {"--calendar", o.calendarPath},
                                    {"--sets", o.setsPath},
                                    {"--hours", o.hoursPath},
                                    {"--page", o.pagePath},
                                    {"--all-users", o.allUsersPath},
                                    {"--questions", o.questionsPath},
                                    {"--hard-questions", o.hardQuestionsPath}});
    if (onStandardOutput.size() > 1)
        throw UsageError(app::standardOutputConflict(onStandardOutput));
    const bool listing = o.listUsers || o.listSets;
    if (listing) {
        if (o.listUsers && o.listSets)
            throw UsageError("--list-users and --list-sets cannot be given together");
        for (const std::string& name : o.given)
            if (name != "--database" && name != "--list-users" && name != "--list-sets")
                throw UsageError(name + " has no effect with " +
                                 (o.listUsers ? "--list-users" : "--list-sets"));
    } else {
        request = RequestOfOptions(o, host);
        if (o.recordCopy) LoadCopyHistory(host, o.settingsFile);
    }

    try {
        host.connection.open(databasePath);
    } catch (const sqliteplus::SqliteException& e) {
        throw Failure(e.message);
    }
    sqliteplus::StatementPtr db = host.connection.createStatement();
    if (!model::hasAnyHostTable(db))
        throw Failure(databasePath +
                      " is not the host program's database: it has none of its tables");
    if (listing) {
        WriteLists(o, db);
        return kOk;
    }

    const model::User user = everyUser ? model::User{} : ChooseUser(o, db, host);
    request.uid = user.uid;
    const int32_t chosenSet =
        request.scope == report::ScopeKind::OneSet ? ChooseSet(o, db, host) : 0;
    if (o.verbose) NameScope(request.scope, chosenSet, db);

    std::FILE* diagnostics = o.verbose ? stderr : nullptr;
    std::string out;
    try {
        report::PrepareRequest(request, db, chosenSet, diagnostics);
        if (everyUser) return WriteEveryUser(o, request, db, host);
        if (o.today) return WriteToday(o, request, db, host, user);
        report::ReportGenerator generator;
        generator.diagnostics = diagnostics;
        // A history or the sets after the report take the answers it read.
        report::SharedAnswers answers;
        if (o.seriesPath || o.chartPath || o.pagePath || o.questionsPath || o.setsPath)
            generator.sharedAnswers = &answers;
        const report::ReportFigures figures = generator.Compute(request, db);
        if (o.json) {
            out = report::ReportJson(figures, db, *o.json == "pretty") + "\n";
        } else {
            std::string text = report::FormatReport(figures);
            out = o.html ? report::BuildClipboardText(text) : WithLineEnds(text, o.crlf);
        }
        if (o.seriesPath || o.chartPath) WriteHistory(o, request, db, answers);
        if (o.calendarPath) WriteCalendar(o, request, db, host);
        if (o.setsPath || o.hoursPath) WriteBreakdown(o, request, db, answers);
        if (o.pagePath) WritePage(o, request, db, host, figures, answers);
        if (o.questionsPath) WriteQuestions(*o.questionsPath, request, db, answers);
    } catch (const report::AnalysisError& e) {
        throw Failure(e.what());
    }
    if (!onStandardOutput.empty()) out.clear();  // standard output carries that output
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        throw Failure("cannot write the report to standard output");
    if (o.recordCopy) RecordCopy(host, o.settingsFile, request.end);
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // One short run: the memory the analysis frees (the answers' rows, the
    // tallies, the written text) is kept for what follows rather than given
    // back to the system and faulted in again page by page, which cost the
    // five-year run with --questions more system time than its own writing.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
    CLI::App app{"Writes the study report of a host database for one user and period.", kProgram};
    app.formatter(std::make_shared<HelpFormatter>());
    app.footer(kHelpFooter);
    Options options;
    AddOptions(app, options);
    app.set_version_flag("--version", std::string(kProgram) + " " + ORV_VERSION);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {  // --help, --version
        const int status = app.exit(e);
        return app::FinishStandardOutput(kProgram) ? status : kFailure;
    } catch (const CLI::ParseError& e) {
        PrintError(e.what());
        return kUsage;
    }
    for (const CLI::Option* option : app.get_options())
        if (option->count() > 0) options.given.push_back(option->get_name());

    ExitStatus status = kOk;
    try {
        status = Run(options);
    } catch (const UsageError& e) {
        PrintError(e.what());
        return kUsage;
    } catch (const Failure& e) {
        PrintError(e.what());
        return kFailure;
    }
    return app::FinishStandardOutput(kProgram) ? status : kFailure;
}
