// orvtamo-sql as a user runs it.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "db/sqliteplus.h"
#include "support/fixtures.h"

// Runs the built orvtamo-sql binary and checks its exit status and the exact text it prints. The
// one-shot tests hand a command line to the shell through popen; run() merges standard error into
// the output, and the tests that care which stream was used write their own redirections. The last
// test needs one process that stays alive between statements, so SqlSession spawns the tool on two
// pipes and takes turns with it: one line in, then reading until the line that closes the answer.
// Its finish() must close the tool's input before waiting for it to exit.
extern char** environ;

namespace {

struct Run {
    int status;
    std::string out;
};

// `args` is pasted into a shell command as it stands, so callers quote their own SQL. Input comes
// from a file even when empty, so the tool meets end of file at once and can't wait on the test's
// own standard input.
Run run(const std::string& args, const std::string& input = "") {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "in", input);
    std::string cmd = std::string(ORV_BINARY_DIR) + "/cli/orvtamo-sql " + args + " < " +
                      (dir / "in").string() + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    // pclose waits for the tool to end, so the temporary directory that holds its input, removed
    // on return, outlives it.
    int status = ::pclose(p);
    return {WEXITSTATUS(status), out};
}

TEST(SqlTool, PrintsRowsEscaped) {
    const auto db = testsupport::dataPath("basic.db");
    // The backslashes pass three readers: the C++ literal leaves two, the shell's double quotes
    // leave one, and the tool prints that one as two. Tabs between columns come out raw, a tab
    // inside a value as \t and NULL as \N.
    auto r = run(db.string() +
                 " \"SELECT uid, name, NULL, 'a' || char(9) || 'b\\\\' FROM user_info "
                 "WHERE uid = 1\"");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1\t山田太郎\t\\N\ta\\tb\\\\\n");
    r = run(db.string() + " \"SELECT * FROM nowhere\"");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "no such table: nowhere\n");
}

TEST(SqlTool, ReadsStatementsFromInput) {
    const auto db = testsupport::dataPath("basic.db");
    // Four lines go in and three answers come out: the blank line gets none, and the failed
    // statement doesn't stop the one after it.
    auto r = run(db.string(),
                 "SELECT count(*) FROM user_info\nSELECT x FROM nowhere\n\n"
                 "SELECT uid FROM user_info WHERE uid < 0\n");
    EXPECT_EQ(r.status, 1);  // one statement failed
    EXPECT_EQ(r.out, "3\n-- 1 rows\n-- error: no such table: nowhere\n-- 0 rows\n");
}

