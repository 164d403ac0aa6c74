// The options of orvtamo-report and its --help (report_options.h).  The
// options are added in the order --help lists them, which is also the order
// of ReportOptions::given.
#include "cli/report_options.h"

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "cli/chart_loader.h"
#include "files/replace_file.h"
#include "report/history.h"
#include "report/period.h"
#include "report/report.h"
#include "report/study_page.h"

namespace cli {

// The comparison takes the extension without its dot, and the whole extension must match:
// "sets.csv" passes, "sets.csv.txt" does not.
bool IsCsvName(const std::string& path) { return files::lowerExtension(path) == "csv"; }
bool IsJsonName(const std::string& path) { return files::lowerExtension(path) == "json"; }

namespace {

// The check of a table's output name: CSV or JSON by its extension, or CSV
// on standard output; `what` names the table in the message ("the sets'").
std::function<std::string(const std::string&)> TableOutputName(std::string what) {
    // CLI11 runs a check while parsing, after the function that added the option has returned, so
    // the closure owns its copy of the text. It follows CLI11's convention for checks: an empty
    // string accepts the value, anything else is the error message.
    return [what = std::move(what)](const std::string& path) {
        // With `what` as "the sets'", the name "out.json" gives an empty string, and "out.txt"
        // gives "the sets' name must end in .csv or .json ...".
        return IsCsvName(path) || IsJsonName(path) || files::namesStandardOutput(path)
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
// The status numbers are plain text here, not taken from app::ExitStatus, so a change to what main
// returns has to be repeated in this footer by hand.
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
    // Both arguments are ignored, so the usage text does not follow the options added below. A new
    // or renamed option has to be entered in kUsageForms as well.
    std::string make_usage(const CLI::App*, std::string) const override { return kUsageForms; }
};

// The database, the user, the period, the scope and the 未学習 flag.
void AddRequestOptions(CLI::App& app, ReportOptions& o) {
    // CLI11 keeps a reference to the bound field and writes it during parse, which holds for the
    // options added below too. `o` must therefore stay alive and in place until parsing is over.
    app.add_option("--database", o.database, "host database file (SQLite 2 or 3)")
        ->type_name("FILE");
    auto* userOpt =
        app.add_option(
               "--user", o.userName,
               "the user named NAME, else the first whose name begins with NAME (case ignored)")
            ->type_name("NAME");
    auto* uidOpt = app.add_option("--uid", o.uid, "user id")->type_name("N");
    // CLI11 makes an exclusion mutual, so one call refuses the pair in either order. ChooseUser
    // relies on this: it looks at the id first and would silently pass over a name given with it.
    userOpt->excludes(uidOpt);
    // The text is stored as typed. No check is attached here, so a malformed time is not refused
    // during parsing.
    app.add_option("--from", o.fromText,
                   "period start: YYYY-MM-DD[ HH:MM[:SS]] local time (a date alone: 00:00:00), or "
                   "@SECONDS")
        ->type_name("TIME");
    app.add_option("--to", o.toText,
                   "period end, same forms as --from (a date alone: 23:59:59 of that day)")
        ->type_name("TIME");
    // The accepted names come from the report layer's table, so a preset added there is taken here
    // without a change.
    std::vector<std::string> presetNames;
    for (const report::PresetName& preset : report::kPresetNames)
        presetNames.push_back(preset.option);
    // IsMember lists the names in the order it gets them, in --help and in its error message, so
    // sorting makes that list alphabetical. IsMember keeps its own copy, and the local vector may
    // end with this function.
    std::sort(presetNames.begin(), presetNames.end());
    app.add_option("--preset", o.presetName, "period preset (default last24h)")
        ->type_name("NAME")
        ->check(CLI::IsMember(presetNames));
    // These names keep the order of their table. The type name below is written by hand and has to
    // be kept in step with it.
    std::vector<std::string> scopeNames;
    for (const report::ScopeName& scope : report::kScopeNames) scopeNames.push_back(scope.name);
    app.add_option("--scope", o.scopeName, "all, smart or set (default all)")
        ->type_name("all|smart|set")
        ->check(CLI::IsMember(scopeNames));
    auto* setOpt =
        app.add_option("--set", o.setPath, "element path of the chosen set, e.g. Folder/Set")
            ->type_name("PATH");
    // No lower bound is checked, because ChooseSet gives an id below 1 a meaning of its own: no
    // set chosen.
    auto* sidOpt = app.add_option("--sid", o.sid, "element id of the chosen set")->type_name("N");
    setOpt->excludes(sidOpt);
    // Two flags rather than one leave room for a third state: with neither given, the settings
    // file's flag decides. The exclusion below rules out the contradictory fourth.
    auto* inclOpt =
        app.add_flag("--include-unlearned", o.includeUnlearned,
                     "count never-studied questions as low-rate (default: as the settings file's "
                     "未学習 flag says, yes without one)");
    auto* exclOpt = app.add_flag("--exclude-unlearned", o.excludeUnlearned,
                                 "do not count never-studied questions");
    inclOpt->excludes(exclOpt);
}

// The report's form, the lists, --today and the settings file.
void AddFormOptions(CLI::App& app, ReportOptions& o) {
    // WriteReport looks at this flag after --json and --html, so it shapes the plain text report
    // and not those two forms.
    app.add_flag("--crlf", o.crlf, "end report lines with CR LF");
    app.add_flag("--verbose", o.verbose, "write the analysis's diagnostic lines to standard error");
    app.add_flag("--list-users", o.listUsers, "print uid<TAB>name of every user and exit");
    app.add_flag("--list-sets", o.listSets, "print eid<TAB>path of every question set and exit");
    app.add_flag("--html", o.html,
                 "write the text the window copies to the clipboard, for a web page");
    // Analyse records the copy after the report has been written and flushed. If standard output
    // fails, the run ends with a Failure first and the history stays as it was.
    app.add_flag("--record-copy", o.recordCopy,
                 "record the period's end in the copy-time history, as the window's copy does");
    // The value is optional: a bare --json stores the default string "line", which passes the
    // IsMember check and gives one line, while --json=pretty gives the indented form. The
    // exclusion looks --html up by name, and CLI11 throws if no such option exists yet, so --html
    // must be added before this one.
    app.add_option("--json", o.json,
                   "write the report's figures as one JSON object, on one line or indented "
                   "(--json=pretty)")
        ->expected(0, 1)
        ->default_str("line")
        ->type_name("[=line|pretty]")
        ->check(CLI::IsMember({"line", "pretty"}))
        ->excludes("--html");
    // The kind of run becomes RunKind::Today, for which Analyse turns WriteToday's answer into the
    // exit status and returns before any report is computed.
    app.add_flag("--today", o.today,
                 "write one line of today's study against the daily goal instead of the report "
                 "(exit status 3 while the goal is not met)");
    app.add_option("--settings", o.settingsFile,
                   "settings file with the copy-time history (default: the window's option.ini)")
        ->type_name("FILE");
}

// The history, the calendar and the page.
void AddPictureOptions(CLI::App& app, ReportOptions& o) {
    app.add_option("--series", o.seriesPath,
                   "also write the study history as CSV to FILE (- for standard output)")
        ->type_name("FILE")
        ->check([](const std::string& path) {
            // The output has one format, so the extension does not matter and just an empty name
            // is refused.
            return path.empty() ? std::string("--series needs a file name") : std::string();
        });
    app.add_option("--chart", o.chartPath,
                   "also draw the study history as charts, PNG or SVG by the extension "
                   "(- for PNG on standard output)")
        ->type_name("FILE")
        ->check([](const std::string& path) {
            return IsChartImageName(path)
                       ? std::string()
                       : "the picture's name must end in .png or .svg (or be - for standard "
                         "output)";
        });
    app.add_option("--calendar", o.calendarPath,
                   "also write the study calendar, one row per day, as CSV, or draw the "
                   "period's last year as a PNG or SVG picture, by the extension")
        ->type_name("FILE.csv|FILE.png|FILE.svg")
        ->check([](const std::string& path) {
            // There is no separate test for - here, unlike in the page's check, so whether it
            // passes rests on IsChartImageName.
            return IsCsvName(path) || IsChartImageName(path)
                       ? std::string()
                       : "the calendar's name must end in .csv, .png or .svg (or be - for CSV "
                         "on standard output)";
        });
    app.add_option("--page", o.pagePath,
                   "also write the study page: the report, the calendar and the charts in one "
                   "HTML file (- for standard output)")
        ->type_name("FILE.html")
        ->check([](const std::string& path) {
            return report::IsStudyPageName(path) || files::namesStandardOutput(path)
                       ? std::string()
                       : "the page's name must end in .html or .htm (or be - for standard "
                         "output)";
        });
    // The ! makes the second name store false in the same field, so the two are one option to
    // CLI11. GivenOptions therefore reports "--page-sets" even when --no-page-sets was typed.
    app.add_flag("--page-sets,!--no-page-sets", o.pageSets,
                 "the page's table of the question sets studied (default: on)");
    app.add_flag("--page-questions", o.pageQuestions,
                 "the page's list of the weakest questions, with their texts (default: off, since "
                 "a page is published)");
}

// A check that `parse` takes the option's text, saying `refusal` where not.
template <class Parse>
std::function<std::string(const std::string&)> Taken(Parse parse, std::string refusal) {
    // The parsed value is dropped; just its truth is tested. A parser that accepts 0 must
    // therefore return something like std::optional, since a bare 0 would count as a refusal. Both
    // captures are copies, because the check outlives this call.
    return
        [parse, refusal](const std::string& text) { return parse(text) ? std::string() : refusal; };
}

// The calendar's rules: the daily goal and the rest days a week.
void AddCalendarRuleOptions(CLI::App& app, ReportOptions& o) {
    // The refusal takes its upper limit from the constant, but the 1440 in the help text is typed
    // by hand and must be changed along with it.
    app.add_option("--goal", o.goalMinutes,
                   "the daily goal of --calendar and --page in minutes, 0 to 1440 (default: the "
                   "settings')")
        ->type_name("MINUTES")
        ->check(Taken(app::parseDailyGoal, "--goal must be a whole number of minutes from 0 to " +
                                               std::to_string(app::kMaxDailyGoalMinutes)));
    // As with the goal, the help text's 3 is a hand-written copy of the limit that the refusal
    // takes from kMaxRestDaysPerWeek.
    app.add_option("--rest-days", o.restDays,
                   "the rest days a week of --calendar that keep a streak, 0 to 3 (default: the "
                   "settings')")
        ->type_name("N")
        ->check(Taken(app::parseRestDaysPerWeek,
                      "--rest-days must be a whole number of days from 0 to " +
                          std::to_string(app::kMaxRestDaysPerWeek)));
}

// The tables, and the step of the history.
void AddTableOptions(CLI::App& app, ReportOptions& o) {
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
            return IsCsvName(path) || IsJsonName(path) || IsChartImageName(path)
                       ? std::string()
                       : "the hours' name must end in .csv, .json, .png or .svg (or be - for CSV "
                         "on standard output)";
        });
    // This turns the run into one over every user: Analyse then skips ChooseUser, calls
    // WriteEveryUser and returns without writing the report.
    app.add_option("--all-users", o.allUsersPath,
                   "write every user's figures side by side instead of the report, as CSV or "
                   "JSON by the extension")
        ->type_name("FILE.csv|FILE.json")
        ->check(TableOutputName("the users'"));
    // Giving this path also makes WriteReport set keepPeriodAnswers before the report is computed,
    // since WriteQuestions takes the shared answers afterwards.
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
            // ParseSeriesStep decides which names are valid; the names in the message and in the
            // type name are hand-written and must match it.
            return report::ParseSeriesStep(name)
                       ? std::string()
                       : "unknown step \"" + name + "\" (day, week, month or auto)";
        });
}

}  // namespace

