// The rules between orvtamo-report's options: which options go together,
// which need another, which one run they ask for.  One pure function of the
// parsed options (no database, settings file or clock), checked in this
// order, the first rule broken giving the run's one line and its status:
//
//   --user ""                          "--user needs a name"
//   --step without --series or --chart "--step needs --series or --chart"
//   --all-users / --hard-questions     with --user or --uid: "... it writes every user";
//                                      with any option but the period, the scope,
//                                      the 未学習 flag, the calendar's rules,
//                                      --database, --settings, --verbose: "... has no effect"
//   --page-sets / --no-page-sets,      without --page
//   --page-questions
//   --goal, --rest-days                without --calendar, --page, --today or --all-users
//   --today                            with any option but --json, the database,
//                                      the user, the scope, the calendar's rules,
//                                      --settings, --verbose
//   two outputs naming "-"             files/replace_file.h's conflict line
//   --list-users with --list-sets
//   --list-users / --list-sets         with any option but --database
//   --set or --sid                     with a --scope other than set
//
// The option pairs that exclude each other outright (--user and --uid, --set
// and --sid, --include- and --exclude-unlearned, --json and --html) and the
// values of one option are the parser's (report_options.h).  What no rule
// here can see (a database the registry does not name, a period the clock
// or the settings file gives, a user or set the database lacks) is checked
// where it is known.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "app/exit_status.h"
#include "cli/report_options.h"
#include "report/report.h"

namespace cli {

// The one run the options ask for.
enum class RunKind { ListUsers, ListSets, Report, Today, EveryUser };

// What options that keep every rule ask for.
struct CheckedOptions {
    RunKind kind = RunKind::Report;
    // The scope of the analysis (--set or --sid alone means --scope set);
    // nothing for a list.
    report::ScopeKind scope = report::ScopeKind::None;
    // The output, if any, that goes to standard output instead of the report
    // (one at most).
    std::vector<std::string> onStandardOutput;
};

// The first rule the options break: its line (without the program's name)
// and the run's exit status.
struct RuleBroken {
    std::string message;
    app::ExitStatus status = app::kUsage;
};

std::variant<CheckedOptions, RuleBroken> CheckOptionRules(const ReportOptions& o);

}  // namespace cli
