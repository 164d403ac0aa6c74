// The program's start-up and shutdown around the window: the host's values
// from a Wine prefix, the settings from option.ini and back, and the failure
// to open the database.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>

#include "app/settings.h"
#include "harness.h"
#include "support/fixtures.h"
#include "support/wine_prefix.h"
#include "ui/analyser_app.h"
#include "ui/analysis_dlg.h"
#include "ui/resources.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

// A Wine prefix whose user.reg names a copy of basic.db by its Windows path
// (in other letter case than the files), the user "suzuki" and the last set.
void NameHostValues(const testsupport::WinePrefix& prefix) {
    prefix.makeFile("Users/Me/Orvalis/basic.db",
                    testsupport::readFile(testsupport::dataPath("basic.db")));
    // The host names the user and the set by text, not by number, so the window has to look both
    // up in the database. The two registry keys go into one user.reg, written in a single call.
    prefix.writeUserReg(testsupport::hostKey("config") + "\"database-path\"=\"" +
                        WineString("C:\\users\\ME\\orvalis\\Basic.db") + "\"\n" +
                        "\"last-section\"=\"" + WineString("問題集/例題セットA") + "\"\n" +
                        testsupport::hostKey("settings\\\\1") + "\"user-name\"=\"suzuki\"\n");
}

// The host as the program finds it at start-up: NameHostValues' prefix, a
// scratch folder for option.ini, the message boxes answered.
struct HostAsLeft {
    HostAsLeft() { NameHostValues(wine); }
    MessageBoxScript boxes;
    testsupport::TempDir dir;
    testsupport::WinePrefix wine;
    std::string prefix = wine.root().string();
    fs::path ini = dir / "option.ini";
};

// Reads slot n of the copy history through a new store, so the value comes from the file and not
// from a running program's memory. The fallback 12345 tells a missing key from the -1 that marks
// an unused slot.
int32_t Slot(const fs::path& ini, int n) {
    app::SettingsStore store;
    store.setFilePath(ini.string());
    store.setSection("Tamo");
    return store.readInt(app::SettingsStore::historyKey(n), 12345);
}

TEST(StartUp, RunsTheWindowOnTheHostsDatabaseAndKeepsTheHistoryInOptionIni) {
    PinnedEnvironment env(Local("2006-03-27 10:15:30"));
    HostAsLeft host;
    auto& [boxes, dir, wine, prefix, ini] = host;
    const int32_t older = int32_t(Local("2006-03-13 21:30:15"));
    const int32_t old = int32_t(Local("2006-03-20 08:00:00"));
    testsupport::writeFile(
        ini,
        "[Other]\nkeep=1\n[Tamo]\ninclude-nonreply-questions-to-lowrate-count=0\n"
        "clipboard-copytime-history0=" +
            std::to_string(old) + "\nclipboard-copytime-history2=" + std::to_string(older) + "\n");

    bool shown = false;
    ui::CAnalyserApp first(prefix);
    first.onWindowShown = [&](ui::CAnalysisDlg& dlg) {
        shown = true;
        EXPECT_EQ(dlg.windowTitle().toStdString(), "ORV Quillet Ver.1.0.0");
        ExpectOpenedAsTheHostLeftIt(dlg);
        EXPECT_FALSE(dlg.item<QCheckBox>(ui::IDC_INCLUDE_UNLEARNED)->isChecked());
        EXPECT_EQ(dlg.GetDlgItem(ui::IDC_HISTORY)->toolTip().toStdString(),
                  "クリップボードにコピーした日時の履歴です");
        EXPECT_EQ(dlg.m_copyHistory, (std::vector<int32_t>{old, older}));
        // Record the end of 昨日 and close by the menu.
        Choose(dlg.m_presetCombo, 5);
        boxes.answers = {ui::MessageAnswer::Yes};
        dlg.item<QPushButton>(ui::IDC_COPY)->click();
        dlg.FindCommand(ui::ID_APP_EXIT)->trigger();
    };
    EXPECT_EQ(first.InitInstance(std::nullopt, ini.string()), 0);
    ASSERT_TRUE(shown);

    const int32_t recorded = int32_t(Local("2006-03-26 23:59:59"));
    EXPECT_EQ(Slot(ini, 0), recorded);
    EXPECT_EQ(Slot(ini, 1), old);
    EXPECT_EQ(Slot(ini, 2), older);
    for (int n = 3; n < 10; ++n) EXPECT_EQ(Slot(ini, n), -1) << n;
    const std::string text = testsupport::readFile(ini);
    EXPECT_NE(text.find("include-nonreply-questions-to-lowrate-count=0"), std::string::npos)
        << text;
    EXPECT_NE(text.find("keep=1"), std::string::npos) << text;

    // The next start shows the history newest first.
    QStringList entries;
    ui::CAnalyserApp second(prefix);
    second.onWindowShown = [&](ui::CAnalysisDlg& dlg) {
        for (int i = 0; i < dlg.m_historyCombo->count(); ++i)
            entries << dlg.m_historyCombo->itemText(i);
        dlg.close();
    };
    EXPECT_EQ(second.InitInstance(std::nullopt, ini.string()), 0);
    EXPECT_EQ(entries, QStringList({"2006/03/26(日) 23:59", "2006/03/20(月) 08:00",
                                    "2006/03/13(月) 21:30"}));
}

