#pragma once
// How a run of the command-line programs ends (orvtamo-report, orvtamo-sql,
// orvtamo-remind): the status main returns, one set of values for the three,
// which their --help, the README and the manual page state and scripts test.
//
//   0 the work is done
//   1 a failure: the database, a statement, an output, a program run, ...;
//     said in one line on standard error
//   2 a usage error: the command line was not understood; one line (and, for
//     orvtamo-sql, its usage) on standard error
//   3 orvtamo-report --today only: the daily goal is not met yet (orvtamo-remind
//     reads it so)
//
// A plain enum over int, so that main may return it as it is.

namespace cli {

enum ExitStatus : int { kOk = 0, kFailure = 1, kUsage = 2, kGoalNotMet = 3 };

}  // namespace cli
