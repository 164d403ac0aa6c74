// Helpers of the report tests: host databases to run on, and a way to run
// orvtamo-report and collect what it writes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/report.h"
#include "support/fixtures.h"

namespace testsupport {

// The path of the named golden host database (SQLite 2) of tests/data (e.g. "basic").
std::string GoldenDatabase(const std::string& name);

// A path in the test process's own temporary folder (removed at exit).
std::string ScratchPath(const std::string& name);

// The host tables without rows, as the host program creates them.
std::string HostSchemaSql();

// One analysis request of tests/data/reports (NAME.json).
struct FixtureRequest {
    std::string name;      // e.g. "basic-03"
    std::string database;  // the golden database's name, e.g. "basic"
    int uid = 0;
    int64_t start = 0;
    int64_t end = 0;
    std::string scope;  // "all", "smart" or "one"
    int sid = 0;
    bool includeUnlearned = true;
    std::string tz;
};

// The names of every request of tests/data/reports, sorted.
std::vector<std::string> FixtureRequestNames();
FixtureRequest LoadFixtureRequest(const std::string& name);
// The request's period, user, scope and 未学習 flag as an analysis request,
// not yet prepared (report::PrepareRequest with fixture.sid does that).
report::AnalysisRequest AnalysisRequestOf(const FixtureRequest& fixture);
// The names of the requests whose period has a length (end > start).
std::vector<std::string> FixtureRequestNamesWithLength();
// The orvtamo-report arguments for the request (database, user, period,
// scope, never-studied flag; no output options).
std::vector<std::string> CliArguments(const FixtureRequest& request);

// The name generator of tests over the requests: "basic-03" -> "basic_03".
struct FixtureTestName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        std::string name = info.param;
        for (char& c : name)
            if (c == '-') c = '_';
        return name;
    }
};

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

// --- Reading what the report and the CSV files say ---------------------------

// The lines of `text`, without their LF or CR LF ends.
std::vector<std::string> Lines(const std::string& text);
// The comma-separated cells of one CSV line.
std::vector<std::string> SplitCsv(const std::string& line);
// "1時間02分03秒", "45分10秒", " 5秒" as seconds.
int64_t ParseDuration(const std::string& text);
// The report's reading of a floating-point sum: its "%.15g" text, cut at
// the first character that is not a digit.
int64_t AsReportReadsIt(double sum);

// The report's 学習時間 section: the total, and one figure per mode line.
struct ReportStudyTime {
    int64_t total = 0;
    std::vector<int64_t> perMode;
};
ReportStudyTime StudyTimeOfReport(const std::string& text, std::size_t modes);

// What a report says, read from its diagnostic lines (and its text for the
// study time): the mode list, per mode the low-rate counts at the start and
// the end (n-lowrate + n-not) and their never-studied part (n-not), the
// questions per grade S..F at both moments, and per mode the study seconds
// of the 学習時間 section.  Throws when the low-rate lines are missing.
struct GoldenFigures {
    using Grades = std::array<int64_t, 7>;
    std::vector<int32_t> modes;
    std::vector<int64_t> lowAtStart, lowAtEnd;                    // per mode
    std::vector<int64_t> neverStudiedAtStart, neverStudiedAtEnd;  // per mode
    Grades gradesAtStart{}, gradesAtEnd{};
    std::vector<int64_t> seconds;  // per mode, from the report text
};
GoldenFigures ParseGoldenFigures(const std::string& diagnostics, const std::string& text);

// TZ set to `tz` for the object's lifetime (and tzset called).
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* tz);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  private:
    std::optional<std::string> old_;
};

}  // namespace testsupport
