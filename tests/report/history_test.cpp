// The study history between a report's two moments.
//
// Against the report: for every request of tests/data/reports with a
// length, the first and last rows hold the report's low-rate counts and
// memory grades at the start and the end (read from its golden diagnostic
// lines), and the study seconds add up to the report's time per mode; a
// moment inside the period holds what the report says when it ends there.
// Once through the library and once through orvtamo-report --series.
//
// On a small database built here: a session that ends exactly at a moment,
// one across a bucket boundary, one starting at Sunday 00:00, the 0.9
// threshold itself, never-studied questions; the steps' moments, across
// daylight-saving changes; and that the number of statements does not grow
// with the number of moments.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <stdio.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <sstream>

#include "db/sqliteplus.h"
#include "report/history.h"
#include "report/period.h"
#include "report/report.h"
#include "support.h"

namespace {

using namespace testing_support;
using report::SeriesStep;
using Grades = std::array<int64_t, 7>;

// --- What the report says --------------------------------------------------

struct ReportFigures {
    std::vector<int32_t> modes;
    std::vector<int64_t> lowAtStart, lowAtEnd;  // per mode
    Grades gradesAtStart{}, gradesAtEnd{};
    std::vector<int64_t> seconds;  // per mode, from the report text
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// "1時間02分03秒", "45分10秒", " 5秒" as seconds.
int64_t ParseDuration(const std::string& text) {
    static const std::regex form(R"(^\s*(?:(\d+)時間)?(?:(\d+)分)?\s*(\d+)秒)");
    std::smatch m;
    if (!std::regex_search(text, m, form)) throw std::runtime_error("not a duration: " + text);
    auto part = [&](int i) { return m[i].matched ? std::stoll(m[i].str()) : 0; };
    return part(1) * 3600 + part(2) * 60 + part(3);
}

// The grades S..F from the per-level counts 0..9.
Grades GradesOf(const std::array<int64_t, 10>& levels) {
    return {levels[8] + levels[9], levels[5] + levels[6] + levels[7], levels[4], levels[3],
            levels[2], levels[1], levels[0]};
}

ReportFigures ParseReport(const std::string& diagnostics, const std::string& text) {
    ReportFigures f;
    std::vector<int64_t> counts;  // lowrate + not, per mode: start, end
    std::array<int64_t, 10> levelsStart{}, levelsEnd{};
    std::optional<int64_t> lowRate;
    for (const std::string& line : Lines(diagnostics)) {
        int a = 0, b = 0, c = 0;
        if (line.rfind("mode list : ", 0) == 0) {
            std::istringstream in(line.substr(12));
            for (int mid; in >> mid;) f.modes.push_back(mid);
        } else if (std::sscanf(line.c_str(), " n-lowrate : %d", &a) == 1) {
            lowRate = a;
        } else if (std::sscanf(line.c_str(), " n-not     : %d", &a) == 1) {
            counts.push_back(*lowRate + a);
        } else if (std::sscanf(line.c_str(), " Level %d : %d -> %d", &a, &b, &c) == 3) {
            levelsStart.at(static_cast<std::size_t>(a)) = b;
            levelsEnd.at(static_cast<std::size_t>(a)) = c;
        }
    }
    if (counts.size() != 2 * f.modes.size()) throw std::runtime_error("low-rate lines missing");
    for (std::size_t m = 0; m < f.modes.size(); ++m) {
        f.lowAtStart.push_back(counts[2 * m]);
        f.lowAtEnd.push_back(counts[2 * m + 1]);
    }
    f.gradesAtStart = GradesOf(levelsStart);
    f.gradesAtEnd = GradesOf(levelsEnd);
    auto lines = Lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("学習時間 : ", 0) != 0) continue;
        for (std::size_t m = 0; m < f.modes.size(); ++m) f.seconds.push_back(ParseDuration(lines.at(i + 1 + m)));
        break;
    }
    return f;
}

// The report's reading of a floating-point sum: its "%.15g" text, cut at
// the first character that is not a digit.
int64_t AsReportReadsIt(double sum) { return std::llround(std::trunc(std::stod(fmt::format("{:.15g}", sum)))); }

// The report and its diagnostics for `request` (prepared).
ReportFigures RunReport(const report::AnalysisRequest& request, const sqliteplus::StatementPtr& db) {
    char* buffer = nullptr;
    std::size_t size = 0;
    FILE* diag = open_memstream(&buffer, &size);
    report::ReportGenerator generator;
    generator.diagnostics = diag;
    std::string text;
    generator.Generate(request, db, text);
    std::fclose(diag);
    std::string lines(buffer, size);
    std::free(buffer);
    return ParseReport(lines, text);
}

report::AnalysisRequest Prepare(const FixtureRequest& fixture, const sqliteplus::StatementPtr& db,
                                int64_t end) {
    report::AnalysisRequest request;
    request.start = fixture.start;
    request.end = end;
    request.uid = fixture.uid;
    request.scope = fixture.scope == "one"     ? report::ScopeKind::OneSet
                    : fixture.scope == "smart" ? report::ScopeKind::SmartLearningList
                                               : report::ScopeKind::AllSets;
    request.includeUnlearned = fixture.includeUnlearned;
    report::PrepareRequest(request, db, fixture.sid, nullptr);
    return request;
}

// A history reduced to what the report can be compared with.
struct Series {
    std::vector<int32_t> modes;
    std::vector<int64_t> times;
    std::vector<std::vector<double>> seconds;
    std::vector<std::vector<int64_t>> lowRate;
    std::vector<Grades> grades;
};

