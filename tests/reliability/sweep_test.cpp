// Bad input through every entry point: option.ini, the host's user.reg, the
// host database, orvtamo-report's arguments.  Each row sets up one damaged or hostile input in a
// fresh folder and runs the entry point in a child process (as an ordinary user where the row says
// so: the tests run as root, which reads everything), under an alarm, so a hang fails the row
// instead of the suite.  The child describes what happened in one line: what was read, whether the
// save went through or the clear reason why not, and whether anything of the input was lost.  The
// line must be exactly the row's.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

#include "app/registry.h"
#include "app/settings.h"
#include "db/sqliteplus.h"
#include "support/fixtures.h"
#include "support/wine_prefix.h"

namespace {

namespace fs = std::filesystem;
using testsupport::dataPath;
using testsupport::readFile;
using testsupport::writeFile;

// --- what a file looked like, to tell whether it was lost or changed ------

struct FileShape {
    // A path that is missing keeps these defaults, so two missing files compare as the same shape.
    bool exists = false;
    mode_t type = 0;
    std::string bytes;  // regular files only
};

// Uses lstat, so a symbolic link is described as a link and not followed. Only regular files are
// read: opening a FIFO with no writer would block the test.
FileShape shapeOf(const fs::path& path) {
    FileShape shape;
    struct stat st {};
    // Any failure of lstat, not only a missing file, gives the shape of a file that does not
    // exist.
    if (::lstat(path.c_str(), &st) != 0) return shape;
    shape.exists = true;
    // Only the file type is kept. The permission bits are dropped, so a chmod alone is not
    // reported as a change.
    shape.type = st.st_mode & S_IFMT;
    if (S_ISREG(st.st_mode)) shape.bytes = readFile(path);
    return shape;
}

// Compares existence, type and content. Times, owner and inode play no part, so a file replaced by
// an identical copy still counts as unchanged.
bool sameShape(const FileShape& a, const FileShape& b) {
    return a.exists == b.exists && a.type == b.type && a.bytes == b.bytes;
}

// Splits at CR as well as LF: a CRLF ending yields one empty piece, which is dropped like any
// blank line. "a\r\n b \n" gives "a" and "b". Blanks at the ends of a line are cut, so a change in
// them is not seen as a loss.
std::vector<std::string> nonBlankLines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // A start equal to the size is still allowed. It gives one last empty line, which is dropped,
    // and then start moves past the size and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // On a line of blanks only, the search gives npos and the whole line is erased. The next
        // statement then finds npos again, and npos + 1 wraps to 0, which is a valid position in
        // the empty string.
        line.erase(0, line.find_first_not_of(" \t"));
        line.erase(line.find_last_not_of(" \t") + 1);
        if (!line.empty()) out.push_back(line);
        start = end + 1;
    }
    return out;
}

// --- option.ini -----------------------------------------------------------

bool isSettingLine(const std::string& line) {
    // Without an equals sign find gives npos, and the whole line is taken as the key. Leading
    // blanks are already gone, because the lines come from nonBlankLines.
    std::string key = line.substr(0, line.find('='));
    key.erase(key.find_last_not_of(" \t") + 1);
    // The key is compared in lower case, so a setting written with capitals is recognised too.
    std::transform(key.begin(), key.end(), key.begin(), ::tolower);
    if (key == app::SettingsStore::kIncludeUnlearnedKey) return true;
    for (int i = 0; i < app::SettingsStore::kHistorySize; ++i)
        if (key == app::SettingsStore::historyKey(i)) return true;
    return false;
}