// The returned parser holds references into `options`, so `options` must outlive it. The order of
// the calls below matters twice: it is the order of --help and the order in which GivenOptions
// returns names.
std::unique_ptr<CLI::App> ReportCommandLine(ReportOptions& options) {
    auto app = std::make_unique<CLI::App>(
        "Writes the study report of a host database for one user and period.", kReportProgram);
    app->formatter(std::make_shared<HelpFormatter>());
    app->footer(kHelpFooter);
    AddRequestOptions(*app, options);
    AddFormOptions(*app, options);
    AddPictureOptions(*app, options);
    AddCalendarRuleOptions(*app, options);
    AddTableOptions(*app, options);
    // CLI11 answers this flag by throwing a CLI::Success during parse, which main catches, so
    // --version works without a database.
    app->set_version_flag("--version", std::string(kReportProgram) + " " + ORV_VERSION);
    return app;
}

// Call this after parse, since the counts are zero before it. The result follows the order in
// which the options were added, not the command line: "--goal 30 --json" gives "--json", "--goal".
// A repeated option appears once.
std::vector<std::string> GivenOptions(const CLI::App& app) {
    std::vector<std::string> given;
    // The count is the number of stored values, and a flag or a bare --json stores one too, so a
    // count above zero means the option was given.
    for (const CLI::Option* option : app.get_options())
        if (option->count() > 0) given.push_back(option->get_name());
    return given;
}

}  // namespace cli
