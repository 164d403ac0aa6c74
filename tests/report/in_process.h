// A fixture request analysed inside the test process, through the library
// the programs use, for the requests orvtamo-report refuses: a user id the
// database does not list (as in a database without users) is a usage error
// on the command line, as the window cannot choose it either, but the
// golden reports still pin what the analysis makes of it.
#pragma once

#include "support.h"

namespace testing_support {

// Whether orvtamo-report --list-users lists the request's user.
bool ListsUser(const FixtureRequest& request);

// The report (CR LF lines) as `out` and the diagnostic lines as `err`, as
// orvtamo-report --crlf --verbose would write them for a listed user.
RunResult AnalyseInProcess(const FixtureRequest& request);

}  // namespace testing_support
