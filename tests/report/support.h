// Helpers of the report tests: host databases to run on, and a way to run
// orvtamo-report and collect what it writes.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// A SQLite 3 database at `path` (replaced if present) made by running `sql`.
// Fails the test (via an exception) when the script does not run.
void BuildDatabase(const std::string& path, const std::string& sql);

// The text of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// The path of the named golden host database (SQLite 2) of tests/data (e.g. "basic").
std::string GoldenDatabase(const std::string& name);

// A path in the test process's own temporary folder (removed at exit).
std::string ScratchPath(const std::string& name);

// The host tables without rows, as the host program creates them.
std::string HostSchemaSql();

struct RunResult {
    int status = -1;  // exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs orvtamo-report with `args` in the process's environment (TZ
// included), with WINEPREFIX set to `winePrefix`: by default a folder that
// does not exist, so that no host registry supplies defaults.
RunResult RunReportCli(const std::vector<std::string>& args, const std::string& winePrefix = "");
// The same for any program: `argv` starts with the program's path.
RunResult RunProgram(std::vector<std::string> argv, const std::string& winePrefix = "");

}  // namespace testing_support
