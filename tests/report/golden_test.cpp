// Every analysis request of tests/data/reports gives, through orvtamo-report,
// the report its .txt holds byte for byte (CR LF line ends) and the
// diagnostic lines its .diag holds, in order.  A .diag line ending in "*"
// accepts any number there (the count of studied rows differs between
// database engines).  The same golden file written again by our SQLite 2
// writer gives the same report.  The lines orvtamo-report writes in its own
// name (the chosen user and set) are not the analysis's and are left out.
// A request the command line refuses (exit 2: a user the database does not
// list, a reversed period) is analysed in the test process instead.
//
// Each request runs twice: with the figures from their sweeps, as
// orvtamo-report takes them, and with every figure that has a statement
// from its statement (report::FigurePath::Statements, in the test process),
// so that both forms of each figure (report/figures.h) owe the golden texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <tuple>

#include "in_process.h"
#include "support.h"
#include "support/host_file.h"

namespace {

using namespace testsupport;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("orvtamo-report: ", 0) != 0) lines.push_back(line);
    return lines;
}

bool DiagLineMatches(const std::string& expected, const std::string& got) {
    if (!expected.empty() && expected.back() == '*') {
        std::string head = expected.substr(0, expected.size() - 1);
        if (got.compare(0, head.size(), head) != 0) return false;
        std::string rest = got.substr(head.size());
        return !rest.empty() && rest.find_first_not_of("-0123456789") == std::string::npos;
    }
    return expected == got;
}

using report::FigurePath;

class GoldenReport : public ::testing::TestWithParam<std::tuple<std::string, FigurePath>> {
  protected:
    const std::string& Name() const { return std::get<0>(GetParam()); }
    FigurePath Path() const { return std::get<1>(GetParam()); }
};

TEST_P(GoldenReport, MatchesTextAndDiagnostics) {
    std::string base = std::string(ORV_TEST_DATA) + "/reports/" + Name();
    FixtureRequest request = LoadFixtureRequest(Name());
    ASSERT_EQ(request.tz, "Asia/Tokyo");

    RunResult run;
    if (Path() == FigurePath::Statements) {
        run = AnalyseInProcess(request, "", FigurePath::Statements);
    } else {
        std::vector<std::string> args = CliArguments(request);
        args.insert(args.end(), {"--crlf", "--verbose"});
        run = RunReportCli(args);
    }
    if (Path() == FigurePath::Sweep && RefusedOnTheCommandLine(request)) {
        // orvtamo-report refuses it (in_process.h); the analysis itself
        // still owes the golden report.
        EXPECT_EQ(run.status, 2) << run.err;
        run = AnalyseInProcess(request);
    }
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, readFile(base + ".txt"));

    auto expected = Lines(readFile(base + ".diag"));
    auto got = Lines(run.err);
    ASSERT_EQ(got.size(), expected.size()) << run.err;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(DiagLineMatches(expected[i], got[i]))
            << "line " << i + 1 << ": expected \"" << expected[i] << "\", got \"" << got[i] << "\"";
}

// The golden file read and written again by our SQLite 2 writer gives the
// same report.
TEST_P(GoldenReport, SameFromTheFileWrittenAgain) {
    FixtureRequest request = LoadFixtureRequest(Name());
    const std::string rewritten = testsupport::rewrittenGolden(request.database).string();
    RunResult run;
    if (Path() == FigurePath::Statements) {
        run = AnalyseInProcess(request, rewritten, FigurePath::Statements);
    } else {
        std::vector<std::string> args = CliArguments(request);
        auto database = std::find(args.begin(), args.end(), "--database");
        ASSERT_NE(database, args.end());
        database[1] = rewritten;
        args.push_back("--crlf");
        run = RunReportCli(args);
        if (RefusedOnTheCommandLine(request)) {
            EXPECT_EQ(run.status, 2) << run.err;
            run = AnalyseInProcess(request, rewritten);
        }
    }
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, readFile(std::string(ORV_TEST_DATA) + "/reports/" + Name() + ".txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, GoldenReport,
    ::testing::Combine(::testing::ValuesIn(FixtureRequestNames()),
                       ::testing::Values(FigurePath::Sweep, FigurePath::Statements)),
    [](const auto& info) {
        std::string name = FixtureTestName()(
            ::testing::TestParamInfo<std::string>(std::get<0>(info.param), info.index));
        return name + (std::get<1>(info.param) == FigurePath::Sweep ? "_sweep" : "_statements");
    });

}  // namespace