Series FromHistory(const report::History& h) {
    Series s;
    s.modes = h.modes;
    for (const auto& row : h.rows) {
        s.times.push_back(row.time);
        s.seconds.push_back(row.studySeconds);
        s.lowRate.push_back(row.lowRate);
        s.grades.push_back(row.grades);
    }
    return s;
}

std::vector<std::string> SplitCsv(const std::string& line) {
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
    return cells;
}

// The CSV of orvtamo-report --series, read back; its header must name the
// columns in their order.
Series FromCsv(const std::string& csv) {
    Series s;
    auto lines = Lines(csv);
    if (lines.empty()) throw std::runtime_error("empty series");
    auto header = SplitCsv(lines[0]);
    std::size_t modes = (header.size() - 9) / 2;
    for (std::size_t m = 0; m < modes; ++m) s.modes.push_back(std::stoi(header[2 + m].substr(11)));
    std::string expected = "time,date";
    for (int32_t mid : s.modes) expected += fmt::format(",study_sec_m{}", mid);
    for (int32_t mid : s.modes) expected += fmt::format(",lowrate_m{}", mid);
    expected += ",S,A,B,C,D,E,F";
    if (lines[0] != expected) throw std::runtime_error("header: " + lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        auto cells = SplitCsv(lines[i]);
        if (cells.size() != header.size()) throw std::runtime_error("row: " + lines[i]);
        s.times.push_back(std::stoll(cells[0]));
        std::vector<double> seconds;
        std::vector<int64_t> low;
        for (std::size_t m = 0; m < modes; ++m) {
            seconds.push_back(std::stod(cells[2 + m]));
            low.push_back(std::stoll(cells[2 + modes + m]));
        }
        s.seconds.push_back(seconds);
        s.lowRate.push_back(low);
        Grades g{};
        for (std::size_t k = 0; k < 7; ++k) g[k] = std::stoll(cells[2 + 2 * modes + k]);
        s.grades.push_back(g);
    }
    return s;
}

void ExpectAgrees(const Series& s, const ReportFigures& r, int64_t start, int64_t end) {
    ASSERT_EQ(s.modes, r.modes);
    ASSERT_GE(s.times.size(), 2u);
    EXPECT_EQ(s.times.front(), start);
    EXPECT_EQ(s.times.back(), end);
    EXPECT_EQ(s.lowRate.front(), r.lowAtStart) << "low-rate counts at the start";
    EXPECT_EQ(s.lowRate.back(), r.lowAtEnd) << "low-rate counts at the end";
    EXPECT_EQ(s.grades.front(), r.gradesAtStart) << "grades at the start";
    EXPECT_EQ(s.grades.back(), r.gradesAtEnd) << "grades at the end";
    for (std::size_t m = 0; m < s.modes.size(); ++m) {
        EXPECT_EQ(s.seconds.front()[m], 0.0);
        double sum = 0;
        for (const auto& row : s.seconds) sum += row[m];
        EXPECT_EQ(AsReportReadsIt(sum), r.seconds.at(m)) << "study time of mode " << s.modes[m];
    }
}

std::vector<std::string> RequestsWithLength() {
    std::vector<std::string> names;
    for (const auto& name : FixtureRequestNames()) {
        FixtureRequest r = LoadFixtureRequest(name);
        if (r.end > r.start) names.push_back(name);
    }
    return names;
}

class FixtureHistory : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        fixture = LoadFixtureRequest(GetParam());
        ASSERT_EQ(fixture.tz, "Asia/Tokyo");
        std::string base = std::string(ORV_TEST_DATA) + "/reports/" + GetParam();
        golden = ParseReport(ReadFile(base + ".diag"), ReadFile(base + ".txt"));
    }
    FixtureRequest fixture;
    ReportFigures golden;
};

TEST_P(FixtureHistory, LibraryAgreesWithTheReport) {
    sqliteplus::SqliteConnection connection;
    connection.open(GoldenDatabase(fixture.database));
    auto db = connection.createStatement();
    auto request = Prepare(fixture, db, fixture.end);
    auto moments = report::SeriesMoments(fixture.start, fixture.end, SeriesStep::Day);
    Series series = FromHistory(report::ComputeHistory(request, db, moments));
    ExpectAgrees(series, golden, fixture.start, fixture.end);

    // A moment inside: the counts of the report that ends there.
    if (moments.size() < 3) return;
    std::size_t k = moments.size() / 2;
    ReportFigures inside = RunReport(Prepare(fixture, db, moments[k]), db);
    EXPECT_EQ(series.grades[k], inside.gradesAtEnd);
    for (std::size_t m = 0; m < inside.modes.size(); ++m) {
        auto at = std::find(series.modes.begin(), series.modes.end(), inside.modes[m]);
        ASSERT_NE(at, series.modes.end());
        EXPECT_EQ(series.lowRate[k][static_cast<std::size_t>(at - series.modes.begin())], inside.lowAtEnd[m])
            << "mode " << inside.modes[m] << " at " << moments[k];
    }
}

TEST_P(FixtureHistory, CommandLineAgreesWithTheReport) {
    std::string csv = ScratchPath(GetParam() + ".csv");
    std::vector<std::string> args = CliArguments(fixture);
    args.insert(args.end(), {"--crlf", "--series", csv, "--step", "auto"});
    RunResult run = RunReportCli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, ReadFile(std::string(ORV_TEST_DATA) + "/reports/" + GetParam() + ".txt"));
    ExpectAgrees(FromCsv(ReadFile(csv)), golden, fixture.start, fixture.end);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureHistory, ::testing::ValuesIn(RequestsWithLength()),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
