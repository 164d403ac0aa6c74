// The analysis request of orvtamo-report's options, as far as the options
// alone give it: the period (the preset at the present moment, then --from
// and --to, or --from last-copy's entry of the copy-time history), the scope
// and the 未学習 flag.  The user and the set need the database and are
// chosen later (report_main.cpp).
#pragma once

#include <string>

#include "app/startup.h"
#include "cli/report_options.h"
#include "report/period.h"
#include "report/report.h"

namespace cli {

// The end of a usage error about a moment the host's times cannot hold.
extern const std::string kMomentRange;

// The period and never-studied flag of the options, with the scope their
// rules gave (report_rules.h); a UsageError names the option and what is
// wrong with it, a Failure the settings file that cannot be read.
report::AnalysisRequest RequestOfOptions(const ReportOptions& o, report::ScopeKind scope,
                                         app::AppContext& host);

}  // namespace cli
