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
// answers and failures reach the user.  The request of the options is
// report_request.h's, the outputs beside the report report_outputs.h's, the
// settings file's part report_settings.h's.  The decisions (the presets, the
// time forms, which user a name means, the host's tables) live below,
// shared with the window.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "app/standard_output.h"
#include "app/startup.h"
#include "cli/exit_status.h"
#include "cli/report_errors.h"
#include "cli/report_options.h"
#include "cli/report_outputs.h"
#include "cli/report_request.h"
#include "cli/report_settings.h"
#include "db/sqliteplus.h"
#include "files/replace_file.h"
#include "model/model.h"
#include "model/schema.h"
#include "report/clipboard.h"
#include "report/format.h"
#include "report/history.h"
#include "report/report.h"

namespace cli {
namespace {

constexpr const char* kProgram = kReportProgram;

using enum ExitStatus;

void PrintError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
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
        std::fprintf(stderr, "%s: chosen user: %d \"%s\"\n", kProgram, users[*found].uid,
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

std::string WithLineEnds(const std::string& report, bool crlf) {
    return crlf ? report : report::WithLfLineEnds(report);
}

// The options a run for every user takes beside --all-users or
// --hard-questions: the period, the scope, the 未学習 flag and the
// calendar's rules of the streaks.
void CheckEveryUserOptions(const ReportOptions& o) {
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

ExitStatus Run(ReportOptions& o) {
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
        files::standardOutputOptions({{"--series", o.seriesPath},
                                      {"--chart", o.chartPath},
                                      {"--calendar", o.calendarPath},
                                      {"--sets", o.setsPath},
                                      {"--hours", o.hoursPath},
                                      {"--page", o.pagePath},
                                      {"--all-users", o.allUsersPath},
                                      {"--questions", o.questionsPath},
                                      {"--hard-questions", o.hardQuestionsPath}});
    if (onStandardOutput.size() > 1)
        throw UsageError(files::standardOutputConflict(onStandardOutput));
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
        if (everyUser) {
            WriteEveryUser(o, request, db, host);
            return kOk;
        }
        if (o.today) return WriteToday(o, request, db, host, user) ? kOk : kGoalNotMet;
        report::ReportGenerator generator;
        generator.diagnostics = diagnostics;
        // A history or the sets after the report take the answers it read.
        report::SharedAnswers answers;
        if (o.seriesPath || o.chartPath || o.pagePath || o.questionsPath || o.setsPath)
            generator.sharedAnswers = &answers;
        answers.keepPeriodAnswers = o.questionsPath.has_value();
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
        return app::FinishStandardOutput(cli::kReportProgram) ? status : cli::kFailure;
    } catch (const CLI::ParseError& e) {
        cli::PrintError(e.what());
        return cli::kUsage;
    }
    options.given = cli::GivenOptions(*app);

    cli::ExitStatus status = cli::kOk;
    try {
        status = cli::Run(options);
    } catch (const cli::UsageError& e) {
        cli::PrintError(e.what());
        return cli::kUsage;
    } catch (const cli::Failure& e) {
        cli::PrintError(e.what());
        return cli::kFailure;
    }
    return app::FinishStandardOutput(cli::kReportProgram) ? status : cli::kFailure;
}
