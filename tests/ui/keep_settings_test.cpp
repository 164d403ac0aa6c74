// Nothing the user recorded is lost when the program does not end through
// its close box, nor what orvtamo-report recorded while the window was open:
// a history change is applied to option.ini as it is then, at once, and
// SIGTERM, SIGINT and SIGHUP close the window the ordinary way, settings
// saved and exit status 0.  The signals are sent to the real program in a
// child process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "app/settings.h"
#include "harness.h"
#include "support/fixtures.h"
#include "ui/analyser_app.h"
#include "ui/analysis_dlg.h"
#include "ui/resources.h"
#include "ui/study_calendar_wnd.h"

extern char** environ;

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

// The flag and the ten history slots as option.ini holds them.
struct StoredSettings {
    int32_t flag;
    std::vector<int32_t> history;
    bool operator==(const StoredSettings&) const = default;
};

void PrintTo(const StoredSettings& s, std::ostream* os) {
    *os << "flag " << s.flag << ", history";
    for (int32_t entry : s.history) *os << ' ' << entry;
}

StoredSettings Stored(const fs::path& ini) {
    app::SettingsStore store;
    store.setFilePath(ini.string());
    store.setSection(app::SettingsStore::kSection);
    StoredSettings s{store.readInt(app::SettingsStore::kIncludeUnlearnedKey, 12345), {}};
    for (int n = 0; n < app::SettingsStore::kHistorySize; ++n)
        s.history.push_back(store.readInt(app::SettingsStore::historyKey(n), 12345));
    return s;
}

// Slots for `entries`, newest first, the rest empty.
std::vector<int32_t> Slots(std::vector<int32_t> entries) {
    entries.resize(app::SettingsStore::kHistorySize, -1);
    return entries;
}

std::string IniText(int flag, const std::vector<int32_t>& entries) {
    std::string text =
        "[Tamo]\ninclude-nonreply-questions-to-lowrate-count=" + std::to_string(flag) + "\n";
    for (size_t n = 0; n < entries.size(); ++n)
        text += "clipboard-copytime-history" + std::to_string(n) + "=" +
                std::to_string(entries[n]) + "\n";
    return text;
}

void Record(ui::CAnalysisDlg& dlg, MessageBoxScript& boxes, ui::MessageAnswer answer) {
    boxes.answers = {answer};
    dlg.item<QPushButton>(ui::IDC_COPY)->click();
}

void DeleteEntry(ui::CAnalysisDlg& dlg, PinnedEnvironment& env, MessageBoxScript& boxes,
                 int index) {
    env.modifiers = Qt::ControlModifier;
    boxes.answers = {ui::MessageAnswer::Yes};
    Choose(dlg.m_historyCombo, index);
    env.modifiers = Qt::NoModifier;
}

