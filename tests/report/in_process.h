// A fixture request analysed inside the test process, through the library
// the programs use, for the requests orvtamo-report refuses with a usage
// error: a user id the database does not list (as in a database without
// users; the window cannot choose it either) and a period that ends before
// it starts.  The golden reports still pin what the analysis makes of them.
#pragma once

#include "support.h"

namespace testsupport {

// Whether orvtamo-report refuses the request: its user is not among those
// --list-users lists, or its period is reversed.
bool RefusedOnTheCommandLine(const FixtureRequest& request);

// The report (CR LF lines) as `out` and the diagnostic lines as `err`, as
// orvtamo-report --crlf --verbose would write them, of the request's golden
// database or of `database`.
RunResult AnalyseInProcess(const FixtureRequest& request, const std::string& database = "");

}  // namespace testsupport
