// Helpers that run the library the programs use inside the test process: a
// small scratch database opened with a request prepared on it, and a fixture
// request analysed, for the requests orvtamo-report refuses with a usage
// error: a user id the database does not list (as in a database without
// users; the window cannot choose it either) and a period that ends before
// it starts.  The golden reports still pin what the analysis makes of them.
#pragma once

#include <cstdint>
#include <string>

#include "db/sqliteplus.h"
#include "report/report.h"
#include "support.h"

namespace testsupport {

// The scratch host database `name` (ScratchPath) opened on `connection`,
// built from `sql` by the first test that asks for it; its statement.
sqliteplus::StatementPtr OpenScratchDatabase(sqliteplus::SqliteConnection& connection,
                                             const std::string& name, const std::string& sql);

// A request of user `uid` from `start` to `end`, prepared as the report
// prepares it (report::PrepareRequest, no mode chosen).
report::AnalysisRequest PreparedRequest(const sqliteplus::StatementPtr& db, int64_t start,
                                        int64_t end, int32_t uid = 1);

// The golden database of `fixture` opened on `connection`: its statement and
// the fixture's request prepared on it as the report prepares it.
struct PreparedFixture {
    sqliteplus::StatementPtr db;
    report::AnalysisRequest request;
};
PreparedFixture OpenPreparedFixture(sqliteplus::SqliteConnection& connection,
                                    const FixtureRequest& fixture);

// Whether orvtamo-report refuses the request: its user is not among those
// --list-users lists, or its period is reversed.
bool RefusedOnTheCommandLine(const FixtureRequest& request);

// The report (CR LF lines) as `out` and the diagnostic lines as `err`, as
// orvtamo-report --crlf --verbose would write them, of the request's golden
// database or of `database`, its figures taken by `path`.
RunResult AnalyseInProcess(const FixtureRequest& request, const std::string& database = "",
                           report::FigurePath path = report::FigurePath::Sweep);

}  // namespace testsupport