// orvtamo-report --record-copy recording `end` into `ini`, as a weekly timer
// does beside an open window; its exit status.
int RecordWithTheCommandLine(const fs::path& ini, int64_t end) {
    std::vector<std::string> args = {
        ORV_REPORT_CLI,  "--database", testsupport::dataPath("basic.db").string(),
        "--uid",         "1",          "--from",
        "@1141657200",   "--to",       "@" + std::to_string(end),
        "--record-copy", "--settings", ini.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A save applies the window's own changes to the file as it is then: what
// orvtamo-report --record-copy recorded meanwhile stays, and the history box
// shows it from then on.
TEST(KeepSettings, EveryHistoryChangeIsInOptionIniBeforeTheWindowCloses) {
    PinnedEnvironment env(Local("2006-03-27 10:15:30"));
    MessageBoxScript boxes;
    testsupport::TempDir dir;
    const fs::path ini = dir / "option.ini";
    const int32_t old = int32_t(Local("2006-03-20 08:00:00"));
    const int32_t timer = int32_t(Local("2006-03-25 00:00:00"));
    const int32_t yesterdayEnd = int32_t(Local("2006-03-26 23:59:59"));
    const int32_t now = int32_t(Local("2006-03-27 10:15:30"));
    testsupport::writeFile(ini, IniText(0, {old}));
    const auto commandLineRecords = [&](ui::CAnalysisDlg&) {
        ASSERT_EQ(RecordWithTheCommandLine(ini, timer), 0);
    };

    const struct {
        const char* name;
        std::function<void(ui::CAnalysisDlg&)> act;
        std::vector<int32_t> history;  // in the file right after the step
    } steps[] = {
        {"record the end of 昨日",
         [&](ui::CAnalysisDlg& dlg) {
             Choose(dlg.m_presetCombo, 5);
             Record(dlg, boxes, ui::MessageAnswer::Yes);
         },
         {yesterdayEnd, old}},
        {"orvtamo-report records", commandLineRecords, {timer, yesterdayEnd, old}},
        {"decline to record",
         [&](ui::CAnalysisDlg& dlg) {
             Choose(dlg.m_presetCombo, 0);
             Record(dlg, boxes, ui::MessageAnswer::No);
         },
         {timer, yesterdayEnd, old}},
        {"record the end of ２４時間以内",
         [&](ui::CAnalysisDlg& dlg) { Record(dlg, boxes, ui::MessageAnswer::Yes); },
         {now, timer, yesterdayEnd, old}},
        {"delete the second entry, orvtamo-report's",
         [&](ui::CAnalysisDlg& dlg) { DeleteEntry(dlg, env, boxes, 1); },
         {now, yesterdayEnd, old}},
        {"delete the newest entry",
         [&](ui::CAnalysisDlg& dlg) { DeleteEntry(dlg, env, boxes, 0); },
         {yesterdayEnd, old}},
        {"orvtamo-report records again", commandLineRecords, {timer, yesterdayEnd, old}},
    };

    bool shown = false;
    ui::CAnalyserApp program(dir.path().string());  // no host registry
    program.onWindowShown = [&](ui::CAnalysisDlg& dlg) {
        shown = true;
        for (const auto& step : steps) {
            SCOPED_TRACE(step.name);
            step.act(dlg);
            EXPECT_EQ(Stored(ini), (StoredSettings{0, Slots(step.history)}));
        }
        dlg.close();
    };
    EXPECT_EQ(program.InitInstance(testsupport::dataPath("basic.db").string(), ini.string()), 0);
    ASSERT_TRUE(shown);
    EXPECT_EQ(Stored(ini), (StoredSettings{0, Slots({timer, yesterdayEnd, old})}));
}

TEST(KeepSettings, FailedSaveAfterRecordingSaysSoAndLeavesTheFileAsItWas) {
    PinnedEnvironment env(Local("2006-03-27 10:15:30"));
    MessageBoxScript boxes;
    testsupport::TempDir dir;
    const fs::path ini = dir / "option.ini";
    // A file holding a NUL byte is never written over.
    const std::string bytes = IniText(0, {1000}) + std::string("\0tail\n", 6);
    testsupport::writeFile(ini, bytes);

    std::string err;
    ui::CAnalyserApp program(dir.path().string());  // no host registry
    program.onWindowShown = [&](ui::CAnalysisDlg& dlg) {
        testsupport::CaptureStream capture(stderr);
        Record(dlg, boxes, ui::MessageAnswer::Yes);
        err = capture.text();
        dlg.close();
    };
    EXPECT_EQ(program.InitInstance(testsupport::dataPath("basic.db").string(), ini.string()), 0);
    EXPECT_EQ(err, "orvtamo: settings not saved: " + ini.string() +
                       " holds a NUL byte; it is not written over\n");
    EXPECT_EQ(testsupport::readFile(ini), bytes);
}

// The daily goal set in the calendar window is written to option.ini at
// once, beside what the file holds, and stays when the window closes; a
// value the program cannot read shows as none and stays as it is until a
// goal is set.
TEST(KeepSettings, TheCalendarsGoalIsWrittenAtOnceAndKept) {
    const struct {
        const char* stored;
        int shown;
        std::optional<int> set;  // nothing: the goal is left alone
        const char* kept;
    } cases[] = {
        {"daily-goal-minutes=7", 7, 12, "daily-goal-minutes=12"},
        {"daily-goal-minutes=abc", 0, std::nullopt, "daily-goal-minutes=abc"},
        {"daily-goal-minutes=abc", 0, 0, "daily-goal-minutes=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        PinnedEnvironment env(Local("2006-03-27 10:15:30"));
        MessageBoxScript boxes;
        testsupport::TempDir dir;
        const fs::path ini = dir / "option.ini";
        const int32_t old = int32_t(Local("2006-03-20 08:00:00"));
        const std::string others = IniText(1, {old}) + "; kept\n";
        testsupport::writeFile(ini, others + c.stored + "\n");

        bool shown = false;
        ui::CAnalyserApp program(dir.path().string());  // no host registry
        program.onWindowShown = [&](ui::CAnalysisDlg& dlg) {
            Choose(dlg.m_userCombo, 0);
            dlg.FindCommand(ui::ID_TOOL_CALENDAR)->trigger();
            auto* calendar = dlg.findChild<ui::CStudyCalendarWnd*>();
            ASSERT_TRUE(calendar);
            shown = true;
            EXPECT_EQ(calendar->m_goal->value(), c.shown);
            if (c.set) {
                if (*c.set == calendar->m_goal->value()) calendar->m_goal->setValue(*c.set + 1);
                calendar->m_goal->setValue(*c.set);
                EXPECT_EQ(testsupport::readFile(ini), others + c.kept + "\n");
            }
            dlg.close();
        };
        EXPECT_EQ(program.InitInstance(testsupport::dataPath("basic.db").string(), ini.string()),
                  0);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(boxes.shown.empty());
        const std::string text = testsupport::readFile(ini);
        EXPECT_NE(text.find(std::string("\n") + c.kept + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("; kept\n"), std::string::npos) << text;
        EXPECT_EQ(Stored(ini), (StoredSettings{1, Slots({old})}));
    }
}

// A signal arriving while a question is open: the question answers No and
// the window closes with the settings written.
TEST(KeepSettings, SignalWhileAQuestionIsOpenClosesBothAndSaves) {
    PinnedEnvironment env(Local("2006-03-27 10:15:30"));
    testsupport::TempDir dir;
    const fs::path ini = dir / "option.ini";
    testsupport::writeFile(ini, IniText(0, {1000, -1, 2000}));

    ui::CAnalyserApp program(dir.path().string());  // no host registry
    program.onWindowShown = [&](ui::CAnalysisDlg& dlg) {
        QTimer::singleShot(0, [] { ::raise(SIGTERM); });
        QTimer::singleShot(20000, &dlg, [] {
            ADD_FAILURE() << "the question is still open";
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w)) box->reject();
        });
        dlg.item<QPushButton>(ui::IDC_COPY)->click();  // a real box, until the signal
    };
    EXPECT_EQ(program.InitInstance(testsupport::dataPath("basic.db").string(), ini.string()), 0);
    EXPECT_EQ(Stored(ini), (StoredSettings{0, Slots({1000, 2000})}));
}

// The real program, started from a folder of its own so that option.ini is
// written beside it.
class Program {
  public:
    explicit Program(const testsupport::TempDir& dir)
        : exe_(dir / "orvtamo"), err_(dir / "stderr.txt") {
        const fs::path built = fs::path(ORV_BINARY_DIR) / "ui" / "orvtamo";
        std::error_code linkFailed;
        fs::create_hard_link(built, exe_, linkFailed);
        if (linkFailed) fs::copy_file(built, exe_);
        fs::create_directory(dir / "wine");
        environment_ = {"QT_QPA_PLATFORM=offscreen", "WINEPREFIX=" + (dir / "wine").string()};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0 &&
                std::strncmp(*e, "WINEPREFIX=", 11) != 0)
                environment_.push_back(*e);
    }
    ~Program() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }

    // Starts the program on `database`, with `ignored` (if not 0) ignored
    // from the start as nohup does.
    bool start(const std::string& database, int ignored = 0) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> args = {exe_.string(), "--database", database};
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : environment_) envp.push_back(e.data());
        envp.push_back(nullptr);
        struct sigaction ignore {
        }, previous{};
        ignore.sa_handler = SIG_IGN;
        if (ignored) ::sigaction(ignored, &ignore, &previous);
        const int rc =
            ::posix_spawn(&pid_, exe_.c_str(), &actions, nullptr, argv.data(), envp.data());
        if (ignored) ::sigaction(ignored, &previous, nullptr);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        out_ = out[0];
        if (rc != 0) pid_ = -1;
        return rc == 0;
    }

    // Waits for the window's start-up lines on standard output: the window
    // has then run its initialisation inside its event loop.
    bool waitUntilShown() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (output_.find("last-section : /") == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[512];
            const ssize_t n = ::read(out_, buf, sizeof buf);
            if (n <= 0) return false;  // ended before showing its window
            output_.append(buf, size_t(n));
        }
        return true;
    }

    void send(int signal) const { ::kill(pid_, signal); }

    // The signals the running program ignores ("SigIgn") or catches
    // ("SigCgt"), from the kernel's view of it.
    uint64_t signalMask(const std::string& field) const {
        const std::string status =
            testsupport::readFile("/proc/" + std::to_string(pid_) + "/status");
        const size_t at = status.find("\n" + field + ":");
        if (at == std::string::npos) return 0;
        return std::stoull(status.substr(at + field.size() + 2), nullptr, 16);
    }

    // The wait status, or -1 if the program is still running after a minute.
    int wait() {
        for (int i = 0; i < 6000; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    std::string errors() const { return testsupport::readFile(err_); }

  private:
    fs::path exe_;
    fs::path err_;
    std::vector<std::string> environment_;
    pid_t pid_ = -1;
    int out_ = -1;
    std::string output_;
};

TEST(KeepSettings, TerminationSignalsCloseTheProgramsWindowAndSaveTheSettings) {
    const struct {
        const char* name;
        int signal;
    } cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        // Slot 1 empty: a saved file has the entries closed up.
        testsupport::writeFile(dir / "option.ini", IniText(0, {1000, -1, 2000}));
        Program program(dir);
        ASSERT_TRUE(program.start(testsupport::dataPath("basic.db").string()));
        ASSERT_TRUE(program.waitUntilShown()) << program.errors();
        program.send(c.signal);
        const int status = program.wait();
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << program.errors();
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(Stored(dir / "option.ini"), (StoredSettings{0, Slots({1000, 2000})}));
    }
}