// Loads, changes history entry 1 and saves; then checks the file.
std::string settingsOutcome(const fs::path& dir) {
    const fs::path file = dir / "option.ini";
    // Taken before the store touches the file, because both the refusal check and the search for
    // lost lines compare against this state.
    const FileShape before = shapeOf(file);
    app::SettingsStore store;
    store.setFilePath(file.string());
    store.setSection(app::SettingsStore::kSection);
    store.loadAll();
    // Reports what loading made of the input, before anything is changed in memory. Where the file
    // could not be read, the rows expect -1 for history entry 0.
    std::string out = "h0=" + std::to_string(store.copyTimeHistory[0].value) +
                      " flag=" + std::to_string(store.includeUnlearned.value);
    // Entry 1 is changed because no row's input sets it, so a 777 found later can only come from
    // this save.
    store.copyTimeHistory[1].value = 777;
    // A refused save is an acceptable outcome, but it has to give its reason and leave the file as
    // it was.
    if (!store.saveAll()) {
        out += "; not saved: " + store.lastWriteError();
        out += sameShape(before, shapeOf(file)) ? "; file unchanged" : "; FILE CHANGED";
        return out;
    }
    out += "; saved";
    // A multiset counts repeated lines: a line that stood twice in the old file must stand twice
    // in the new one. The order of lines is not checked.
    std::multiset<std::string> now;
    for (auto& line : nonBlankLines(readFile(file))) now.insert(line);
    for (auto& line : nonBlankLines(before.bytes)) {
        // The store may rewrite its own settings, so these lines are not required to survive as
        // they were.
        if (isSettingLine(line)) continue;
        auto it = now.find(line);
        // The lost line is cut to 40 characters, since some rows hold lines of 10 MB.
        if (it == now.end()) return out + "; LOST " + line.substr(0, 40);
        // Erasing through the iterator removes one occurrence. Erasing by value would remove every
        // copy and report the next duplicate as lost.
        now.erase(it);
    }
    // A second store reads the file afresh, so the value reported as h1 comes from the disk and
    // not from the memory of the first store.
    app::SettingsStore again;
    again.setFilePath(file.string());
    again.setSection(app::SettingsStore::kSection);
    again.loadAll();
    return out + "; every other line kept; h1 reads " +
           std::to_string(again.copyTimeHistory[1].value);
}

void optionIni(const fs::path& dir, const std::string& text) {
    writeFile(dir / "option.ini", text);
}

// --- user.reg -------------------------------------------------------------

const std::string kRegHeader =
    "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n";

fs::path prefixOf(const fs::path& dir) { return dir / "prefix"; }

void userReg(const fs::path& dir, const std::string& text) {
    fs::create_directories(prefixOf(dir));
    writeFile(prefixOf(dir) / "user.reg", text);
}

std::string registryOutcome(const fs::path& dir) {
    const fs::path file = prefixOf(dir) / "user.reg";
    // The shape is compared again after the key is opened and both values are read: these steps
    // must leave user.reg as it was.
    const FileShape before = shapeOf(file);
    app::HostRegistry registry(prefixOf(dir).string());
    std::string out =
        registry.openSoftwareKey(app::kHostVendor, app::kHostProduct, true) ? "key held" : "no key";
    std::string value;
    out += "; last-section ";
    // A value that is found is printed in quotes, so an empty string shows as "" and cannot be
    // mistaken for an absent value.
    out += registry.readString(app::kConfigSubkey, app::kLastSectionValue, "", value)
               ? "\"" + value + "\""
               : "absent";
    out += "; user-name ";
    out += registry.readString(app::kUserSubkey, app::kUserNameValue, "", value)
               ? "\"" + value + "\""
               : "absent";
    return out + (sameShape(before, shapeOf(file)) ? "; file unchanged" : "; FILE CHANGED");
}

// The doubled backslashes put the escapes \x554f\x984c\x96c6 into the file as text. The reader has
// to decode them to 問題集, which is what the rows expect for last-section.
const std::string kGoodKeys = testsupport::hostKey("config") +
                              "\"last-section\"=\"\\x554f\\x984c\\x96c6/A\"\n" +
                              testsupport::hostKey("settings\\\\1") + "\"user-name\"=\"taro\"\n";