// Command lines and what they end in: the exit status and the first words
// of what is printed (standard output and error together).
TEST(SqlTool, CommandLines) {
    testsupport::TempDir dir;
    const std::string db = testsupport::sqlite3Copy(dir, "basic").string();
    struct Case {
        std::string args;
        std::string input;
        int status;
        std::string begins;
    };
    // Status 2 is a command line the tool rejects, 1 a file or statement that fails. One failure
    // marks the whole run: in the case with two input lines the second still prints 3, yet the
    // status is 1.
    const Case cases[] = {
        {"", "", 2, "usage: orvtamo-sql FILE [SQL]"},
        {"-h", "", 0, "usage: orvtamo-sql FILE [SQL]"},
        {"--help", "", 0, "usage: orvtamo-sql FILE [SQL]"},
        {"--version", "", 0, "orvtamo-sql 1.0.0\n"},
        {"--bogus " + db, "", 2, "orvtamo-sql: unknown option --bogus"},
        {db + " 'SELECT 1' extra", "", 2, "usage: orvtamo-sql FILE [SQL]"},
        {db + " 'SELECT 1'", "", 0, "1\n"},
        {db + " 'SELECT 1;'", "", 0, "1\n"},
        {db + " 'SELECT 1; -- a comment'", "", 0, "1\n"},
        {db + " 'SELECT 1; SELECT 2'", "", 1, "orvtamo-sql: more than one statement"},
        {db + " 'SELECT 1; nonsense'", "", 1, "orvtamo-sql: more than one statement"},
        {db + " 'DELETE FROM user_info'", "", 1, "orvtamo-sql: read-only: "},
        {db + " 'CREATE TABLE t (x)'", "", 1, "orvtamo-sql: read-only: "},
        {db, "SELECT 1; SELECT 2\nSELECT 3\n", 1,
         "-- error: more than one statement; give one at a time\n3\n-- 1 rows\n"},
        {db, "DELETE FROM user_info\n", 1, "-- error: read-only: "},
        {db, "SELECT 1\n", 0, "1\n-- 1 rows\n"},
        // Options come before FILE; what follows FILE is SQL, whatever it begins with.
        {"-x " + db, "", 2,
         "orvtamo-sql: unknown option -x (a file named so: ./-x)\nusage: orvtamo-sql FILE [SQL]"},
        {"--bogus " + db + " 'SELECT 1' extra", "", 2, "orvtamo-sql: unknown option --bogus"},
        {"-- " + db, "", 2, "orvtamo-sql: unknown option --"},
        {db + " -h", "", 1, "near \"-\": syntax error"},
        {db + " '--version'", "", 1, "Can't compile sql."},
        {"- 'SELECT 1'", "", 1, "Can't open -: "},
        {"-h " + db, "", 0, "usage: orvtamo-sql FILE [SQL]\n"},
        {"--version " + db, "", 0, "orvtamo-sql 1.0.0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args + " < " + c.input);
        auto r = run(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << r.out;
        // substr clamps at the end of the output, so output shorter than `begins` shows up as a
        // plain mismatch.
        EXPECT_EQ(r.out.substr(0, c.begins.size()), c.begins);
    }
    // Nothing was written.
    EXPECT_EQ(run(db + " 'SELECT count(*) FROM user_info'").out, "3\n");
}

// The help lists both arguments, the options and the exit statuses, on
// standard output when asked for and on standard error (only) after a usage error.
TEST(SqlTool, HelpAndWhereItGoes) {
    const std::string tool = std::string(ORV_BINARY_DIR) + "/cli/orvtamo-sql";
    auto output = [](const std::string& command, int& status) {
        FILE* p = ::popen(command.c_str(), "r");
        std::string out;
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        status = WEXITSTATUS(::pclose(p));
        return out;
    };
    int status = -1;
    // Standard error is dropped here, so the text found must have come through standard output.
    const std::string help = output(tool + " --help 2>/dev/null", status);
    EXPECT_EQ(status, 0);
    for (const char* part : {"usage: orvtamo-sql FILE [SQL]\n", "FILE", "SQL", "-h,--help",
                             "--version", "Exit status: 0 done; 1 the file cannot be opened"})
        EXPECT_NE(help.find(part), std::string::npos) << part << " in\n" << help;
    // Each non-empty entry begins with a space because it is appended directly to the tool's path.
    for (const std::string args : {"", " --bogus x", " a b c"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(output(tool + args + " 2>/dev/null", status), "");
        EXPECT_EQ(status, 2);
        // The order of the redirections matters: standard error is pointed at the pipe first, then
        // standard output is moved away. Reversed, both would go to /dev/null. The help is
        // searched for, not compared whole, because a message about the option may precede it.
        const std::string error = output(tool + args + " 2>&1 >/dev/null", status);
        EXPECT_NE(error.find(help), std::string::npos) << error;
    }
}

// A full standard output is one line and exit 1, in both modes.
TEST(SqlTool, FullStandardOutputFails) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    testsupport::TempDir dir;
    const std::string db = testsupport::sqlite3Copy(dir, "basic").string();
    const std::string tool = std::string(ORV_BINARY_DIR) + "/cli/orvtamo-sql ";
    // In the piped command the shell reports the status of the last program, which is the tool and
    // not echo.
    for (const std::string& command :
         {tool + db + " 'SELECT name FROM user_info' 2>&1 >/dev/full",
          "echo 'SELECT name FROM user_info' | " + tool + db + " 2>&1 >/dev/full",
          tool + "--version 2>&1 >/dev/full"}) {
        SCOPED_TRACE(command);
        FILE* p = ::popen(command.c_str(), "r");
        std::string err;
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) err.append(buf, n);
        const int status = ::pclose(p);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST(SqlTool, ExplainsAnUnopenableDatabase) {
    auto r = run("/nonexistent/host.db \"SELECT 1\"");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Can't open /nonexistent/host.db: No such file or directory\n");
}

// orvtamo-sql reading standard input, driven line by line through pipes as
// a watching program would: each answer must arrive before the next line is
// sent (a test that waits in vain fails instead of hanging).
class SqlSession {
  public:
    explicit SqlSession(const std::string& file) {
        // `in` carries lines to the tool and `out` its answers; in each pair, index 0 is the
        // reading end and 1 the writing end.
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        // The child must not keep the writing end of its own input: it would then never see end of
        // file when finish() closes toTool_, and waitpid would hang.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string tool = std::string(ORV_BINARY_DIR) + "/cli/orvtamo-sql";
        char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(file.c_str()), nullptr};
        // With only FILE given, the tool takes its statements from standard input. If the spawn
        // fails, pid_ stays -1 and finish() has nothing to wait for.
        if (posix_spawn(&pid_, tool.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        toTool_ = in[1];
        fromTool_ = out[0];
        ::signal(SIGPIPE, SIG_IGN);
    }
    // A test may have called finish() already; the fields it reset to -1 make this second call do
    // nothing.
    ~SqlSession() { finish(); }

    // Sends one line and returns what came back up to and including the
    // "-- " line that ends the answer; what came so far after a timeout.
    std::string ask(const std::string& line) {
        const std::string text = line + "\n";
        // SIGPIPE is ignored by the constructor, so writing to a tool that has exited fails here
        // instead of killing the test program.
        if (::write(toTool_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            return "(write failed)";
        std::string got;
        for (;;) {
            if (answered(got)) return got;
            pollfd p{fromTool_, POLLIN, 0};
            // The 20 seconds start anew with each piece received, since an answer may arrive over
            // several reads.
            if (::poll(&p, 1, 20000) <= 0) return got + "(no answer)";
            char buf[4096];
            ssize_t n = ::read(fromTool_, buf, sizeof buf);
            if (n <= 0) return got + "(end of output)";
            got.append(buf, static_cast<size_t>(n));
        }
    }

    // Closes its input and answers its exit status.
    int finish() {
        // Both ends close before the wait: the first gives the tool end of file, the second keeps
        // it from blocking on a full pipe that nobody reads.
        if (toTool_ >= 0) ::close(toTool_);
        toTool_ = -1;
        if (fromTool_ >= 0) ::close(fromTool_);
        fromTool_ = -1;
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        // Reached when there was no process to wait for, or when waitpid failed.
        return -1;
    }

  private:
    // Whether `got` ends with a whole line that begins with "-- ".
    static bool answered(const std::string& got) {
        if (got.size() < 4 || got.back() != '\n') return false;
        // Starting at size - 2 skips the final newline. For "3\n-- 1 rows\n", 12 bytes, the search
        // from 10 finds the newline at 1, and the comparison starts at 2. A lone line has no
        // earlier newline and is compared from 0.
        const size_t previous = got.rfind('\n', got.size() - 2);
        return got.compare(previous == std::string::npos ? 0 : previous + 1, 3, "-- ") == 0;
    }

    pid_t pid_ = -1;
    int toTool_ = -1;
    int fromTool_ = -1;
};

TEST(SqlTool, ReadingInputItFollowsTheFile) {
    testsupport::TempDir dir;
    const auto file = dir / "host.db";
    const char* const query = "SELECT count(*), sum(qid) FROM daily_question_log";
    // The answer of a new connection on `fixture`.
    auto expected = [&](const char* fixture) {
        sqliteplus::SqliteConnection c;
        c.open(testsupport::dataPath(fixture).string());
        auto cursor = c.createStatement()->query(query);
        // An aggregate without GROUP BY gives exactly one row, so there is one to read and the
        // closing line says 1.
        cursor->next();
        return cursor->getString(0) + "\t" + cursor->getString(1) + "\n-- 1 rows\n";
    };
    auto replace = [&](const char* fixture) {
        testsupport::renameOver(file, testsupport::readFile(testsupport::dataPath(fixture)));
    };
    replace("basic.db");
    // One process answers all four queries below, so each change of the file has to be noticed
    // while the tool is running.
    SqlSession tool(file.string());
    EXPECT_EQ(tool.ask(query), expected("basic.db"));
    replace("overflow.db");
    EXPECT_EQ(tool.ask(query), expected("overflow.db"));
    testsupport::writeFile(file, testsupport::randomBytes(4096));
    // The error line itself begins with "-- ", so ask() returns on it, and the session goes on to
    // the next query.
    EXPECT_EQ(tool.ask(query), "-- error: Can't open " + file.string() +
                                   ": not an SQLite 2 or SQLite 3 database file\n");
    replace("basic.db");
    EXPECT_EQ(tool.ask(query), expected("basic.db"));
    // The last query succeeded, but the earlier failure still decides the exit status.
    EXPECT_EQ(tool.finish(), 1);  // one statement failed on the way
}

}  // namespace
