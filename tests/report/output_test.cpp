// Where orvtamo-report's files go, for each file it writes (the study
// history's CSV, the charts' picture, the settings saved by --record-copy)
// and each kind of thing its path may name: a file is replaced whole
// through a rename (a link kept), a FIFO or a device is written into and
// stays what it was, a folder is refused untouched; a full device fails with
// one line.  "-" is standard output, which then carries that output instead
// of the report.  Devices are made in the test's own folder (mknod, as
// root); no test points at the real /dev.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <thread>

#include "app/settings.h"
#include "support.h"
#include "support/fixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

enum class Output { Series, Chart, Settings };
enum class Target { NewPath, RegularFile, LinkToFile, FifoWithReader, NullDevice, Folder, Full };

const char* Name(Output o) {
    return o == Output::Series ? "series" : o == Output::Chart ? "chart" : "settings";
}

bool IsOneErrorLine(const std::string& err) {
    return err.rfind("orvtamo-report: ", 0) == 0 && err.find('\n') == err.size() - 1;
}

std::vector<std::string> Basic01(std::vector<std::string> more) {
    std::vector<std::string> args = CliArguments(LoadFixtureRequest("basic-01"));
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::vector<std::string> OutputArgs(Output output, const std::string& path) {
    switch (output) {
        case Output::Series:
            return {"--series", path};
        case Output::Chart:
            return {"--chart", path};
        case Output::Settings:
            return {"--record-copy", "--settings", path};
    }
    return {};
}

// The period end of basic-01, as --record-copy records it.
std::string RecordedEntry() {
    return "clipboard-copytime-history0=" + std::to_string(LoadFixtureRequest("basic-01").end);
}

// Reads a FIFO to its end in a thread of its own.  release() lets a reader
// still waiting for a writer go (the program refused to write).  The reader
// may not have opened its end yet when release() comes (a loaded machine):
// a writer cannot open a FIFO without a reader, so release() keeps trying
// until its open meets the reader or the reader is done.
class FifoReader {
  public:
    explicit FifoReader(std::string path) : path_(std::move(path)) {
        result_ = std::async(std::launch::async, [this] {
            std::string bytes;
            int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return bytes;
            char buf[8192];
            for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, size_t(n));
            ::close(fd);
            return bytes;
        });
    }
    std::string release() {
        while (result_.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
            int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                break;
            }
        }
        return result_.get();
    }

  private:
    std::string path_;
    std::future<std::string> result_;
};

bool IsKind(const fs::path& path, mode_t kind) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

TEST(OutputTargets, EachOutputFollowsTheRuleForEveryKindOfTarget) {
    std::vector<Output> outputs = {Output::Series, Output::Settings};
#ifdef ORV_HAVE_CHART_PLUGIN
    outputs.push_back(Output::Chart);
#endif
    const bool root = ::geteuid() == 0;
    if (!root) std::cout << "not root: no devices made (mknod), their rows are skipped\n";

    // The references in a folder of this test's own: --record-copy adds to a
    // settings file that is already there.
    const testsupport::TempDir references;
    for (Output output : outputs) {
        // What the output holds, written to a new file.
        const std::string reference =
            (references / (std::string("reference-") + Name(output) + ".png")).string();
        RunResult made = RunReportCli(Basic01(OutputArgs(output, reference)));
        ASSERT_EQ(made.status, 0) << made.err;
        const std::string expected = readFile(reference);
        ASSERT_FALSE(expected.empty());
        if (output == Output::Settings) {
            ASSERT_NE(expected.find(RecordedEntry()), std::string::npos) << expected;
        }
        // A file that held "old contents": the settings keep that line.
        const std::string replaced =
            output == Output::Settings ? "old contents\n" + expected : expected;

        const struct {
            const char* name;
            Target target;
            int status;
            bool needsRoot;
        } cases[] = {
            {"new path", Target::NewPath, 0, false},
            {"regular file", Target::RegularFile, 0, false},
            {"link to a regular file", Target::LinkToFile, 0, false},
            // A settings file must be read before it is written: a FIFO is not.
            {"FIFO with a reader", Target::FifoWithReader, output == Output::Settings ? 1 : 0,
             false},
            {"character device", Target::NullDevice, 0, true},
            {"folder", Target::Folder, 1, false},
            {"full device", Target::Full, 1, true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(Name(output)) + ", " + c.name);
            if (c.needsRoot && !root) continue;
            testsupport::TempDir dir;
            const fs::path path = dir / "out.png", linked = dir / "file.png";
            std::optional<FifoReader> reader;
            switch (c.target) {
                case Target::NewPath:
                    break;
                case Target::RegularFile:
                    testsupport::writeFile(path, "old contents\n");
                    break;
                case Target::LinkToFile:
                    testsupport::writeFile(linked, "old contents\n");
                    fs::create_symlink("file.png", path);
                    break;
                case Target::FifoWithReader:
                    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
                    reader.emplace(path.string());
                    break;
                case Target::NullDevice:
                    ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
                    break;
                case Target::Folder:
                    fs::create_directory(path);
                    break;
                case Target::Full:
                    ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
                    break;
            }

            RunResult run = RunReportCli(Basic01(OutputArgs(output, path.string())));
            const std::string read = reader ? reader->release() : std::string();
            EXPECT_EQ(run.status, c.status) << run.err;
            if (c.status == 0) {
                EXPECT_EQ(run.err, "");
            } else {
                EXPECT_TRUE(IsOneErrorLine(run.err)) << run.err;
            }

            switch (c.target) {
                case Target::NewPath:
                    EXPECT_TRUE(IsKind(path, S_IFREG));
                    EXPECT_EQ(readFile(path), expected);
                    break;
                case Target::RegularFile:
                    EXPECT_TRUE(IsKind(path, S_IFREG));
                    EXPECT_EQ(readFile(path), replaced);
                    break;
                case Target::LinkToFile:
                    EXPECT_TRUE(IsKind(path, S_IFLNK));
                    EXPECT_EQ(readFile(linked), replaced);
                    break;
                case Target::FifoWithReader:
                    EXPECT_TRUE(IsKind(path, S_IFIFO));
                    EXPECT_EQ(read, c.status == 0 ? expected : "");
                    break;
                case Target::NullDevice:
                case Target::Full:
                    EXPECT_TRUE(IsKind(path, S_IFCHR));
                    break;
                case Target::Folder:
                    EXPECT_TRUE(IsKind(path, S_IFDIR));
                    EXPECT_TRUE(fs::is_empty(path));
                    break;
            }
            // Nothing else is left in the folder (no temporary file).
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(dir.path()))
                names.push_back(entry.path().filename().string());
            std::sort(names.begin(), names.end());
            const std::vector<std::string> expectedNames =
                c.target == Target::LinkToFile ? std::vector<std::string>{"file.png", "out.png"}
                                               : std::vector<std::string>{"out.png"};
            EXPECT_EQ(names, expectedNames);
        }
    }
}

