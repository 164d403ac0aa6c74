#pragma once
// How a run of each of the four programs ends (the window orvtamo,
// orvtamo-report, orvtamo-sql, orvtamo-remind): the status main returns, one
// set of values for all of them, which their --help, the README and the manual
// pages state and scripts test.
//
//   0 the work is done (for the window: it was closed)
//   1 a failure: the database, a statement, an output, a program run, ...;
//     said in one line on standard error (the window: in a box when the
//     database cannot be opened)
//   2 a usage error: the command line was not understood; one line (and, for
//     orvtamo-sql, its usage) on standard error
//   3 orvtamo-report --today only: the daily goal is not met yet (orvtamo-remind
//     reads it so)
//
// A plain enum over int, so that main may return it as it is.  Here, below
// both front ends, so that the window and the command-line programs share it.

namespace app {

enum ExitStatus : int { kOk = 0, kFailure = 1, kUsage = 2, kGoalNotMet = 3 };

}  // namespace app