// A key that Wine links to `target` (a REG_LINK value in UTF-16).
std::string linkKey(const std::string& subkey, const std::string& target) {
    // Each character becomes two bytes, low byte first: "co" gives 63,00,6f,00. This is UTF-16 for
    // ASCII targets only.
    std::string hex;
    for (char c : target) {
        char buf[8];
        // The cast keeps a negative char from being printed as more than two digits. The longest
        // piece, such as ",63,00", takes 7 bytes with its terminator and fits the buffer.
        std::snprintf(buf, sizeof buf, "%s%02x,00", hex.empty() ? "" : ",",
                      static_cast<unsigned char>(c));
        hex += buf;
    }
    return testsupport::hostKey(subkey) + "#link\n\"SymbolicLinkValue\"=hex(6):" + hex + "\n";
}

// --- the host database ----------------------------------------------------

std::string databaseOutcome(const fs::path& dir) {
    const fs::path file = dir / "host.db";
    // The journal is watched too. If there is none before, its shape says so, and a journal
    // created by opening the database counts as a change.
    const FileShape before = shapeOf(file), journal = shapeOf(dir / "host.db-journal");
    std::string out;
    try {
        sqliteplus::SqliteConnection db;
        db.open(file.string());
        auto cursor =
            db.createStatement()->query("SELECT count(*) FROM sqlite_master WHERE type='table'");
        cursor->next();
        out = "opened, " + cursor->getString(0) + " tables";
    } catch (const sqliteplus::SqliteException& e) {
        // The rows expect the exception's kind from what(), as in "ConnectionException", followed
        // by the detail held in message.
        out = std::string(e.what()) + ": " + e.message;
    }
    // Looked at after the try block, when the cursor and the connection are destroyed, so that a
    // write made while closing would be noticed as well.
    bool unchanged =
        sameShape(before, shapeOf(file)) && sameShape(journal, shapeOf(dir / "host.db-journal"));
    return out + (unchanged ? "; files unchanged" : "; FILES CHANGED");
}

void hostDb(const fs::path& dir, const std::string& bytes) { writeFile(dir / "host.db", bytes); }

// --- orvtamo-report ---------------------------------------------------------

struct ReportRun {
    // The exit code, or -1 when the program was ended by a signal or the pipes could not be made.
    int status;
    std::string out, err;
};

// The program under test: a copy in the case's folder when there is one
// (see runInChild), else the one in the build tree.
std::string reportProgram(const fs::path& dir) {
    // The copy exists only when runInChild made one before giving up root. Otherwise the path in
    // the build tree is used.
    fs::path copy = dir / "orvtamo-report";
    if (fs::exists(copy)) return copy.string();
    return std::string(ORV_BINARY_DIR) + "/cli/orvtamo-report";
}

// Runs orvtamo-report with `args` ("{dir}" replaced), no host registry.
ReportRun runReport(const fs::path& dir, std::vector<std::string> args) {
    const std::string program = reportProgram(dir);
    // The arguments are taken by value, so the caller's list keeps its placeholder and can be used
    // again; sameReportAs relies on this.
    for (auto& a : args)
        for (size_t at; (at = a.find("{dir}")) != std::string::npos;)
            a.replace(at, 5, dir.string());
    // Two pipes keep the report apart from the error text, as the description shows the error but
    // only counts the lines of the report.
    int outPipe[2], errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return {-1, "", "pipe failed"};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        // The argument pointers refer to program and args, which stay alive and unchanged until
        // execv. The list must end with a null pointer.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::setenv("WINEPREFIX", (dir / "no-prefix").c_str(), 1);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // Reading ends at end of file, which comes only when every write end is closed. This is why
    // the parent closes its own two write ends first.
    auto drain = [](int fd) {
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, n);
        ::close(fd);
        return text;
    };
    // Standard output is drained to its end before standard error is read.
    std::string out = drain(outPipe[0]), err = drain(errPipe[0]);
    // The wait comes after the draining. Waiting first could last for ever, with the program
    // blocked on a full pipe that nobody reads.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Drops one final line break so that an error message of one line fits into the one-line
    // description.
    if (!err.empty() && err.back() == '\n') err.pop_back();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, err};
}

// Counts line breaks, so a last line without one is not counted. A bad argument gives, for
// example, "exit 2; orvtamo-report: ...; 0 lines of report".
std::string describe(const ReportRun& run) {
    return "exit " + std::to_string(run.status) + "; " +
           (run.err.empty() ? "nothing on stderr" : run.err) + "; " +
           std::to_string(std::count(run.out.begin(), run.out.end(), '\n')) + " lines of report";
}

