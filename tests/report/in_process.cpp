// See in_process.h.
#include "in_process.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "db/sqliteplus.h"
#include "model/schema.h"
#include "report/report.h"
#include "support/host_file.h"

namespace testsupport {

// A reversed period is answered at once, without starting the program. Otherwise the answer is
// read from the program's own listing for the request's golden database, so it follows the data in
// that file.
bool RefusedOnTheCommandLine(const FixtureRequest& request) {
    if (request.end < request.start) return true;
    const RunResult run =
        RunReportCli({"--database", GoldenDatabase(request.database), "--list-users"});
    // The line break put before the output and the tab after the number make the id match a whole
    // first column: uid 1 finds "\n1\t" but not the line of user 11 or 21. An empty listing leaves
    // just "\n", so any uid then counts as refused.
    return ("\n" + run.out).find("\n" + std::to_string(request.uid) + "\t") == std::string::npos;
}

RunResult AnalyseInProcess(const FixtureRequest& fixture, const std::string& database,
                           report::FigurePath path) {
    sqliteplus::SqliteConnection connection(schema::importPlan());
    connection.open(database.empty() ? GoldenDatabase(fixture.database) : database);
    sqliteplus::StatementPtr db = connection.createStatement();
    report::AnalysisRequest request = AnalysisRequestOf(fixture);

    // PrepareRequest and the generator both take a C stream, so their lines are gathered in one
    // temporary file, in the order written; the deleter closes it also when a call throws.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> diagnostics(std::tmpfile(), &std::fclose);
    RunResult result;
    report::PrepareRequest(request, db, fixture.sid, diagnostics.get());
    report::ReportGenerator generator;
    generator.diagnostics = diagnostics.get();
    generator.figurePath = path;
    generator.Generate(request, db, result.out);
    // The stream stands at its end after the writing, and C asks for a repositioning between
    // writing and reading the same stream; without it the loop below would not find the lines.
    std::rewind(diagnostics.get());
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, diagnostics.get())) > 0;)
        result.err.append(buf, n);
    result.status = 0;
    return result;
}

sqliteplus::StatementPtr OpenScratchDatabase(sqliteplus::SqliteConnection& connection,
                                             const std::string& name, const std::string& sql) {
    const std::string path = ScratchPath(name);
    // An existing file is reused without looking at `sql`, so two tests that pass the same name
    // with different SQL would share what the first one built.
    if (!std::filesystem::exists(path)) testsupport::buildHostFile(sql, path);
    connection.open(path);
    return connection.createStatement();
}

PreparedFixture OpenPreparedFixture(sqliteplus::SqliteConnection& connection,
                                    const FixtureRequest& fixture) {
    connection.open(GoldenDatabase(fixture.database));
    PreparedFixture prepared{connection.createStatement(), AnalysisRequestOf(fixture)};
    // The request is prepared in place, inside the struct that is returned, with the statement it
    // is returned with.
    report::PrepareRequest(prepared.request, prepared.db, fixture.sid, nullptr);
    return prepared;
}

report::AnalysisRequest PreparedRequest(const sqliteplus::StatementPtr& db, int64_t start,
                                        int64_t end, int32_t uid) {
    report::AnalysisRequest request;
    request.start = start;
    request.end = end;
    request.uid = uid;
    report::PrepareRequest(request, db, 0, nullptr);
    return request;
}

}  // namespace testsupport
