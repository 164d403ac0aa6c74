// The rules between orvtamo-report's options (report_rules.h), each a
// function giving the line of its breach or nothing, run in the order the
// header lists them.
#include "cli/report_rules.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "files/replace_file.h"

namespace cli {

namespace {

using Breach = std::optional<std::string>;

bool Among(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The first option given that is not among `allowed`.
const std::string* FirstOutside(const ReportOptions& o,
                                std::initializer_list<std::string_view> allowed) {
    // `given` is in the order of --help, so the option named is the first in that order, not the
    // first typed. The pointer is into `o` and lives no longer than it.
    for (const std::string& name : o.given)
        if (!Among(name, allowed)) return &name;
    return nullptr;
}

// Every name begins with the empty text, so the search by beginning would otherwise settle on some
// user nobody named.
Breach EmptyUserName(const ReportOptions& o) {
    if (o.userName && o.userName->empty()) return "--user needs a name";
    return std::nullopt;
}

Breach StepWithoutHistory(const ReportOptions& o) {
    // Asks whether the option was given, because `step` holds "auto" even when it was not.
    if (o.has("--step") && !o.seriesPath && !o.chartPath) return "--step needs --series or --chart";
    return std::nullopt;
}

// The options a run for every user takes beside --all-users or
// --hard-questions: the period, the scope, the 未学習 flag and the
// calendar's rules of the streaks.
Breach EveryUserOptions(const ReportOptions& o) {
    if (!o.allUsersPath && !o.hardQuestionsPath) return std::nullopt;
    // With both outputs given, the messages name --all-users.
    const std::string mode = o.allUsersPath ? "--all-users" : "--hard-questions";
    for (const std::string& name : o.given) {
        // Tested before the list below, which lacks these two as well, so that they get the line
        // that says why.
        if (name == "--user" || name == "--uid")
            return name + " has no effect with " + mode + ": it writes every user";
        // --goal and --rest-days pass here even with --hard-questions alone;
        // CalendarRulesWithoutCalendar then refuses them, since that output has no streaks.
        if (!Among(name,
                   {"--all-users", "--hard-questions", "--database", "--from", "--to", "--preset",
                    "--scope", "--set", "--sid", "--include-unlearned", "--exclude-unlearned",
                    "--goal", "--rest-days", "--settings", "--verbose"}))
            return name + " has no effect with " + mode;
    }
    return std::nullopt;
}

Breach PageOptionsWithoutPage(const ReportOptions& o) {
    if (o.pagePath) return std::nullopt;
    // pageSets is true by default and cannot show that an option was typed, so the names given are
    // asked. pageQuestions starts false, and its value is enough.
    if (o.has("--page-sets") || o.has("--no-page-sets"))
        return "--page-sets and --no-page-sets need --page";
    if (o.pageQuestions) return "--page-questions needs --page";
    return std::nullopt;
}

Breach CalendarRulesWithoutCalendar(const ReportOptions& o) {
    if (o.calendarPath || o.pagePath || o.today || o.allUsersPath) return std::nullopt;
    if (o.goalMinutes) return "--goal needs --calendar, --page, --today or --all-users";
    if (o.restDays) return "--rest-days needs --calendar, --page, --today or --all-users";
    return std::nullopt;
}

Breach TodayOptions(const ReportOptions& o) {
    if (!o.today) return std::nullopt;
    // The period options are not in the list because WriteToday puts today in place of any period.
    if (const std::string* name =
            FirstOutside(o, {"--today", "--json", "--database", "--user", "--uid", "--scope",
                             "--set", "--sid", "--goal", "--rest-days", "--settings", "--verbose"}))
        return *name + " has no effect with --today";
    return std::nullopt;
}

// Gives the names of the outputs whose path is "-". An output option left out of this list could
// share standard output with another unnoticed.
std::vector<std::string> StandardOutputOptions(const ReportOptions& o) {
    return files::standardOutputOptions({{"--series", o.seriesPath},
                                         {"--chart", o.chartPath},
                                         {"--calendar", o.calendarPath},
                                         {"--sets", o.setsPath},
                                         {"--hours", o.hoursPath},
                                         {"--page", o.pagePath},
                                         {"--all-users", o.allUsersPath},
                                         {"--questions", o.questionsPath},
                                         {"--hard-questions", o.hardQuestionsPath}});
}

Breach ListOptions(const ReportOptions& o) {
    if (!o.listUsers && !o.listSets) return std::nullopt;
    // Comes before the next test, which allows both names and so would let the pair through.
    if (o.listUsers && o.listSets) return "--list-users and --list-sets cannot be given together";
    if (const std::string* name = FirstOutside(o, {"--database", "--list-users", "--list-sets"}))
        return *name + " has no effect with " + (o.listUsers ? "--list-users" : "--list-sets");
    return std::nullopt;
}

// The scope of --scope (the parser took only a scope's name); --set or --sid
// without --scope means --scope set.
report::ScopeKind ScopeOf(const ReportOptions& o) {
    // scopeName has a default, so only `given` tells a typed --scope from none. --sid 12 alone
    // gives OneSet; with a typed --scope of another kind that scope stands, and SetWithoutSetScope
    // refuses the pair.
    if (!o.has("--scope") && (o.setPath || o.sid)) return report::ScopeKind::OneSet;
    return report::FindScope(o.scopeName).value_or(report::ScopeKind::AllSets);
}

Breach SetWithoutSetScope(const ReportOptions& o) {
    if ((o.setPath || o.sid) && ScopeOf(o) != report::ScopeKind::OneSet)
        return "--set and --sid need --scope set";
    return std::nullopt;
}

// Relies on the rules having passed: they refuse mixed modes, so the order of these tests decides
// nothing for options that reach it.
RunKind KindOf(const ReportOptions& o) {
    if (o.listUsers) return RunKind::ListUsers;
    if (o.listSets) return RunKind::ListSets;
    if (o.allUsersPath || o.hardQuestionsPath) return RunKind::EveryUser;
    return o.today ? RunKind::Today : RunKind::Report;
}

}  // namespace

std::variant<CheckedOptions, RuleBroken> CheckOptionRules(const ReportOptions& o) {
    // The order decides which line the user sees when several rules are broken, since the first
    // breach ends the check.
    for (Breach (*rule)(const ReportOptions&) :
         {EmptyUserName, StepWithoutHistory, EveryUserOptions, PageOptionsWithoutPage,
          CalendarRulesWithoutCalendar, TodayOptions})
        if (Breach breach = rule(o)) return RuleBroken{*breach};
    CheckedOptions checked;
    checked.onStandardOutput = StandardOutputOptions(o);
    // Stands between the two groups of rules to keep the documented order: --list-users with both
    // --series - and --chart - gets the conflict line, not the one about --list-users.
    if (checked.onStandardOutput.size() > 1)
        return RuleBroken{files::standardOutputConflict(checked.onStandardOutput)};
    for (Breach (*rule)(const ReportOptions&) : {ListOptions, SetWithoutSetScope})
        if (Breach breach = rule(o)) return RuleBroken{*breach};
    checked.kind = KindOf(o);
    // A list run keeps the default scope, None.
    if (checked.kind != RunKind::ListUsers && checked.kind != RunKind::ListSets)
        checked.scope = ScopeOf(o);
    return checked;
}

}  // namespace cli