TEST(StartUp, DatabaseThatDoesNotOpenShowsOneMessageAndTouchesNoSettings) {
    HostAsLeft host;
    auto& [boxes, dir, wine, prefix, ini] = host;
    // The golden file cut off after its first pages: its header says more.
    const fs::path damaged = dir / "damaged.db";
    testsupport::writeFile(
        damaged,
        testsupport::readFile(testsupport::dataPath("basic.db")).substr(0, 3 * 1024 + 100));
    const struct {
        const char* name;
        std::optional<std::string> database;
    } cases[] = {
        {"missing file", (dir / "missing.db").string()},
        {"not a database", testsupport::dataPath("FIXTURES.md").string()},
        {"empty path", std::string()},
        {"damaged", damaged.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        ui::CAnalyserApp app(prefix);
        bool shown = false;
        app.onWindowShown = [&](ui::CAnalysisDlg& dlg) {
            shown = true;
            dlg.close();
        };
        testsupport::CaptureStream err(stderr);
        EXPECT_EQ(app.InitInstance(c.database, ini.string()), 1);
        const std::string diagnostic = err.text();
        ASSERT_EQ(diagnostic.rfind("ConnectionException : ", 0), 0u);
        EXPECT_FALSE(shown);
        ASSERT_EQ(boxes.shown.size(), 1u);
        // The first line as it always was; the second the database layer's
        // reason, the one the diagnostic line gives.
        const QStringList lines = boxes.shown[0].text.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << boxes.shown[0].text.toStdString();
        EXPECT_EQ(lines[0].toStdString(), "Orvalis のデータベースを開けませんでした。");
        const std::string reason =
            diagnostic.substr(std::string("ConnectionException : ").size(),
                              diagnostic.find('\n') - std::string("ConnectionException : ").size());
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(lines[1].toStdString(), "詳細: " + reason);
        EXPECT_TRUE(boxes.shown[0].caption.isEmpty());
        EXPECT_EQ(boxes.shown[0].owner, nullptr);
        EXPECT_EQ(boxes.shown[0].buttons, ui::MessageButtons::Ok);
        EXPECT_FALSE(fs::exists(ini));
    }
}

// The demo `make run` shows: the window opens on what orvtamo-make-demo
// wrote (an SQLite 2 file named by a Wine prefix) and 解析開始 on the default
// period, the last 24 hours, reports sessions.
TEST(StartUp, OpensTheDemoAndItsLast24HoursHoldSessions) {
    // No clock is pinned in this test, so the last 24 hours are counted back from the actual time
    // of the run.
    MessageBoxScript boxes;
    testsupport::TempDir dir;
    const std::string command =
        std::string(ORV_BINARY_DIR) + "/tools/orvtamo-make-demo " + (dir / "demo").string();
    ASSERT_EQ(std::system((command + " > /dev/null").c_str()), 0);
    ui::CAnalyserApp app((dir / "demo" / "wine").string());
    std::string report;
    app.onWindowShown = [&](ui::CAnalysisDlg& dlg) {
        EXPECT_EQ(dlg.m_userCombo->currentText().toStdString(), "山田太郎");
        testing::internal::CaptureStdout();
        dlg.item<QPushButton>(ui::IDC_ANALYZE)->click();
        testing::internal::GetCapturedStdout();
        // The report is copied out before the window closes, because the checks follow after
        // InitInstance has returned.
        report = dlg.item<QPlainTextEdit>(ui::IDC_REPORT)->toPlainText().toStdString();
        dlg.close();
    };
    EXPECT_EQ(app.InitInstance(std::nullopt, (dir / "option.ini").string()), 0);
    EXPECT_TRUE(boxes.shown.empty());
    // The study time line must be present first; only then does the absence of its zero form prove
    // that sessions were counted.
    const size_t at = report.find("学習時間 : ");
    ASSERT_NE(at, std::string::npos) << report;
    EXPECT_EQ(report.find("学習時間 :  0秒"), std::string::npos) << report;
    EXPECT_NE(report.find("使用問題集 : "), std::string::npos) << report;
}

// Runs the built program through the shell and returns what it printed. The status is the raw one
// from pclose, which the caller has to take apart with WIFEXITED and WEXITSTATUS. With "--version
// >/dev/full" only standard output goes to the full device, and the error message still arrives
// here.
std::string RunProgram(const std::string& arguments, int& status) {
    // Standard error goes to the pipe before the arguments' own redirections.
    const std::string command = std::string(ORV_BINARY_DIR) + "/ui/orvtamo 2>&1 " + arguments;
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    // The pipe is read to its end before pclose waits for the program, which could otherwise block
    // on a full pipe. The buffer has no terminating zero, hence the explicit length.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    status = ::pclose(pipe);
    return out;
}

// Command lines that end before a window opens: the exit status and the
// first words of what is printed (standard output and error together).
TEST(StartUp, ProgramAnswersHelpAndVersionWithoutAWindow) {
    const struct {
        const char* arguments;
        int status;
        const char* begins;
        const char* holds;
    } cases[] = {
        {"--version", 0, "orvtamo 1.0.0\n", ""},
        {"--help", 0, "", "--database"},
        {"--no-such-option", 2,
         "orvtamo: ", "(usage: orvtamo [--database FILE] [--help] [--version])\n"},
        {"--database", 2, "orvtamo: ", "(usage: orvtamo"},
        {"--version >/dev/full", 1, "orvtamo: cannot write to standard output", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        int status = -1;
        const std::string out = RunProgram(c.arguments, status);
        // The exit code means something only if the program ended by itself and not by a signal.
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(out.rfind(c.begins, 0), 0u) << out;
        EXPECT_NE(out.find(c.holds), std::string::npos) << out;
        if (c.status != 0) {
            // An error takes exactly one line, with the usage in brackets on that same line; the
            // help text is free to be longer.
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        }
    }
}

}  // namespace
