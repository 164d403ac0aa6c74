// The rules between orvtamo-report's options (cli/report_rules.h), one row
// per rule and rows of options that go together, each command line parsed
// by the program's own parser.  The rows a rule refuses are also given to
// the program, which must say the same line and exit with the same status
// before it opens any database.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <string>
#include <variant>
#include <vector>

#include "cli/report_options.h"
#include "cli/report_rules.h"
#include "report/support.h"

namespace {

using cli::CheckedOptions;
using cli::RuleBroken;
using cli::RunKind;
using report::ScopeKind;

// The options of `args` as the program parses them.
cli::ReportOptions Parse(const std::vector<std::string>& args) {
    cli::ReportOptions options;
    const std::unique_ptr<CLI::App> app = cli::ReportCommandLine(options);
    std::vector<const char*> argv = {cli::kReportProgram};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    app->parse(static_cast<int>(argv.size()), argv.data());
    options.given = cli::GivenOptions(*app);
    return options;
}

struct Refused {
    std::vector<std::string> args;
    const char* message;
};

// Each rule once, in the order they are checked, then command lines that
// break two rules: the first in that order is the one said.
const Refused kRefused[] = {
    {{"--user", ""}, "--user needs a name"},
    {{"--step", "week"}, "--step needs --series or --chart"},
    {{"--all-users", "u.csv", "--uid", "1"},
     "--uid has no effect with --all-users: it writes every user"},
    {{"--hard-questions", "h.json", "--user", "suzuki"},
     "--user has no effect with --hard-questions: it writes every user"},
    {{"--all-users", "u.csv", "--crlf"}, "--crlf has no effect with --all-users"},
    {{"--hard-questions", "h.csv", "--sets", "s.csv"},
     "--sets has no effect with --hard-questions"},
    {{"--no-page-sets"}, "--page-sets and --no-page-sets need --page"},
    {{"--page-questions"}, "--page-questions needs --page"},
    {{"--goal", "30"}, "--goal needs --calendar, --page, --today or --all-users"},
    {{"--rest-days", "1", "--series", "s.csv"},
     "--rest-days needs --calendar, --page, --today or --all-users"},
    {{"--today", "--from", "2026-01-01"}, "--from has no effect with --today"},
    {{"--today", "--calendar", "c.csv"}, "--calendar has no effect with --today"},
    {{"--series", "-", "--sets", "-", "--page", "-"},
     "only one output can be standard output (-), not --series, --sets and --page"},
    {{"--list-users", "--list-sets"}, "--list-users and --list-sets cannot be given together"},
    {{"--list-sets", "--uid", "1"}, "--uid has no effect with --list-sets"},
    {{"--list-users", "--verbose"}, "--verbose has no effect with --list-users"},
    {{"--scope", "all", "--sid", "3"}, "--set and --sid need --scope set"},
    {{"--scope", "smart", "--set", "問題集/A"}, "--set and --sid need --scope set"},
    // Two rules broken.
    {{"--today", "--step", "day"}, "--step needs --series or --chart"},
    {{"--all-users", "u.csv", "--step", "day"}, "--step needs --series or --chart"},
    {{"--all-users", "u.csv", "--page-questions"},
     "--page-questions has no effect with --all-users"},
    {{"--list-users", "--goal", "10"}, "--goal needs --calendar, --page, --today or --all-users"},
    {{"--list-users", "--calendar", "-", "--sets", "-"},
     "only one output can be standard output (-), not --calendar and --sets"},
    {{"--list-users", "--list-sets", "--uid", "1"},
     "--list-users and --list-sets cannot be given together"},
};

TEST(CliRules, EachRuleRefusesWithItsLine) {
    for (const Refused& row : kRefused) {
        SCOPED_TRACE(row.message);
        const auto checked = cli::CheckOptionRules(Parse(row.args));
        const RuleBroken* broken = std::get_if<RuleBroken>(&checked);
        ASSERT_NE(broken, nullptr);
        EXPECT_EQ(broken->message, row.message);
        EXPECT_EQ(broken->status, app::kUsage);
    }
}

// The program says the rule's line, alone, with its status; the database is
// named but not there, which no rule looks at.
TEST(CliRules, TheProgramSaysTheSameLine) {
    const std::string missing = testsupport::ScratchPath("no-such-host.db");
    for (const Refused& row : kRefused) {
        SCOPED_TRACE(row.message);
        std::vector<std::string> args = {"--database", missing};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const testsupport::RunResult run = testsupport::RunReportCli(args);
        EXPECT_EQ(run.status, app::kUsage);
        EXPECT_EQ(run.err, std::string("orvtamo-report: ") + row.message + "\n");
        EXPECT_EQ(run.out, "");
    }
}

struct Allowed {
    std::vector<std::string> args;
    RunKind kind;
    ScopeKind scope;
    std::vector<std::string> onStandardOutput;
};

const Allowed kAllowed[] = {
    {{}, RunKind::Report, ScopeKind::AllSets, {}},
    {{"--uid", "1", "--scope", "smart"}, RunKind::Report, ScopeKind::SmartLearningList, {}},
    // --set or --sid alone means --scope set.
    {{"--set", "問題集/A"}, RunKind::Report, ScopeKind::OneSet, {}},
    {{"--sid", "3", "--scope", "set"}, RunKind::Report, ScopeKind::OneSet, {}},
    {{"--scope", "set"}, RunKind::Report, ScopeKind::OneSet, {}},
    {{"--series", "-", "--step", "week", "--chart", "c.svg"},
     RunKind::Report,
     ScopeKind::AllSets,
     {"--series"}},
    {{"--page", "p.html", "--no-page-sets", "--page-questions", "--goal", "30", "--rest-days", "2"},
     RunKind::Report,
     ScopeKind::AllSets,
     {}},
    {{"--calendar", "c.png", "--goal", "0", "--sets", "s.json", "--hours", "-", "--questions",
      "q.csv", "--json=pretty"},
     RunKind::Report,
     ScopeKind::AllSets,
     {"--hours"}},
    {{"--today", "--json", "--user", "suzuki", "--sid", "3", "--goal", "30", "--rest-days", "1",
      "--settings", "o.ini", "--verbose"},
     RunKind::Today,
     ScopeKind::OneSet,
     {}},
    {{"--all-users", "u.csv", "--hard-questions", "-", "--from", "2026-01-01", "--preset",
      "this-week", "--scope", "smart", "--exclude-unlearned", "--goal", "20", "--settings",
      "o.ini"},
     RunKind::EveryUser,
     ScopeKind::SmartLearningList,
     {"--hard-questions"}},
    {{"--hard-questions", "h.csv", "--set", "問題集/A"}, RunKind::EveryUser, ScopeKind::OneSet, {}},
    {{"--list-users"}, RunKind::ListUsers, ScopeKind::None, {}},
    {{"--list-sets", "--database", "x.db"}, RunKind::ListSets, ScopeKind::None, {}},
};

TEST(CliRules, OptionsThatGoTogether) {
    for (const Allowed& row : kAllowed) {
        std::string line;
        for (const std::string& arg : row.args) line += arg + " ";
        SCOPED_TRACE(line);
        const auto result = cli::CheckOptionRules(Parse(row.args));
        const CheckedOptions* checked = std::get_if<CheckedOptions>(&result);
        ASSERT_NE(checked, nullptr) << std::get<RuleBroken>(result).message;
        EXPECT_EQ(checked->kind, row.kind);
        EXPECT_EQ(checked->scope, row.scope);
        EXPECT_EQ(checked->onStandardOutput, row.onStandardOutput);
    }
}

// --scope takes each name of the scopes' table, and only those, as the scope
// the JSON outputs then name the same way.
TEST(CliRules, ScopeNamesAreTheTables) {
    for (const report::ScopeName& scope : report::kScopeNames) {
        SCOPED_TRACE(scope.name);
        const auto result = cli::CheckOptionRules(Parse({"--scope", scope.name}));
        ASSERT_TRUE(std::holds_alternative<CheckedOptions>(result));
        EXPECT_EQ(std::get<CheckedOptions>(result).scope, scope.kind);
        EXPECT_STREQ(report::ScopeNameOf(scope.kind), scope.name);
    }
    EXPECT_THROW(Parse({"--scope", "one"}), CLI::ValidationError);
    EXPECT_EQ(report::FindScope("one"), std::nullopt);
    // No scope takes in all sets, and is named so.
    EXPECT_STREQ(report::ScopeNameOf(ScopeKind::None), "all");
}

}  // namespace
