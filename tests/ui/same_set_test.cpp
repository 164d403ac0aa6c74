// The window and orvtamo-report --scope set start from the same host's
// last-used set (app/last_used_set.h) for the same path in the registry.
#include <gtest/gtest.h>

#include <regex>

#include "harness.h"
#include "report/support.h"
#include "support/fixtures.h"
#include "support/wine_prefix.h"

namespace {

using namespace testsupport;

// The set orvtamo-report --scope set chose from the registry's path, from
// its --verbose line; -1 when it chose none.
int ChosenByTheCommandLine(const std::string& lastSection) {
    WinePrefix prefix;
    prefix.writeUserReg(hostKey("config") + "\"last-section\"=\"" + WineString(lastSection) +
                        "\"\n");
    const RunResult run =
        RunReportCli({"--database", GoldenDatabase("basic"), "--uid", "1", "--scope", "set",
                      "--verbose", "--from", "@1", "--to", "@2"},
                     prefix.root().string());
    std::smatch m;
    if (run.status != 0 || !std::regex_search(run.err, m, std::regex("chosen set: (-?[0-9]+)")))
        return -1;
    return std::stoi(m[1]);
}

int ChosenByTheWindow(const std::string& lastSection) {
    WindowOnFixture w("basic", "山田", lastSection);
    testing::internal::CaptureStdout();
    const ui::CAnalysisDlg& dlg = w.open();
    testing::internal::GetCapturedStdout();
    return dlg.m_sectionId < 0 ? -1 : dlg.m_sectionId;
}

TEST(SameSet, ForTheRegistrysLastUsedPath) {
    const struct {
        const char* path;
        int eid;
    } cases[] = {
        {"問題集/例題セットA", 103},
        {"Level 1/Unit 1/Words 1", 107},
        {"問題集/例題セットC", -1},
        {"Level 1/Unit 9/Words 1", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ChosenByTheWindow(c.path), c.eid);
        EXPECT_EQ(ChosenByTheCommandLine(c.path), c.eid);
    }
}

}  // namespace