// The lambda keeps its own copy of the arguments, because it runs long after the table row that
// built them was initialised.
auto report(std::vector<std::string> args) {
    return [args](const fs::path& dir) { return describe(runReport(dir, args)); };
}

// The report of `args` on {dir}/host.db, compared with the one on the
// golden file `golden` (args with the golden file's path instead).
auto sameReportAs(std::vector<std::string> args, std::string golden) {
    return [args, golden](const fs::path& dir) {
        ReportRun run = runReport(dir, args);
        std::vector<std::string> other = args;
        // Only an argument that is exactly {dir}/host.db is swapped for the golden file; the other
        // arguments stay the same for both runs.
        for (auto& a : other)
            if (a == "{dir}/host.db") a = dataPath(golden).string();
        ReportRun expected = runReport(dir, other);
        // The golden run must itself succeed. Otherwise two failing runs with empty output would
        // pass as the same report.
        return describe(run) + (expected.status == 0 && run.out == expected.out
                                    ? "; the same report as " + golden
                                    : "; NOT THE REPORT OF " + golden);
    };
}

// The two times span 21 days less one second (1143471599 - 1141657200 = 1814399). This has to be
// defined above kCases, whose initialisation already calls withPeriod.
const std::vector<std::string> kPeriod = {"--uid",       "1",    "--from",
                                          "@1141657200", "--to", "@1143471599"};

std::vector<std::string> withPeriod(std::vector<std::string> args) {
    args.insert(args.begin(), kPeriod.begin(), kPeriod.end());
    return args;
}

// The end of the message for a time that cannot be parsed. A number that parses but lies out of
// range gets a different message, as the row AtTooLarge shows.
const char* const kTimeForms =
    " (use YYYY-MM-DD, YYYY-MM-DD HH:MM, YYYY-MM-DD HH:MM:SS or @SECONDS)";

// --- the table ------------------------------------------------------------

struct SweepCase {
    // May repeat between entry points but not within one, since the test name is made of both. Use
    // only letters, digits and underscores, as GoogleTest demands.
    const char* name;
    // More than a label: runInChild compares it with "orvtamo-report" to decide whether the
    // program must be copied.
    const char* entry;
    // Runs in the test process with its full rights, before the child is started.
    std::function<void(const fs::path&)> setup;
    // Runs in the child, and only the returned string gets back to the test. A GoogleTest
    // assertion made in here would not reach the parent's result.
    std::function<std::string(const fs::path&)> run;
    std::string expected;  // "{dir}" stands for the case's folder
    // Needed where the row depends on permission bits, since root can read a file of mode 0200. It
    // has no effect when the tests do not run as root.
    bool asOrdinaryUser = false;
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.entry << ": " << c.name; }

// The child's exit status for this one case; runInChild turns it into a skipped test and not a
// failed one.
constexpr int kCannotDropPrivileges = 77;

// Runs `c` in a child; returns its line, or what went wrong with it.
std::string runInChild(const SweepCase& c, const fs::path& dir, bool& skipped) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "pipe failed";
    // Flushed before the fork, because text still in the buffers would be copied into the child
    // and could be printed twice.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::alarm(20);
        if (c.asOrdinaryUser && ::geteuid() == 0) {
            // The build tree may lie in a folder only root can enter: the
            // ordinary user runs a copy of the program from the case's folder.
            std::error_code ignored;
            // Copied while the process is still root, as the ordinary user may be unable to reach
            // the source. If copying fails, reportProgram falls back to the build tree.
            if (std::string(c.entry) == "orvtamo-report")
                fs::copy_file(reportProgram(dir), dir / "orvtamo-report", ignored);
            // Groups go first and the user last: after setuid the process no longer has the right
            // to change its groups. The row ReadOnlyFile gives its files to the same number,
            // 65534, so the two must agree.
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(kCannotDropPrivileges);
        }
        std::string line = c.run(dir);
        ssize_t ignored = ::write(pipeFds[1], line.data(), line.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string line;
    char buf[4096];
    // The pipe is read to its end before waitpid, so a long line cannot leave the child blocked in
    // its write.
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) line.append(buf, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    skipped = WIFEXITED(status) && WEXITSTATUS(status) == kCannotDropPrivileges;
    // SIGALRM means that the 20 seconds set in the child ran out. After a death by signal,
    // anything the child had already written is discarded.
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGALRM ? "HUNG"
                                           : "died of signal " + std::to_string(WTERMSIG(status));
    // A child that exits early without writing gives an empty line, which matches no row.
    return line;
}