TEST(KeepSettings, SecondSignalEndsTheProgramAtOnce) {
    testsupport::TempDir dir;
    const std::string before = IniText(0, {1000, -1, 2000});
    testsupport::writeFile(dir / "option.ini", before);
    Program program(dir);
    ASSERT_TRUE(program.start(testsupport::dataPath("basic.db").string()));
    ASSERT_TRUE(program.waitUntilShown()) << program.errors();
    // Stopped, the program receives both signals together when it goes on.
    program.send(SIGSTOP);
    program.send(SIGTERM);
    program.send(SIGHUP);
    program.send(SIGCONT);
    const int status = program.wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_TRUE(WTERMSIG(status) == SIGTERM || WTERMSIG(status) == SIGHUP) << WTERMSIG(status);
    EXPECT_EQ(testsupport::readFile(dir / "option.ini"), before);
}

TEST(KeepSettings, SignalIgnoredAtStartStaysIgnored) {
    testsupport::TempDir dir;
    Program program(dir);
    ASSERT_TRUE(program.start(testsupport::dataPath("basic.db").string(), SIGHUP));
    ASSERT_TRUE(program.waitUntilShown()) << program.errors();
    const auto bit = [](int signal) { return uint64_t(1) << (signal - 1); };
    EXPECT_TRUE(program.signalMask("SigIgn") & bit(SIGHUP));
    EXPECT_EQ(program.signalMask("SigCgt") & (bit(SIGHUP) | bit(SIGINT) | bit(SIGTERM)),
              bit(SIGINT) | bit(SIGTERM));
    program.send(SIGTERM);
    const int status = program.wait();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
