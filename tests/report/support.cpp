// Test helpers: host files built with SQL (through the shared test support),
// scratch files in one temporary folder per test process, and the
// command-line program run as a child process with its standard output and
// error captured in files.
#include "support.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "support/fixtures.h"

// Turns a stored request into a command line, runs the program on it, and reads figures back out
// of report text. LoadFixtureRequest fills a FixtureRequest, which CliArguments makes into program
// arguments and AnalysisRequestOf into a library request. RunReportCli passes arguments to
// RunProgram, which waits for the child and returns its output. ParseGoldenFigures combines
// diagnostic lines with the study times that StudyTimeOfReport finds through Lines and
// ParseDuration. Calls share the scratch folder, the run counter and the process environment,
// where ScopedTimeZone changes TZ and from which the child's environment is copied.
extern char** environ;

namespace testsupport {

std::string GoldenDatabase(const std::string& name) {
    return testsupport::dataPath(name + ".db").string();
}

std::string ScratchPath(const std::string& name) {
    // Created on the first call and shared by later ones, so the same name gives the same path
    // again: callers that must not overwrite each other need different names.
    static testsupport::TempDir scratch;
    return (scratch / name).string();
}

std::string HostSchemaSql() { return testsupport::readFile(testsupport::dataPath("empty.sql")); }

std::vector<std::string> FixtureRequestNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::dataPath("reports")))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    // Directory iteration has no defined order; sorting keeps the list the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

FixtureRequest LoadFixtureRequest(const std::string& name) {
    auto json = nlohmann::json::parse(readFile(testsupport::dataPath("reports/" + name + ".json")));
    FixtureRequest r;
    r.name = name;
    r.database = json.at("database").get<std::string>();
    // GoldenDatabase adds ".db" itself, so "basic.db" is cut to "basic". A name without a dot
    // stays whole, because rfind then gives npos.
    r.database = r.database.substr(0, r.database.rfind('.'));
    r.uid = json.at("uid").get<int>();
    r.start = json.at("start").get<int64_t>();
    r.end = json.at("end").get<int64_t>();
    r.scope = json.at("scope").get<std::string>();
    // Only sid and tz may be absent from the file; at() throws for the other keys.
    r.sid = json.value("sid", 0);
    r.includeUnlearned = json.at("include_unlearned").get<bool>();
    r.tz = json.value("tz", "Asia/Tokyo");
    return r;
}

report::AnalysisRequest AnalysisRequestOf(const FixtureRequest& fixture) {
    report::AnalysisRequest request;
    request.uid = fixture.uid;
    request.start = fixture.start;
    request.end = fixture.end;
    request.scope = fixture.scope == "one"     ? report::ScopeKind::OneSet
                    : fixture.scope == "smart" ? report::ScopeKind::SmartLearningList
                                               : report::ScopeKind::AllSets;
    request.includeUnlearned = fixture.includeUnlearned;
    return request;
}

std::vector<std::string> CliArguments(const FixtureRequest& request) {
    std::vector<std::string> args = {
        "--database",
        GoldenDatabase(request.database),
        "--uid",
        std::to_string(request.uid),
        "--from",
        "@" + std::to_string(request.start),
        "--to",
        "@" + std::to_string(request.end),
        request.includeUnlearned ? "--include-unlearned" : "--exclude-unlearned"};
    // The request files say "one" where the command line says "set", and only this scope passes a
    // sid. Other scope names go through unchanged.
    if (request.scope == "one") {
        args.insert(args.end(), {"--scope", "set", "--sid", std::to_string(request.sid)});
    } else {
        args.insert(args.end(), {"--scope", request.scope});
    }
    return args;
}

RunResult RunReportCli(const std::vector<std::string>& args, const std::string& winePrefix) {
    std::vector<std::string> all{ORV_REPORT_CLI};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(std::move(all), winePrefix);
}

RunResult RunProgram(std::vector<std::string> all, const std::string& winePrefix) {
    static int serial = 0;
    std::string base = ScratchPath("run-" + std::to_string(serial++));
    std::string outPath = base + ".out", errPath = base + ".err";

    std::vector<char*> argv;
    // These pointers refer to the strings in `all`, which must stay unchanged until the spawn.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("WINEPREFIX=", 0) != 0) env.emplace_back(*e);
    env.push_back("WINEPREFIX=" +
                  (winePrefix.empty() ? ScratchPath("no-wine-prefix") : winePrefix));
    std::vector<char*> envp;
    // Pointers are taken only once env is complete, since a later push_back could move the
    // strings.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Files need no reader while the child runs, so the parent can simply wait; a full pipe would
    // block the child and the wait with it.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] must be a usable path. It returns the error
    // number instead of setting errno.
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot run " + all[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return result;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final line end adds no empty last line: "a\r\nb\r\n" gives "a" and "b". Empty text gives
    // no lines.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> SplitCsv(const std::string& line) {
    std::vector<std::string> cells;
    std::istringstream in(line);
    // Quotes have no special meaning, and nothing is added after a final comma: "a,,b" gives three
    // cells, "a,b," two.
    for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
    return cells;
}