class Sweep : public testing::TestWithParam<SweepCase> {};

TEST_P(Sweep, EndsInAClearMessageAndLosesNothing) {
    const SweepCase& c = GetParam();
    testsupport::TempDir tmp;
    ::chmod(tmp.path().c_str(), 0755);
    // Comes after the chmod to 0755, so a row can still change the rights or the owner of the
    // folder itself, as ReadOnlyFile does.
    c.setup(tmp.path());
    bool skipped = false;
    std::string got = runInChild(c, tmp.path(), skipped);
    if (skipped) GTEST_SKIP() << "cannot run as an ordinary user here";
    std::string expected = c.expected;
    // The folder's name is new for each test, so the placeholder can only be filled in here.
    for (size_t at; (at = expected.find("{dir}")) != std::string::npos;)
        expected.replace(at, 5, tmp.path().string());
    EXPECT_EQ(got, expected);
    // Leave the folder removable.
    for (const auto& e : fs::recursive_directory_iterator(tmp.path()))
        if (!fs::is_symlink(e.path())) ::chmod(e.path().c_str(), 0700);
}

// Sets history entry 0 and nothing else, so the flag=1 in the expected lines is the store's own
// default.
const std::string kTamo = "[Tamo]\nclipboard-copytime-history0=5\n";
// The 5 comes from kTamo and the 777 from the change made in settingsOutcome; these have to be
// altered together.
const std::string kSavedKept = "h0=5 flag=1; saved; every other line kept; h1 reads 777";
const std::string k10MB(10 * 1024 * 1024, 'y');

