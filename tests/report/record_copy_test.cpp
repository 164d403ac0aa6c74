// orvtamo-report's copy-time history: --record-copy records the period's end
// in option.ini as the window's copy does (newest first, ten at most, the
// rest of the file kept), --from last-copy starts where the last recorded
// report ended, and a report or a save that fails leaves the file whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "app/settings.h"
#include "support.h"
#include "support/fixtures.h"
#include "support/host_file.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;
using Slots = std::array<int32_t, 10>;

const int64_t kFrom = 1141657200;  // the period of the golden basic-01
const int64_t kTo = 1143471599;

std::string At(int64_t t) { return "@" + std::to_string(t); }

// A report of the golden basic database for user 1 ending at `to`, with the
// settings file `settings` and more options.
std::vector<std::string> ReportArgs(const std::string& settings, const std::string& from,
                                    int64_t to, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--database", GoldenDatabase("basic"),
                                     "--uid",      "1",
                                     "--from",     from,
                                     "--to",       At(to),
                                     "--settings", settings};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The ten history slots of option.ini, as the window loads them.
Slots HistorySlots(const std::string& file) {
    app::SettingsStore store;
    store.setFilePath(file);
    store.setSection(app::SettingsStore::kSection);
    store.loadAll();
    return store.copyTimeHistoryValues();
}

std::string IniWithHistory(const Slots& slots) {
    std::string text =
        "; written by hand\n[Other]\nname=value\n\n; the analyser's own\n[Tamo]\n"
        "include-nonreply-questions-to-lowrate-count=0\n";
    for (int i = 0; i < 10; ++i)
        text += "clipboard-copytime-history" + std::to_string(i) + "=" + std::to_string(slots[i]) +
                "\n";
    return text + "extra-key=kept\n[Last]\n; closing comment\n";
}

bool IsOneErrorLine(const std::string& err) {
    return err.rfind("orvtamo-report: ", 0) == 0 && err.find('\n') == err.size() - 1;
}

// The analysis's period line ("期間 : S to E") of a --verbose run.
std::string PeriodLine(const RunResult& run) {
    std::size_t at = run.err.find("期間 : ");
    return at == std::string::npos ? "" : run.err.substr(at, run.err.find('\n', at) - at);
}

TEST(RecordCopy, NextReportStartsWhereTheRecordedOneEnded) {
    const testsupport::TempDir dir;
    const std::string settings = (dir / "chain.ini").string();  // created by the first record
    const int64_t second = kTo + 7 * 86400, third = second + 86400;

    RunResult first = RunReportCli(ReportArgs(settings, At(kFrom), kTo, {"--record-copy"}));
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, RunReportCli(ReportArgs(settings, At(kFrom), kTo)).out);
    EXPECT_EQ(HistorySlots(settings), (Slots{int32_t(kTo), -1, -1, -1, -1, -1, -1, -1, -1, -1}));

    RunResult next =
        RunReportCli(ReportArgs(settings, "last-copy", second, {"--record-copy", "--verbose"}));
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(PeriodLine(next), "期間 : " + std::to_string(kTo) + " to " + std::to_string(second));
    EXPECT_EQ(HistorySlots(settings),
              (Slots{int32_t(second), int32_t(kTo), -1, -1, -1, -1, -1, -1, -1, -1}));

    // Without --record-copy the history is only read.
    RunResult look = RunReportCli(ReportArgs(settings, "last-copy", third, {"--verbose"}));
    ASSERT_EQ(look.status, 0) << look.err;
    EXPECT_EQ(PeriodLine(look),
              "期間 : " + std::to_string(second) + " to " + std::to_string(third));
    EXPECT_EQ(HistorySlots(settings),
              (Slots{int32_t(second), int32_t(kTo), -1, -1, -1, -1, -1, -1, -1, -1}));
}

