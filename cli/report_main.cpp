// orvtamo-report: the study report on the command line.
//
// Exit status: 0 done (with --today: the goal is met); 1 the database cannot
// be opened, has none of the host's tables, the analysis failed, or an output
// cannot be written (standard output included); 2 usage error; 3 with
// --today, the goal is not met yet.  Every error is one line on standard
// error.
//
// This file is wiring: the options (report_options.h, where what each one
// means is told), what each one asks of the layers below, and how their
// answers and failures reach the user.  The rules between the options are
// report_rules.h's, the request of the options report_request.h's, the
// outputs beside the report report_outputs.h's, the settings file's part
// report_settings.h's.  The decisions (the presets, the scopes, the time
// forms, which user a name means, the host's last-used set, the calendar's
// year, the host's tables) live below, shared with the window.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "app/exit_status.h"
#include "app/last_used_set.h"
#include "app/standard_output.h"
#include "app/startup.h"
#include "cli/report_errors.h"
#include "cli/report_options.h"
#include "cli/report_outputs.h"
#include "cli/report_request.h"
#include "cli/report_rules.h"
#include "cli/report_settings.h"
#include "db/sqliteplus.h"
#include "model/model.h"
#include "model/schema.h"
#include "report/clipboard.h"
#include "report/format.h"
#include "report/history.h"
#include "report/report.h"

namespace cli {
namespace {

using enum app::ExitStatus;

void PrintError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kReportProgram, message.c_str());
}

// The user of the options, or else of the host's registry, named on
// standard error with --verbose.  --user takes the user whose whole name it
// is before one whose name only begins with it; the registry's name picks a
// user as the window preselects one.
model::User ChooseUser(const ReportOptions& o, const sqliteplus::StatementPtr& db,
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
        std::fprintf(stderr, "%s: chosen user: %d \"%s\"\n", kReportProgram, users[*found].uid,
                     users[*found].name.c_str());
    return users[*found];
}

// The question set of --scope set: --sid, --set, or the host's last-used set.
int32_t ChooseSet(const ReportOptions& o, const sqliteplus::StatementPtr& db,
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
        const app::SetAtPath named =
            o.setPath ? app::resolveSetPath(*o.setPath, db) : app::lastUsedSet(host.registry, db);
        const std::string& path = named.path;
        if (path.empty())
            throw UsageError(
                "--scope set needs --set PATH or --sid N (the host's registry names no last-used "
                "set)");
        eid = named.eid;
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
    std::fprintf(stderr, "%s: %s\n", kReportProgram, text.c_str());
}

// The report of the prepared request, as --json, --html and --crlf shape
// it, after which the outputs beside it are written.
std::string WriteReport(const ReportOptions& o, const report::AnalysisRequest& request,
                        const sqliteplus::StatementPtr& db, app::AppContext& host) {
    report::ReportGenerator generator;
    generator.diagnostics = o.verbose ? stderr : nullptr;
    // A history or the sets after the report take the answers it read.
    report::SharedAnswers answers;
    if (o.seriesPath || o.chartPath || o.pagePath || o.questionsPath || o.setsPath)
        generator.sharedAnswers = &answers;
    answers.keepPeriodAnswers = o.questionsPath.has_value();
    const report::ReportFigures figures = generator.Compute(request, db);
    std::string out;
    if (o.json) {
        out = report::ReportJson(figures, db, *o.json == "pretty") + "\n";
    } else {
        std::string text = report::FormatReport(figures);
        out = o.html   ? report::BuildClipboardText(text)
              : o.crlf ? text
                       : report::WithLfLineEnds(text);
    }
    if (o.seriesPath || o.chartPath) WriteHistory(o, request, db, answers);
    if (o.calendarPath) WriteCalendar(o, request, db, host);
    if (o.setsPath || o.hoursPath) WriteBreakdown(o, request, db, answers);
    if (o.pagePath) WritePage(o, request, db, host, figures, answers);
    if (o.questionsPath) WriteQuestions(*o.questionsPath, request, db, answers);
    return out;
}

// The run of the checked options on the open database: the user, the set,
// the prepared request and what the run writes.
app::ExitStatus Analyse(const ReportOptions& o, const CheckedOptions& checked,
                        report::AnalysisRequest request, const sqliteplus::StatementPtr& db,
                        app::AppContext& host) {
    const bool everyUser = checked.kind == RunKind::EveryUser;
    const model::User user = everyUser ? model::User{} : ChooseUser(o, db, host);
    request.uid = user.uid;
    const int32_t chosenSet =
        request.scope == report::ScopeKind::OneSet ? ChooseSet(o, db, host) : 0;
    if (o.verbose) NameScope(request.scope, chosenSet, db);
    std::string out;
    try {
        report::PrepareRequest(request, db, chosenSet, o.verbose ? stderr : nullptr);
        if (everyUser) {
            WriteEveryUser(o, request, db, host);
            return kOk;
        }
        if (checked.kind == RunKind::Today)
            return WriteToday(o, request, db, host, user) ? kOk : kGoalNotMet;
        out = WriteReport(o, request, db, host);
    } catch (const report::AnalysisError& e) {
        throw Failure(e.what());
    }
    if (!checked.onStandardOutput.empty()) out.clear();  // standard output carries that output
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        throw Failure("cannot write the report to standard output");
    if (o.recordCopy) RecordCopy(host, o.settingsFile, request.end);
    return kOk;
}

app::ExitStatus Run(const ReportOptions& o) {
    app::AppContext host;
    const std::string databasePath = host.databasePath(o.database);
    if (databasePath.empty())
        throw UsageError("no database given (--database FILE), and the host's registry names none");
    const std::variant<CheckedOptions, RuleBroken> rules = CheckOptionRules(o);
    if (const RuleBroken* broken = std::get_if<RuleBroken>(&rules)) {
        PrintError(broken->message);
        return broken->status;
    }
    const CheckedOptions& checked = std::get<CheckedOptions>(rules);
    const bool listing = checked.kind == RunKind::ListUsers || checked.kind == RunKind::ListSets;
    report::AnalysisRequest request;
    if (!listing) {
        request = RequestOfOptions(o, checked.scope, host);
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
    return Analyse(o, checked, request, db, host);
}

}  // namespace
}  // namespace cli

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // One short run: the memory the analysis frees (the answers' rows, the
    // tallies, the written text) is kept for what follows rather than given
    // back to the system and faulted in again page by page, which cost the
    // five-year run with --questions more system time than its own writing.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
    cli::ReportOptions options;
    const std::unique_ptr<CLI::App> app = cli::ReportCommandLine(options);
    try {
        app->parse(argc, argv);
    } catch (const CLI::Success& e) {  // --help, --version
        const int status = app->exit(e);
        return app::finishStandardOutput(cli::kReportProgram) ? status : app::kFailure;
    } catch (const CLI::ParseError& e) {
        cli::PrintError(e.what());
        return app::kUsage;
    }
    options.given = cli::GivenOptions(*app);

    app::ExitStatus status = app::kOk;
    try {
        status = cli::Run(options);
    } catch (const cli::UsageError& e) {
        cli::PrintError(e.what());
        return app::kUsage;
    } catch (const cli::Failure& e) {
        cli::PrintError(e.what());
        return app::kFailure;
    }
    return app::finishStandardOutput(cli::kReportProgram) ? status : app::kFailure;
}