// The strings and helpers used here must be defined above, because the rows are built when the
// program starts. The setup and run functions are called only when their test runs.
const SweepCase kCases[] = {
    {"Garbage", "option.ini",
     [](auto& d) {
         // The unclosed [Tamo header comes before the proper section of kTamo. The 5 must still be
         // found, and each broken line must survive the save.
         optionIni(d, "garbage line here\n[Tamo\n=novalue\n" + kTamo +
                          "no equals sign ]]] [[[\n\"quoted\n[Other]\nk=v\n;c\n");
     },
     settingsOutcome, kSavedKept},
    {"BinaryBytes", "option.ini",
     [](auto& d) {
         // Holds bytes that are not valid UTF-8, such as \xff and the broken pair \xc3\x28. They
         // must come back unchanged, not replaced or cut.
         optionIni(
             d, kTamo + "bin=\x01\x02\xff\xfe\x80\n\xff\xfe garbage \x01\n[Other]\nk=\xc3\x28\n");
     },
     settingsOutcome, kSavedKept},
    {"NulByte", "option.ini",
     [](auto& d) { optionIni(d, kTamo + std::string("x=\0y\n", 5) + "[Other]\nk=v\n"); },
     settingsOutcome,
     "h0=5 flag=1; not saved: {dir}/option.ini holds a NUL byte; it is not written over; "
     "file unchanged"},
    {"HugeLine", "option.ini", [](auto& d) { optionIni(d, kTamo + k10MB + "\n[Other]\nk=v\n"); },
     settingsOutcome, kSavedKept},
    {"HugeValue", "option.ini",
     [](auto& d) {
         // Ten million digits overflow an int, and the row expects the value held at 2147483647.
         // The huge line in [Other] must still survive the save.
         optionIni(d, "[Tamo]\nclipboard-copytime-history0=" + std::string(10 << 20, '7') +
                          "\n[Other]\nbig=" + k10MB + "\n");
     },
     settingsOutcome, "h0=2147483647 flag=1; saved; every other line kept; h1 reads 777"},
    {"ReadOnlyFile", "option.ini",
     [](auto& d) {
         // The user's own file in the user's own folder, marked read-only.
         optionIni(d, kTamo);
         ::chmod((d / "option.ini").c_str(), 0444);
         // Owning the folder, the child could replace the file despite mode 0444, yet the save
         // must refuse. Where chown is not permitted, the folder is opened to everyone instead.
         if (::chown(d.c_str(), 65534, 65534) != 0 ||
             ::chown((d / "option.ini").c_str(), 65534, 65534) != 0)
             ::chmod(d.c_str(), 0777);
     },
     settingsOutcome,
     "h0=5 flag=1; not saved: cannot write {dir}/option.ini: Permission denied; file unchanged",
     true},
    {"Unreadable", "option.ini",
     [](auto& d) {
         // Mode 0200 gives the owner writing but no reading. As the store cannot know what the
         // file holds, it must not write over it.
         optionIni(d, kTamo);
         ::chmod((d / "option.ini").c_str(), 0200);
     },
     settingsOutcome,
     "h0=-1 flag=1; not saved: {dir}/option.ini cannot be read; it is not written over; "
     "file unchanged",
     true},
    {"Fifo", "option.ini", [](auto& d) { ::mkfifo((d / "option.ini").c_str(), 0666); },
     settingsOutcome,
     "h0=-1 flag=1; not saved: {dir}/option.ini cannot be read; it is not written over; "
     "file unchanged"},
    {"Directory", "option.ini", [](auto& d) { fs::create_directory(d / "option.ini"); },
     settingsOutcome,
     "h0=-1 flag=1; not saved: {dir}/option.ini cannot be read; it is not written over; "
     "file unchanged"},

    {"Garbage", "user.reg",
     [](auto& d) {
         // The unfinished hex value ends in a backslash, which continues a value on the next line
         // in this format, and kGoodKeys follows at once. Its values must be read all the same.
         userReg(d, kRegHeader +
                        "garbage\n[Software\\\\Quenby\n\"unterminated=\n\"x\"=hex:zz,\\\n" +
                        kGoodKeys + "\"broken\"=str(2):\"no end\n]]]\n@=\n");
     },
     registryOutcome, "key held; last-section \"問題集/A\"; user-name \"taro\"; file unchanged"},
    {"BinaryBytes", "user.reg",
     [](auto& d) {
         // The length is passed because the text begins with a NUL byte; without it the string
         // would be empty.
         userReg(d,
                 kRegHeader + std::string("\0\xff\xfe\x01[\0]\n\"\0\"=\"\0\"\n", 17) + kGoodKeys);
     },
     registryOutcome, "key held; last-section \"問題集/A\"; user-name \"taro\"; file unchanged"},
    {"NotARegistryFile", "user.reg",
     [](auto& d) {
         // Starts with the ELF signature where Wine's header belongs, so even the good keys that
         // follow must not be read. The literal is split because the E would otherwise be taken as
         // another digit of \x7f.
         userReg(d,
                 "\x7f"
                 "ELF\x02\x01\x01" +
                     kGoodKeys);
     },
     registryOutcome, "key held; last-section absent; user-name absent; file unchanged"},
    {"HugeLine", "user.reg",
     [](auto& d) { userReg(d, kRegHeader + "\"" + k10MB + "\n" + kGoodKeys + ";" + k10MB); },
     registryOutcome, "key held; last-section \"問題集/A\"; user-name \"taro\"; file unchanged"},
    {"KeyLoop", "user.reg",
     [](auto& d) {
         // The key config links to itself, while settings\1 and settings\2 link to each other.
         // Following the links must come to an end and report both values as absent.
         const std::string base =
             "\\Registry\\User\\S-1-5-21-0-0-0-1000\\Software\\Quenby Presents\\ORV7\\";
         userReg(d, kRegHeader + linkKey("config", base + "config") +
                        linkKey("settings\\\\1", base + "settings\\2") +
                        linkKey("settings\\\\2", base + "settings\\1"));
     },
     registryOutcome, "key held; last-section absent; user-name absent; file unchanged"},
    {"Fifo", "user.reg",
     [](auto& d) {
         // mkfifo does not create the folders above it. The FIFO has no writer, so a plain
         // blocking open for reading would never return.
         fs::create_directories(prefixOf(d));
         ::mkfifo((prefixOf(d) / "user.reg").c_str(), 0666);
     },
     registryOutcome, "key held; last-section absent; user-name absent; file unchanged"},
    {"Unreadable", "user.reg",
     [](auto& d) {
         userReg(d, kRegHeader + kGoodKeys);
         ::chmod((prefixOf(d) / "user.reg").c_str(), 0200);
     },
     registryOutcome, "key held; last-section absent; user-name absent; file unchanged", true},

    {"Directory", "database", [](auto& d) { fs::create_directory(d / "host.db"); }, databaseOutcome,
     "ConnectionException: Can't open {dir}/host.db: it is a directory; files unchanged"},
    {"Fifo", "database", [](auto& d) { ::mkfifo((d / "host.db").c_str(), 0666); }, databaseOutcome,
     "ConnectionException: Can't open {dir}/host.db: it is not a regular file; files unchanged"},
    {"Unreadable", "database",
     [](auto& d) {
         hostDb(d, readFile(dataPath("basic.db")));
         ::chmod((d / "host.db").c_str(), 0200);
     },
     databaseOutcome,
     "ConnectionException: Can't open {dir}/host.db: Permission denied; files unchanged", true},
    {"Missing", "database", [](auto&) {}, databaseOutcome,
     "ConnectionException: Can't open {dir}/host.db: No such file or directory; files unchanged"},
    {"Empty", "database", [](auto& d) { hostDb(d, ""); }, databaseOutcome,
     "ConnectionException: Can't open {dir}/host.db: the file is empty; files unchanged"},
    {"HalfAPage", "database",
     [](auto& d) { hostDb(d, readFile(dataPath("basic.db")).substr(0, 512)); }, databaseOutcome,
     "ConnectionException: database disk image is malformed: the file is truncated (512 bytes, "
     "less than one page); files unchanged"},
    {"ForeignTables", "database", [](auto& d) { hostDb(d, readFile(dataPath("foreign.db"))); },
     databaseOutcome, "opened, 1 tables; files unchanged"},
    {"UnreadableJournal", "database",
     [](auto& d) {
         // The database needs its journal to be read correctly. With the journal unreadable,
         // opening must fail and not show the unfinished state.
         hostDb(d, readFile(dataPath("hot/hot.db")));
         writeFile(d / "host.db-journal", readFile(dataPath("hot/hot.db-journal")));
         ::chmod((d / "host.db-journal").c_str(), 0200);
     },
     databaseOutcome,
     "ConnectionException: Can't read {dir}/host.db-journal: Permission denied; files unchanged",
     true},
    {"JournalIsADirectory", "database",
     [](auto& d) {
         // The database itself is sound here, so the error can only come from the directory that
         // bears the journal's name.
         hostDb(d, readFile(dataPath("basic.db")));
         fs::create_directory(d / "host.db-journal");
     },
     databaseOutcome,
     "ConnectionException: Can't read {dir}/host.db-journal: it is a directory; files unchanged"},
    {"JournalIsAFifo", "database",
     [](auto& d) {
         hostDb(d, readFile(dataPath("basic.db")));
         ::mkfifo((d / "host.db-journal").c_str(), 0666);
     },
     databaseOutcome,
     "ConnectionException: Can't read {dir}/host.db-journal: it is not a regular file; files "
     "unchanged"},
    {"JournalOfAnotherFormat", "database",
     [](auto& d) {
         hostDb(d, readFile(dataPath("basic.db")));
         // Text that does not have a journal's format is passed over: the database opens with its
         // 12 tables, and the text file stays in place.
         writeFile(d / "host.db-journal", "not a journal at all, just text\n");
     },
     databaseOutcome, "opened, 12 tables; files unchanged"},

    {"NoSuchDay", "orvtamo-report", [](auto& d) { hostDb(d, readFile(dataPath("basic.db"))); },
     report({"--database", "{dir}/host.db", "--uid", "1", "--from", "2026-02-30"}),
     std::string("exit 2; orvtamo-report: bad time for --from: \"2026-02-30\"") + kTimeForms +
         "; 0 lines of report"},
    {"AtLetters", "orvtamo-report", [](auto& d) { hostDb(d, readFile(dataPath("basic.db"))); },
     report({"--database", "{dir}/host.db", "--uid", "1", "--to", "@abc"}),
     std::string("exit 2; orvtamo-report: bad time for --to: \"@abc\"") + kTimeForms +
         "; 0 lines of report"},
    {"AtTooLarge", "orvtamo-report", [](auto& d) { hostDb(d, readFile(dataPath("basic.db"))); },
     report({"--database", "{dir}/host.db", "--uid", "1", "--to", "@99999999999999999999"}),
     "exit 2; orvtamo-report: --to \"@99999999999999999999\": outside the times a report can "
     "show (1970-01-01 00:00:01 to 2038-01-19 03:14:07 UTC); 0 lines of report"},
    {"NoSuchSetPath", "orvtamo-report", [](auto& d) { hostDb(d, readFile(dataPath("basic.db"))); },
     report(withPeriod({"--database", "{dir}/host.db", "--set", "問題集/ない"})),
     "exit 2; orvtamo-report: no element at the path \"問題集/ない\"; 0 lines of report"},
    {"DatabaseIsADirectory", "orvtamo-report", [](auto& d) { fs::create_directory(d / "host.db"); },
     report(withPeriod({"--database", "{dir}/host.db"})),
     "exit 1; orvtamo-report: Can't open {dir}/host.db: it is a directory; 0 lines of report"},
    {"DatabaseIsAFifo", "orvtamo-report", [](auto& d) { ::mkfifo((d / "host.db").c_str(), 0666); },
     report(withPeriod({"--database", "{dir}/host.db"})),
     "exit 1; orvtamo-report: Can't open {dir}/host.db: it is not a regular file; 0 lines of "
     "report"},
    {"UnreadableDatabase", "orvtamo-report",
     [](auto& d) {
         // The one report row run as an ordinary user, and so the one for which runInChild copies
         // the program into the folder.
         hostDb(d, readFile(dataPath("basic.db")));
         ::chmod((d / "host.db").c_str(), 0200);
     },
     report(withPeriod({"--database", "{dir}/host.db"})),
     "exit 1; orvtamo-report: Can't open {dir}/host.db: Permission denied; 0 lines of report",
     true},
    {"ForeignDatabase", "orvtamo-report",
     [](auto& d) { hostDb(d, readFile(dataPath("foreign.db"))); },
     report(withPeriod({"--database", "{dir}/host.db"})),
     "exit 1; orvtamo-report: {dir}/host.db is not the host program's database: it has none "
     "of its tables; 0 lines of report"},
    {"HotJournal", "orvtamo-report",
     [](auto& d) {
         // Once the journal is rolled back, the report must be the same, byte for byte, as the one
         // on overflow.db.
         hostDb(d, readFile(dataPath("hot/hot.db")));
         writeFile(d / "host.db-journal", readFile(dataPath("hot/hot.db-journal")));
     },
     sameReportAs(withPeriod({"--database", "{dir}/host.db"}), "overflow.db"),
     "exit 0; nothing on stderr; 18 lines of report; the same report as overflow.db"},
};

// GoogleTest accepts only letters, digits and underscores here, so the entry loses its other
// characters: "option.ini" with "Garbage" becomes optionini_Garbage.
INSTANTIATE_TEST_SUITE_P(BadInput, Sweep, testing::ValuesIn(kCases), [](const auto& info) {
    std::string entry = info.param.entry;
    entry.erase(std::remove_if(entry.begin(), entry.end(), [](char c) { return !std::isalnum(c); }),
                entry.end());
    return entry + "_" + info.param.name;
});

}  // namespace
