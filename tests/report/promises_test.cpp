// What the README and the man pages promise of the two command lines, tried
// as a newcomer tries them: on the demo that `make run` writes (through
// scripts/run-demo without a display) and on a small fixture.  One table:
// the command line, what it is run with, then its exit status (or the signal
// that ended it), the first words of its standard error and what it wrote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support.h"
#include "support/host_file.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

// Where a run's standard output goes.
enum class Out {
    File,            // a file, read afterwards
    GonePipe,        // a pipe whose reader has gone (SIGPIPE as the shell leaves it)
    GonePipeIgnored  // the same with SIGPIPE ignored, as some launchers leave it
};

struct Ran {
    int status = -1;  // exit status, when the program exited
    int signal = 0;   // the signal that ended it, otherwise
    std::string out, err;
};

// Runs `argv` with the environment less DISPLAY and WAYLAND_DISPLAY (a
// newcomer's terminal without a desktop), WINEPREFIX set to `winePrefix`.
Ran Spawn(const std::vector<std::string>& argv, const std::string& winePrefix, Out out) {
    static int serial = 0;
    const std::string base = ScratchPath("promise-" + std::to_string(serial++));
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("WINEPREFIX=", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0 &&
            entry.rfind("WAYLAND_DISPLAY=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("WINEPREFIX=" + winePrefix);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (out == Out::File) {
        posix_spawn_file_actions_addopen(&actions, 1, (base + ".out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    } else {
        if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
        ::close(pipeFds[0]);  // the reader has gone before the first write
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    }
    posix_spawn_file_actions_addopen(&actions, 2, (base + ".err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    // The child's SIGPIPE: the default (as a shell leaves it), or ignored.
    // An ignored signal stays ignored across exec; posix_spawn resets it to
    // the default only when asked.
    struct sigaction old {};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, out == Out::GonePipeIgnored ? &ignore : nullptr, &old);
    if (out != Out::GonePipeIgnored) {
        posix_spawnattr_setsigdefault(&attr, &signals);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    }
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argp[0], &actions, &attr, argp.data(), envp.data());
    ::sigaction(SIGPIPE, &old, nullptr);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (pipeFds[1] >= 0) ::close(pipeFds[1]);
    if (rc != 0) throw std::runtime_error("cannot run " + argv[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    Ran ran;
    if (WIFEXITED(status)) ran.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) ran.signal = WTERMSIG(status);
    if (out == Out::File) ran.out = readFile(base + ".out");
    ran.err = readFile(base + ".err");
    return ran;
}

// The demo `make run` shows, written once by scripts/run-demo into a scratch
// build folder whose programs are this build's.
struct Demo {
    std::string build, db, winePrefix;
    Ran run;  // scripts/run-demo without a display
};

const Demo& TheDemo() {
    static const Demo demo = [] {
        Demo d;
        d.build = ScratchPath("demo-build");
        fs::create_directories(d.build + "/ui");
        fs::create_directory_symlink(std::string(ORV_BINARY_DIR) + "/tools", d.build + "/tools");
        fs::create_directory_symlink(std::string(ORV_BINARY_DIR) + "/cli", d.build + "/cli");
        d.run = Spawn({"/bin/sh", ORV_RUN_DEMO, d.build}, ScratchPath("no-prefix"), Out::File);
        d.db = d.build + "/demo/demo.db";
        d.winePrefix = d.build + "/demo/wine";
        return d;
    }();
    return demo;
}

// A small host file of two users whose names differ from their capitals
// beyond one letter for one letter, and no smart-learning list.
std::string FoldingFixture() {
    static const std::string path = [] {
        const std::string db = ScratchPath("folding.db");
        testsupport::buildHostFile(HostSchemaSql() +
                                       "INSERT INTO user_info VALUES(1, 'straße', 0);"
                                       "INSERT INTO user_info VALUES(2, 'ärztin', 0);",
                                   db);
        return db;
    }();
    return path;
}

// From the report's 使用問題集 line to its end: what the period's heading,
// taken a moment later, does not change.
std::string Body(const std::string& text) {
    const size_t at = text.find("使用問題集 : ");
    return at == std::string::npos ? std::string() : text.substr(at);
}

std::string Line(const std::string& text, const std::string& begins) {
    const size_t at = text.find(begins);
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
}

struct Case {
    const char* name;
    const char* program;  // "report" or "sql"
    // {demo} the demo's database, {fold} the folding fixture, {dir} the case's folder.
    std::vector<std::string> args;
    Out out = Out::File;
    std::function<void(const std::string& dir)> setUp;
    int status = 0;
    int signal = 0;
    const char* errBegins = "";  // "" : nothing on standard error
    std::function<void(const Ran& ran, const std::string& dir)> written;
};

const Case kCases[] = {
    // The moments a report can show, and the message that says which.
    {"from_1960",
     "report",
     {"--from", "1960-06-01"},
     Out::File,
     {},
     2,
     0,
     "orvtamo-report: --from \"1960-06-01\": outside the times a report can show (1970-01-01 "
     "00:00:01 to 2038-01-19 03:14:07 UTC)",
     [](const Ran& r, auto&) { EXPECT_EQ(r.out, ""); }},
    {"from_the_epoch",
     "report",
     {"--from", "@0"},
     Out::File,
     {},
     2,
     0,
     "orvtamo-report: --from \"@0\": outside the times a report can show",
     [](const Ran& r, auto&) { EXPECT_EQ(r.out, ""); }},
    {"from_a_second_after_the_epoch",
     "report",
     {"--from", "@1", "--to", "@2"},
     Out::File,
     {},
     0,
     0,
     "",
     [](const Ran& r, auto&) {
         EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
                   "1970/01/01(木) 09:00 から 1970/01/01(木) 09:00 までの学習記録");
     }},
    {"to_past_2038",
     "report",
     {"--from", "2038-01-01", "--to", "2038-01-19 12:14:08"},
     Out::File,
     {},
     2,
     0,
     "orvtamo-report: --to \"2038-01-19 12:14:08\": outside the times",
     [](const Ran& r, auto&) { EXPECT_EQ(r.out, ""); }},
    {"json_start_text_shown",
     "report",
     {"--from", "1970-01-02", "--to", "@172800", "--json"},
     Out::File,
     {},
     0,
     0,
     "",
     [](const Ran& r, auto&) {
         EXPECT_NE(r.out.find("\"start_text\":\"1970/01/02(金) 00:00\""), std::string::npos)
             << r.out;
     }},
    // A reader that goes away ends the programs quietly, by the signal.
    {"series_to_a_gone_reader",
     "report",
     {"--series", "-"},
     Out::GonePipe,
     {},
     -1,
     SIGPIPE,
     "",
     {}},
    {"report_to_a_gone_reader", "report", {}, Out::GonePipe, {}, -1, SIGPIPE, "", {}},
    {"sql_to_a_gone_reader",
     "sql",
     {"{demo}", "select uid, name from user_info"},
     Out::GonePipe,
     {},
     -1,
     SIGPIPE,
     "",
     {}},
    // With SIGPIPE ignored the write fails: one line, exit status 1.
    {"report_to_a_gone_reader_signal_ignored",
     "report",
     {},
     Out::GonePipeIgnored,
     {},
     1,
     0,
     "orvtamo-report: cannot write",
     {}},
    {"sql_to_a_gone_reader_signal_ignored",
     "sql",
     {"{demo}", "select uid from user_info"},
     Out::GonePipeIgnored,
     {},
     1,
     0,
     "orvtamo-sql: ",
     {}},
    // The two lists are two commands.
    {"list_users_with_list_sets",
     "report",
     {"--list-users", "--list-sets"},
     Out::File,
     {},
     2,
     0,
     "orvtamo-report: --list-users and --list-sets cannot be given together",
     [](const Ran& r, auto&) { EXPECT_EQ(r.out, ""); }},
    {"list_users_alone",
     "report",
     {"--list-users"},
     Out::File,
     {},
     0,
     0,
     "",
     [](const Ran& r, auto&) { EXPECT_EQ(r.out, "1\t山田太郎\n2\tsuzuki\n3\tTanaka Ken\n"); }},
    // The calendar's picture names, and the plug-in they load.
    {"calendar_png",
     "report",
     {"--calendar", "{dir}/year.png"},
     Out::File,
     {},
     0,
     0,
     "",
     [](const Ran& r, const std::string& dir) {
         EXPECT_EQ(readFile(dir + "/year.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
         EXPECT_NE(r.out.find("までの学習記録"), std::string::npos);
     }},
    {"calendar_svg",
     "report",
     {"--calendar", "{dir}/year.svg"},
     Out::File,
     {},
     0,
     0,
     "",
     [](const Ran&, const std::string& dir) {
         EXPECT_NE(readFile(dir + "/year.svg").find("<svg"), std::string::npos);
     }},
    {"calendar_txt",
     "report",
     {"--calendar", "{dir}/year.txt"},
     Out::File,
     {},
     2,
     0,
     "orvtamo-report: --calendar: the calendar's name must end in .csv, .png or .svg",
     [](const Ran&, const std::string& dir) { EXPECT_FALSE(fs::exists(dir + "/year.txt")); }},
    // --record-copy writes the history's keys and no other.
    {"record_copy_keeps_the_flag_out",
     "report",
     {"--settings", "{dir}/option.ini", "--to", "@1798000000", "--from", "@1797900000",
      "--record-copy"},
     Out::File,
     [](const std::string& dir) {
         std::ofstream(dir + "/option.ini") << "; mine\n[Tamo]\ndaily-goal-minutes=15\n";
     },
     0,
     0,
     "",
     [](const Ran&, const std::string& dir) {
         std::string want =
             "; mine\n[Tamo]\ndaily-goal-minutes=15\n"
             "clipboard-copytime-history0=1798000000\n";
         for (int i = 1; i < 10; ++i)
             want += "clipboard-copytime-history" + std::to_string(i) + "=-1\n";
         EXPECT_EQ(readFile(dir + "/option.ini"), want);
     }},
    {"record_copy_keeps_the_flag_as_it_is",
     "report",
     {"--settings", "{dir}/option.ini", "--from", "@1797900000", "--to", "@1798000000",
      "--record-copy", "--include-unlearned"},
     Out::File,
     [](const std::string& dir) {
         std::ofstream(dir + "/option.ini")
             << "[Tamo]\ninclude-nonreply-questions-to-lowrate-count=0\n";
     },
     0,
     0,
     "",
     [](const Ran&, const std::string& dir) {
         const std::string file = readFile(dir + "/option.ini");
         EXPECT_EQ(file.rfind("[Tamo]\ninclude-nonreply-questions-to-lowrate-count=0\n"
                              "clipboard-copytime-history0=1798000000\n",
                              0),
                   0u)
             << file;
     }},
    // --verbose names the scope in every case.
    {"verbose_all",
     "report",
     {"--verbose"},
     Out::File,
     {},
     0,
     0,
     "orvtamo-report: chosen user: 1 \"山田太郎\"\norvtamo-report: chosen scope: 全問題集",
     {}},
    {"verbose_smart",
     "report",
     {"--verbose", "--scope", "smart"},
     Out::File,
     {},
     0,
     0,
     "orvtamo-report: chosen user: 1 \"山田太郎\"\norvtamo-report: chosen scope: "
     "スマート学習リスト, "
     "set 101 \"SmartLearning/1\"\n",
     {}},
    {"verbose_smart_none",
     "report",
     {"--database", "{fold}", "--uid", "1", "--verbose", "--scope", "smart"},
     Out::File,
     {},
     0,
     0,
     "orvtamo-report: chosen user: 1 \"straße\"\norvtamo-report: chosen scope: スマート学習リスト, "
     "none in the database, so 全問題集",
     {}},
    {"verbose_set",
     "report",
     {"--verbose", "--scope", "set"},
     Out::File,
     {},
     0,
     0,
     "orvtamo-report: chosen user: 1 \"山田太郎\"\norvtamo-report: chosen set: 103 "
     "\"問題集/例題セットA\"\n",
     {}},
    {"verbose_no_set",
     "report",
     {"--verbose", "--sid", "0"},
     Out::File,
     {},
     0,
     0,
     "orvtamo-report: chosen user: 1 \"山田太郎\"\norvtamo-report: chosen set: 0 (none: the "
     "figures of all question sets",
     {}},
    // Names compare by simple case folding: one letter for one letter.
    {"user_folds_a_letter",
     "report",
     {"--database", "{fold}", "--user", "ÄRZTIN", "--verbose"},
     Out::File,
     {},
     0,
     0,
     "orvtamo-report: chosen user: 2 \"ärztin\"",
     {}},
    {"user_does_not_fold_to_two_letters",
     "report",
     {"--database", "{fold}", "--user", "STRASSE"},
     Out::File,
     {},
     2,
     0,
     "orvtamo-report: no user whose name begins with \"STRASSE\"",
     {}},
    // A read-only file is refused as the shell's > refuses it (root writes it).
    {"read_only_output",
     "report",
     {"--series", "{dir}/ro.csv"},
     Out::File,
     [](const std::string& dir) {
         std::ofstream(dir + "/ro.csv") << "old\n";
         ::chmod((dir + "/ro.csv").c_str(), 0444);
     },
     ::geteuid() == 0 ? 0 : 1,
     0,
     ::geteuid() == 0 ? "" : "orvtamo-report: cannot write ",
     [](const Ran&, const std::string& dir) {
         const std::string file = readFile(dir + "/ro.csv");
         if (::geteuid() == 0)
             EXPECT_EQ(file.rfind("time,date,", 0), 0u) << file;
         else
             EXPECT_EQ(file, "old\n");
     }},
};

class Promises : public testing::TestWithParam<Case> {};

TEST_P(Promises, HoldOnTheDemoAndAFixture) {
    const Case& c = GetParam();
    const Demo& demo = TheDemo();
    const std::string dir = ScratchPath(std::string("case-") + c.name);
    fs::create_directories(dir);
    if (c.setUp) c.setUp(dir);
    std::vector<std::string> argv = {std::string(c.program) == "sql" ? ORV_SQL_CLI
                                                                     : ORV_REPORT_CLI};
    // Without --database the demo's registry gives the database, the user
    // and the last-used set.
    for (std::string arg : c.args) {
        for (const auto& [key, value] : std::map<std::string, std::string>{
                 {"{demo}", demo.db}, {"{fold}", FoldingFixture()}, {"{dir}", dir}})
            if (const size_t at = arg.find(key); at != std::string::npos)
                arg.replace(at, key.size(), value);
        argv.push_back(arg);
    }
    const Ran ran = Spawn(argv, demo.winePrefix, c.out);
    EXPECT_EQ(ran.status, c.status) << ran.err;
    EXPECT_EQ(ran.signal, c.signal) << ran.err;
    if (*c.errBegins == '\0')
        EXPECT_EQ(ran.err, "");
    else
        EXPECT_EQ(ran.err.substr(0, std::string(c.errBegins).size()), c.errBegins) << ran.err;
    if (!ran.err.empty() && ran.status != 0) {
        EXPECT_EQ(ran.err.find('\n'), ran.err.size() - 1) << "one line: " << ran.err;
    }
    if (c.written) c.written(ran, dir);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, Promises, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a display, `make run` prints the report the window shows first:
// the registry's user and last-used set (the window's scope button), the
// last 24 hours, not the report of every set.
TEST(Promises, TheDemoWithoutADisplayPrintsTheWindowsFirstReport) {
    const Demo& demo = TheDemo();
    ASSERT_EQ(demo.run.status, 0) << demo.run.err;
    EXPECT_NE(demo.run.out.find("No display"), std::string::npos) << demo.run.out;
    EXPECT_EQ(Line(demo.run.out, "使用問題集 : "), "使用問題集 : 問題集/例題セットA");
    const Ran window = Spawn({ORV_REPORT_CLI, "--set", "問題集/例題セットA", "--settings",
                              demo.build + "/ui/option.ini"},
                             demo.winePrefix, Out::File);
    ASSERT_EQ(window.status, 0) << window.err;
    EXPECT_EQ(Body(demo.run.out), Body(window.out));
    const Ran allSets = Spawn({ORV_REPORT_CLI}, demo.winePrefix, Out::File);
    ASSERT_EQ(allSets.status, 0) << allSets.err;
    EXPECT_NE(Line(allSets.out, "学習時間 : "), Line(demo.run.out, "学習時間 : "));
}

}  // namespace