TEST(RecordCopy, RecordsAtTheFrontAsTheWindowDoesAndKeepsTheRestOfTheFile) {
    const int32_t a = 1141000000, b = 1142000000;
    const struct {
        const char* name;
        Slots before, after;  // after recording kTo
    } cases[] = {
        {"full: the oldest goes",
         {a + 9, a + 8, a + 7, a + 6, a + 5, a + 4, a + 3, a + 2, a + 1, a},
         {int32_t(kTo), a + 9, a + 8, a + 7, a + 6, a + 5, a + 4, a + 3, a + 2, a + 1}},
        {"gaps close up",
         {a, -1, 0, b, -1, -1, -1, -1, -1, -1},
         {int32_t(kTo), a, b, -1, -1, -1, -1, -1, -1, -1}},
        {"the same end twice",
         {int32_t(kTo), -1, -1, -1, -1, -1, -1, -1, -1, -1},
         {int32_t(kTo), int32_t(kTo), -1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string settings = ScratchPath("front.ini");
        testsupport::writeFile(settings, IniWithHistory(c.before));
        RunResult run =
            RunReportCli(ReportArgs(settings, At(kFrom), kTo, {"--record-copy", "--html"}));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(HistorySlots(settings), c.after);
        const std::string text = readFile(settings);
        for (const char* kept :
             {"; written by hand\n", "[Other]\n", "name=value\n", "; the analyser's own\n",
              "include-nonreply-questions-to-lowrate-count=0\n", "extra-key=kept\n", "[Last]\n",
              "; closing comment\n"})
            EXPECT_NE(text.find(kept), std::string::npos) << kept << " lost from:\n" << text;
    }
}

// A hand-written file: the save changes the history's lines only; every
// other line (comments, blank lines, spacing, other sections, the order)
// stays byte for byte, in the file's own line ends; missing history keys
// are added after the section's last entry.
TEST(RecordCopy, HandWrittenFileKeepsEveryOtherLineByteForByte) {
    for (const std::string eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol == "\n" ? "LF" : "CR LF");
        std::string original;
        for (const char* line :
             {"; OrvTamo settings, by hand", "", "[Window]", "  left = 10", "", "",
              "; the analyser's own:", "[tamo]", "clipboard-copytime-history1 = 1141000000",
              "include-nonreply-questions-to-lowrate-count=0", "  ; note within",
              "clipboard-copytime-history0=1142000000", "", "; before the last section", "[Last]",
              "k=v"})
            original += line + eol;
        const std::string settings = ScratchPath("hand.ini");
        testsupport::writeFile(settings, original);
        RunResult run = RunReportCli(ReportArgs(settings, At(kFrom), kTo, {"--record-copy"}));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(HistorySlots(settings),
                  (Slots{int32_t(kTo), 1142000000, 1141000000, -1, -1, -1, -1, -1, -1, -1}));

        // The lines without the history's, and where the history's stand.
        auto split = [&eol](const std::string& text) {
            std::pair<std::string, std::vector<size_t>> out;
            size_t index = 0;
            for (size_t at = 0; at < text.size(); ++index) {
                size_t end = text.find(eol, at);
                end = end == std::string::npos ? text.size() : end + eol.size();
                const std::string line = text.substr(at, end - at);
                if (line.rfind("clipboard-copytime-history", 0) == 0)
                    out.second.push_back(index);
                else
                    out.first += line;
                at = end;
            }
            return out;
        };
        const auto [before, beforeAt] = split(original);
        const auto [after, afterAt] = split(readFile(settings));
        EXPECT_EQ(after, before);
        // history1 and history0 where they were, 2 to 9 after the last entry.
        EXPECT_EQ(afterAt, (std::vector<size_t>{8, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    }
}

// A save that cannot replace the file: a read-only file (root writes one
// anyway, so the program then runs as an ordinary user, from a copy in a
// folder anyone may enter), and a settings path below a regular file (no
// folder to write in, for root too).
TEST(RecordCopy, FailedSaveExitsOneAndLeavesTheFileWhole) {
    testsupport::TempDir tmp;
    ::chmod(tmp.path().c_str(), 0755);
    const std::string program = (tmp / "orvtamo-report").string(),
                      database = (tmp / "basic.db").string();
    fs::copy_file(ORV_REPORT_CLI, program);
    fs::copy_file(GoldenDatabase("basic"), database);
    const std::string readOnly = (tmp / "option.ini").string(),
                      blocker = (tmp / "blocker").string();
    const std::string old = IniWithHistory({1142000000, -1, -1, -1, -1, -1, -1, -1, -1, -1});
    testsupport::writeFile(readOnly, old);
    ::chmod(readOnly.c_str(), 0444);
    testsupport::writeFile(blocker, old);

    const struct {
        const char* name;
        std::string settings;  // given to --settings
        std::string file;      // what must stay as it was
        bool ordinaryUser;
        const char* unlearned;  // as the file's 未学習 flag gives it (none there: the default)
    } cases[] = {
        {"read-only file", readOnly, readOnly, ::geteuid() == 0, "--exclude-unlearned"},
        {"path below a regular file", blocker + "/option.ini", blocker, false,
         "--include-unlearned"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv;
        if (c.ordinaryUser)
            argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        std::vector<std::string> args = ReportArgs(c.settings, At(kFrom), kTo, {"--record-copy"});
        args[1] = database;
        argv.push_back(program);
        argv.insert(argv.end(), args.begin(), args.end());
        RunResult run = RunProgram(argv);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(IsOneErrorLine(run.err)) << run.err;
        EXPECT_NE(run.err.find("not recorded"), std::string::npos) << run.err;
        EXPECT_EQ(
            run.out,
            RunReportCli(ReportArgs(ScratchPath("unused.ini"), At(kFrom), kTo, {c.unlearned})).out);
        EXPECT_EQ(readFile(c.file), old);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 4)
        << "a temporary file was left";
}

TEST(RecordCopy, FailedReportRecordsNothing) {
    const std::string noSection = ScratchPath("no-section.db");
    testsupport::buildHostFile(
        readFile(std::string(ORV_TEST_DATA) + "/basic.sql") + ";DROP TABLE section;", noSection);
    const std::string settings = ScratchPath("untouched.ini");
    const std::string old = IniWithHistory({1142000000, -1, -1, -1, -1, -1, -1, -1, -1, -1});
    const struct {
        const char* name;
        std::vector<std::string> change;  // option and value replacing the ones of ReportArgs
        int status;
    } cases[] = {
        {"analysis fails", {"--database", noSection}, 1},
        {"bad user id", {"--uid", "x"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile(settings, old);
        // Without section the never-studied count fails: asked for here,
        // over the file's flag.
        std::vector<std::string> args =
            ReportArgs(settings, "last-copy", kTo, {"--record-copy", "--include-unlearned"});
        *(std::find(args.begin(), args.end(), c.change[0]) + 1) = c.change[1];
        RunResult run = RunReportCli(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(readFile(settings), old);
    }
}

// Without --include-unlearned or --exclude-unlearned the report counts
// never-studied questions as the settings file's 未学習 flag says, as the
// window's checkbox starts; either option wins over the file.
TEST(RecordCopy, UnlearnedDefaultFollowsTheSettingsFile) {
    const std::string include =
        RunReportCli(ReportArgs(ScratchPath("none.ini"), At(kFrom), kTo, {"--include-unlearned"}))
            .out;
    const std::string exclude =
        RunReportCli(ReportArgs(ScratchPath("none.ini"), At(kFrom), kTo, {"--exclude-unlearned"}))
            .out;
    ASSERT_NE(include, exclude);
    const struct {
        const char* file;  // "" : no file
        std::vector<std::string> flag;
        const std::string& report;
    } cases[] = {
        {"", {}, include},
        {"[Tamo]\n", {}, include},
        {"[Tamo]\ninclude-nonreply-questions-to-lowrate-count=0\n", {}, exclude},
        {"[Tamo]\ninclude-nonreply-questions-to-lowrate-count=1\n", {}, include},
        {"[Tamo]\ninclude-nonreply-questions-to-lowrate-count=0\n",
         {"--include-unlearned"},
         include},
        {"[Tamo]\ninclude-nonreply-questions-to-lowrate-count=1\n",
         {"--exclude-unlearned"},
         exclude},
    };
    const std::string settings = ScratchPath("flag.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.flag.empty() ? "" : c.flag[0]));
        std::remove(settings.c_str());
        if (*c.file) testsupport::writeFile(settings, c.file);
        RunResult run = RunReportCli(ReportArgs(settings, At(kFrom), kTo, c.flag));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.report);
        EXPECT_EQ(readFile(settings), c.file) << "the settings file was written";
    }
}

TEST(RecordCopy, LastCopyWithoutHistoryIsAUsageError) {
    const std::string absent = ScratchPath("absent.ini"), empty = ScratchPath("empty.ini");
    testsupport::writeFile(empty, IniWithHistory({-1, 0, -5, -1, -1, -1, -1, -1, -1, -1}));
    for (const std::string& settings : {absent, empty}) {
        SCOPED_TRACE(settings);
        RunResult run = RunReportCli(ReportArgs(settings, "last-copy", kTo, {"--record-copy"}));
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(IsOneErrorLine(run.err)) << run.err;
        EXPECT_NE(run.err.find("last-copy"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(fs::exists(absent));
}

}  // namespace