std::vector<std::string> FixtureRequestNamesWithLength() {
    std::vector<std::string> names;
    for (const auto& name : FixtureRequestNames()) {
        FixtureRequest r = LoadFixtureRequest(name);
        if (r.end > r.start) names.push_back(name);
    }
    return names;
}

int64_t ParseDuration(const std::string& text) {
    // Hours and minutes are optional, seconds are required. The match is tied only to the start,
    // so text may follow the duration.
    static const std::regex form(R"(^\s*(?:(\d+)時間)?(?:(\d+)分)?\s*(\d+)秒)");
    std::smatch m;
    if (!std::regex_search(text, m, form)) throw std::runtime_error("not a duration: " + text);
    // A part that is absent counts as 0: "45分10秒" gives 0 + 45 * 60 + 10 = 2710.
    auto part = [&](int i) { return m[i].matched ? std::stoll(m[i].str()) : 0; };
    return part(1) * 3600 + part(2) * 60 + part(3);
}

int64_t AsReportReadsIt(double sum) {
    char text[64];
    // Fifteen digits absorb binary rounding error before the cut: (0.1 + 0.7) * 10 is slightly
    // below 8, prints as "8" and gives 8, where cutting the sum directly would give 7.
    std::snprintf(text, sizeof text, "%.15g", sum);
    return std::llround(std::trunc(std::stod(text)));
}

ReportStudyTime StudyTimeOfReport(const std::string& text, std::size_t modes) {
    static const std::string heading = "学習時間 : ";
    auto lines = Lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(heading, 0) != 0) continue;
        ReportStudyTime time;
        time.total = ParseDuration(lines[i].substr(heading.size()));
        // The mode lines must follow the heading line directly, one each; at() throws if the text
        // ends too soon.
        for (std::size_t m = 0; m < modes; ++m)
            time.perMode.push_back(ParseDuration(lines.at(i + 1 + m)));
        return time;
    }
    throw std::runtime_error("the report has no study time");
}

ScopedTimeZone::ScopedTimeZone(const char* tz) {
    // Copied into a string because setenv may invalidate the pointer from getenv. An unset TZ
    // leaves old_ empty, so the destructor unsets it again.
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    // localtime_r need not look at TZ itself, so tzset makes the change take effect.
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (old_)
        setenv("TZ", old_->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

namespace {

// The grades S..F from the per-level counts 0..9.
GoldenFigures::Grades GradesOf(const std::array<int64_t, 10>& levels) {
    return {levels[8] + levels[9],
            levels[5] + levels[6] + levels[7],
            levels[4],
            levels[3],
            levels[2],
            levels[1],
            levels[0]};
}

}  // namespace

GoldenFigures ParseGoldenFigures(const std::string& diagnostics, const std::string& text) {
    GoldenFigures f;
    std::vector<int64_t> counts, never;  // per mode: start, end
    std::array<int64_t, 10> levelsStart{}, levelsEnd{};
    std::optional<int64_t> lowRate;
    for (const std::string& line : Lines(diagnostics)) {
        int a = 0, b = 0, c = 0;
        if (line.rfind("mode list : ", 0) == 0) {
            std::istringstream in(line.substr(12));
            for (int mid; in >> mid;) f.modes.push_back(mid);
        } else if (std::sscanf(line.c_str(), " n-lowrate : %d", &a) == 1) {
            // Held for the n-not line that follows: 12 here and then 3 there add 15 to counts and
            // 3 to never.
            lowRate = a;
        } else if (std::sscanf(line.c_str(), " n-not     : %d", &a) == 1) {
            counts.push_back(*lowRate + a);
            never.push_back(a);
        } else if (std::sscanf(line.c_str(), " Level %d : %d -> %d", &a, &b, &c) == 3) {
            // Levels that are not listed stay 0, and at() throws for one outside 0..9.
            levelsStart.at(static_cast<std::size_t>(a)) = b;
            levelsEnd.at(static_cast<std::size_t>(a)) = c;
        }
    }
    // Each mode needs two entries, so 3 modes need 6.
    if (counts.size() != 2 * f.modes.size()) throw std::runtime_error("low-rate lines missing");
    for (std::size_t m = 0; m < f.modes.size(); ++m) {
        // Start and end alternate, mode by mode: the second mode (m = 1) takes entries 2 and 3.
        f.lowAtStart.push_back(counts[2 * m]);
        f.lowAtEnd.push_back(counts[2 * m + 1]);
        f.neverStudiedAtStart.push_back(never[2 * m]);
        f.neverStudiedAtEnd.push_back(never[2 * m + 1]);
    }
    f.gradesAtStart = GradesOf(levelsStart);
    f.gradesAtEnd = GradesOf(levelsEnd);
    f.seconds = StudyTimeOfReport(text, f.modes.size()).perMode;
    return f;
}

}  // namespace testsupport
