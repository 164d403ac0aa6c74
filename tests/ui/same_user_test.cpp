// The window and orvtamo-report choose the same user for the same host user
// name: the window's list compares with Qt's case folding, the command line
// (which loads no Qt) with model/text_case.h's table, and the two must agree
// on every code point and on a name that differs only by non-ASCII case.
#include <gtest/gtest.h>

#include <regex>

#include <QChar>
#include <QComboBox>

#include "harness.h"
#include "model/text_case.h"
#include "report/support.h"
#include "support/fixtures.h"
#include "support/host_file.h"
#include "support/wine_prefix.h"

namespace {

using namespace testsupport;

TEST(SameUser, CaseFoldingEqualsQtsOnEveryCodePoint) {
    int differences = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const char32_t qt = QChar::toCaseFolded(c);
        if (model::foldCase(c) != qt && ++differences <= 10)
            ADD_FAILURE() << std::hex << "U+" << uint32_t(c) << ": " << uint32_t(model::foldCase(c))
                          << " here, " << uint32_t(qt) << " in Qt (scripts/gen-case-folding)";
    }
    EXPECT_EQ(differences, 0);
}

// The user orvtamo-report chose, from its --verbose line; -1 when none.
int ChosenByTheCommandLine(const std::string& database, const std::string& hostUser) {
    testsupport::WinePrefix prefix;
    prefix.writeUserReg(testsupport::hostKey("settings\\\\1") + "\"user-name\"=\"" +
                        WineString(hostUser) + "\"\n");
    const testsupport::RunResult run = testsupport::RunReportCli(
        {"--database", database, "--verbose", "--from", "@1", "--to", "@2"},
        prefix.root().string());
    std::smatch m;
    if (run.status != 0 || !std::regex_search(run.err, m, std::regex("chosen user: (-?[0-9]+)")))
        return -1;
    return std::stoi(m[1]);
}

int ChosenByTheWindow(const std::string& database, const std::string& hostUser) {
    WindowOnFixture w(database.substr(0, database.size() - 3), hostUser, "");
    testing::internal::CaptureStdout();
    ui::CAnalysisDlg& dlg = w.open();
    testing::internal::GetCapturedStdout();
    return dlg.m_userCombo->currentIndex() < 0 ? -1 : dlg.m_userCombo->currentData().toInt();
}

TEST(SameUser, ForAHostNameInAnotherCase) {
    testsupport::TempDir dir;
    const std::string database = (dir / "users.db").string();
    // Byte for byte, "ÄRZTIN" begins only the second name; folded, the first.
    testsupport::buildHostFile(testsupport::HostSchemaSql() +
                                   ";INSERT INTO user_info(uid,name) VALUES (1, 'ärztin');"
                                   "INSERT INTO user_info(uid,name) VALUES (2, 'Ärztin Zwei');"
                                   "INSERT INTO user_info(uid,name) VALUES (3, 'ΣΟΦΊΑ');",
                               database);
    struct Case {
        const char* hostUser;
        int uid;
    };
    const Case cases[] = {
        {"ÄRZTIN", 1},
        {"ärztin z", 2},
        {"σοφ", 3},
        {"ärzte", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostUser);
        EXPECT_EQ(ChosenByTheWindow(database, c.hostUser), c.uid);
        EXPECT_EQ(ChosenByTheCommandLine(database, c.hostUser), c.uid);
    }
}

}  // namespace