TEST(OutputTargets, DashIsStandardOutputInsteadOfTheReport) {
    const std::string csv = ScratchPath("dash.csv");
    ASSERT_EQ(RunReportCli(Basic01({"--series", csv})).status, 0);
    std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--series", "-", "--step", "week"}, ""},
        {{"--series", "-"}, readFile(csv)},
    };
#ifdef ORV_HAVE_CHART_PLUGIN
    cases.push_back({{"--chart", "-"}, "\x89PNG\r\n\x1a\n"});
#endif
    for (const auto& [args, expected] : cases) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        RunResult run = RunReportCli(Basic01(args));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        if (args[0] == "--chart") {
            EXPECT_EQ(run.out.substr(0, expected.size()), expected);
        } else if (!expected.empty()) {
            EXPECT_EQ(run.out, expected);
        } else {
            EXPECT_EQ(run.out.rfind("time,date,", 0), 0u) << run.out;
        }
    }

    // The file standard output already goes to, named through the process's
    // own descriptor: written where the stream stands, the report after it.
    RunResult own = RunReportCli(Basic01({"--series", "/proc/self/fd/1"}));
    ASSERT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(own.out, readFile(csv) + RunReportCli(Basic01({})).out);

    RunResult both = RunReportCli(Basic01({"--series", "-", "--chart", "-"}));
    EXPECT_EQ(both.status, 2);
    EXPECT_TRUE(IsOneErrorLine(both.err)) << both.err;
    EXPECT_NE(both.err.find("--series and --chart"), std::string::npos) << both.err;
    EXPECT_EQ(both.out, "");
}

// Every option that reads the settings file says which file cannot be read
// and why, before anything is written.
TEST(OutputTargets, SettingsThatCannotBeReadFailWithTheirPathAndReason) {
    testsupport::TempDir dir;
    const fs::path folder = dir / "folder.ini", fifo = dir / "fifo.ini";
    fs::create_directory(folder);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const struct {
        const char* name;
        fs::path settings;
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {"folder, --from last-copy", folder, {"--from", "last-copy"}, "it is a folder"},
        {"folder, --record-copy", folder, {"--record-copy"}, "it is a folder"},
        {"FIFO, --from last-copy", fifo, {"--from", "last-copy"}, "FIFO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--database", GoldenDatabase("basic"), "--uid", "1",
                                         "--settings", c.settings.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult run = RunReportCli(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(IsOneErrorLine(run.err)) << run.err;
        EXPECT_NE(run.err.find(c.settings.string()), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(IsKind(fifo, S_IFIFO));
}

}  // namespace
