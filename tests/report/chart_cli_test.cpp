// orvtamo-report --chart: the picture of the study history, PNG or SVG by the
// name, drawn with no display and no Qt platform in the environment, beside
// the unchanged report; a name of another kind, a place that cannot be
// written and a plug-in of another build are refused with one line and no
// file.  --calendar with a picture's name draws the study calendar's year
// through the same plug-in, by the same rules and refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "support.h"
#include "support/fixtures.h"

namespace {

using namespace testsupport;

bool IsOneErrorLine(const std::string& err) {
    return err.rfind("orvtamo-report: ", 0) == 0 && err.find('\n') == err.size() - 1;
}

// What a user's shell without a desktop session gives the program.
class NoDisplay : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
    }
    std::vector<std::string> Basic01(std::vector<std::string> more) {
        std::vector<std::string> args = CliArguments(LoadFixtureRequest("basic-01"));
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
};

uint32_t BigEndian(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return v;
}

// The width and height of the PNG picture of the file `path` (its IHDR);
// 0 by 0 when the file is not a PNG picture.
std::pair<uint32_t, uint32_t> PngSize(const std::string& path) {
    const std::string image = readFile(path);
    if (image.size() <= 24 || image.substr(0, 8) != "\x89PNG\r\n\x1a\n") return {0, 0};
    return {BigEndian(image, 16), BigEndian(image, 20)};
}

TEST_F(NoDisplay, ChartWritesPngAndSvgBesideTheUnchangedReport) {
    const std::string report = RunReportCli(Basic01({})).out;
    ASSERT_FALSE(report.empty());

    const std::string png = ScratchPath("charts.png");
    RunResult run = RunReportCli(Basic01({"--chart", png}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, report);
    EXPECT_EQ(PngSize(png), std::make_pair(1200u, 900u));

    const std::string svg = ScratchPath("charts.SVG");
    run = RunReportCli(Basic01({"--chart", svg, "--step", "week"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string text = readFile(svg);
    EXPECT_NE(text.find("viewBox=\"0 0 1200 900\""), std::string::npos);
    EXPECT_NE(text.find("学習時間"), std::string::npos);
}

TEST_F(NoDisplay, ChartRefusalsLeaveNoFile) {
    const std::string folder = ScratchPath("refusals");
    std::filesystem::create_directories(folder + "/folder.png");
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {"jpeg", {"--chart", folder + "/charts.jpg"}, 2},
        {"no extension", {"--chart", folder + "/charts"}, 2},
        {"missing folder", {"--chart", folder + "/missing/charts.png"}, 1},
        {"a folder", {"--chart", folder + "/folder.png"}, 1},
        {"calendar gif", {"--calendar", folder + "/calendar.gif"}, 2},
        {"calendar in a missing folder", {"--calendar", folder + "/missing/calendar.svg"}, 1},
        {"calendar on a folder", {"--calendar", folder + "/folder.png"}, 1},
    };
    for (const auto& c : cases) {
        RunResult run = RunReportCli(Basic01(c.args));
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_TRUE(IsOneErrorLine(run.err)) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.name;
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"folder.png"});
}

// A plug-in left from another build is refused before it is handed
// anything: one line, exit 1, no picture (the stale plug-ins would write one).
TEST_F(NoDisplay, ChartPluginOfAnotherBuildIsRefused) {
    const struct {
        const char* name;
        const char* plugin;
        const char* version;
    } cases[] = {
        {"older", ORV_STALE_CHART_PLUGIN, "(0.9.0 charts-interface 2;"},
        {"unversioned", ORV_UNVERSIONED_CHART_PLUGIN, "(none;"},
    };
    const testsupport::TempDir scratch;  // new on every run of the test
    for (const auto& c : cases) {
        const std::filesystem::path folder = scratch / (std::string("plugin-") + c.name);
        std::filesystem::create_directories(folder);
        const std::filesystem::path program = folder / "orvtamo-report";
        std::filesystem::copy_file(ORV_REPORT_CLI, program);
        std::filesystem::copy_file(c.plugin, folder / "orvtamo-report-charts.so");
        const std::filesystem::path png = folder / "charts.png";
        std::vector<std::string> argv = Basic01({"--chart", png.string()});
        argv.insert(argv.begin(), program.string());
        RunResult run = RunProgram(argv);
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_TRUE(IsOneErrorLine(run.err)) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find("is of another version " + std::string(c.version)),
                  std::string::npos)
            << c.name << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_FALSE(std::filesystem::exists(png)) << c.name;
    }
}

// The calendar of the year of the period's end, 2006, for 山田太郎 of
// basic.db.  The texts are looked for where a run of text is sure to hold
// them whole (the SVG splits a line where its font changes).
TEST_F(NoDisplay, CalendarPictureBesideTheUnchangedReport) {
    const std::vector<std::string> request = {
        "--database", GoldenDatabase("basic"), "--uid", "1", "--from", "2006-03-07", "--to",
        "2006-03-27"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = request;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const std::string report = RunReportCli(request).out;
    ASSERT_FALSE(report.empty());

    // With the charts in the same run: the plug-in draws twice.
    const std::string png = ScratchPath("calendar.png"), charts = ScratchPath("both.png");
    RunResult run = RunReportCli(with({"--calendar", png, "--chart", charts}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, report);
    const auto [width, height] = PngSize(png);
    EXPECT_GT(width, height) << "a year is wider than high";
    EXPECT_GT(height, 0u);
    EXPECT_EQ(PngSize(charts), std::make_pair(1200u, 900u));

    const std::string svg = ScratchPath("calendar.svg");
    run = RunReportCli(with({"--calendar", svg, "--goal", "5"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, report);
    const std::string text = readFile(svg);
    for (const char* shown :
         {"<title>学習カレンダー</title>", ">2006年<", ">1月<", ">12月<", ">日<", ">土<",
          "(2006/03/13 〜 2006/03/14)", "学習日数 : 17 日 / 365 日"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown;
}

}  // namespace
