// Saving option.ini never harms the file already there: a save that fails
// loses only that run's values, and a process that dies in the middle of a
// save leaves the old file whole.  Each failure is made real in a child
// process: a folder the process may not write to, a file-size limit that
// makes the write fail, and the same limit left to kill the process halfway
// through writing.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/settings.h"
#include "support/fixtures.h"

namespace {

namespace fs = std::filesystem;
using app::SettingsStore;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

const std::string kOldFile =
    "; "
    "kept\n[Tamo]\ninclude-nonreply-questions-to-lowrate-count=0\nclipboard-copytime-history0=5\n";

void pointAt(SettingsStore& store, const fs::path& file) {
    store.setFilePath(file.string());
    store.setSection(SettingsStore::kSection);
}

std::vector<std::string> folderEntries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

enum class Fault { ReadOnlyFolder, WriteFails, DiesWhileWriting };

struct SaveFault {
    const char* name;
    Fault fault;
};

void PrintTo(const SaveFault& c, std::ostream* os) { *os << c.name; }

constexpr int kCannotDropPrivileges = 77;

// Loads, changes every value and saves in a child process under `fault`.
// Returns the child's wait status.
int saveInChild(const fs::path& file, Fault fault) {
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        SettingsStore store;
        pointAt(store, file);
        store.loadAll();
        store.includeUnlearned.value = true;
        for (auto& entry : store.copyTimeHistory) entry.value = 1234567890;
        if (fault == Fault::ReadOnlyFolder && ::geteuid() == 0) {
            // root writes anywhere: become an ordinary user first.
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(kCannotDropPrivileges);
        } else if (fault != Fault::ReadOnlyFolder) {
            rlimit limit{16, 16};  // far less than the new file
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, fault == Fault::WriteFails ? SIG_IGN : SIG_DFL);
        }
        ::_exit(store.saveAll() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

class FailedSave : public ::testing::TestWithParam<SaveFault> {};

TEST_P(FailedSave, LeavesTheOldFileAndItsValues) {
    TempDir tmp;
    const fs::path dir = tmp / "portable";
    fs::create_directory(dir);
    const fs::path file = dir / "option.ini";
    writeFile(file, kOldFile);
    ::chmod(tmp.path().c_str(), 0755);
    ::chmod(file.c_str(), 0644);
    if (GetParam().fault == Fault::ReadOnlyFolder) ::chmod(dir.c_str(), 0555);

    int status = saveInChild(file, GetParam().fault);
    ::chmod(dir.c_str(), 0755);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDropPrivileges)
        GTEST_SKIP() << "cannot run as an ordinary user here";

    if (GetParam().fault == Fault::DiesWhileWriting) {
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child was meant to die inside the write";
        EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    } else {
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << "the save reported success";
        EXPECT_EQ(folderEntries(dir), std::vector<std::string>{"option.ini"})
            << "temporary file left";
    }
    EXPECT_EQ(readFile(file), kOldFile);

    // The next run finds the values of the last good save, and can save.
    SettingsStore next;
    pointAt(next, file);
    next.loadAll();
    EXPECT_FALSE(next.includeUnlearned.value);
    EXPECT_EQ(next.copyTimeHistory[0].value, 5);
    EXPECT_EQ(next.copyTimeHistory[1].value, -1);
    next.copyTimeHistory[1].value = 77;
    ASSERT_TRUE(next.saveAll());
    SettingsStore after;
    pointAt(after, file);
    after.loadAll();
    EXPECT_EQ(after.copyTimeHistory[0].value, 5);
    EXPECT_EQ(after.copyTimeHistory[1].value, 77);
    EXPECT_NE(readFile(file).find("; kept\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedSave,
                         ::testing::Values(SaveFault{"ReadOnlyFolder", Fault::ReadOnlyFolder},
                                           SaveFault{"WriteFails", Fault::WriteFails},
                                           SaveFault{"DiesWhileWriting", Fault::DiesWhileWriting}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsSave, MissingFolderFailsWithoutCreatingAnything) {
    TempDir tmp;
    writeFile(tmp / "not-a-folder", "x");
    SettingsStore store;
    pointAt(store, tmp / "not-a-folder" / "option.ini");
    store.loadAll();
    EXPECT_FALSE(store.saveAll());
    EXPECT_TRUE(store.writeInt("clipboard-copytime-history0", 3));  // failures are not reported...
    EXPECT_FALSE(store.lastWriteSucceeded());                       // ...but can be asked for
    EXPECT_EQ(readFile(tmp / "not-a-folder"), "x");
}

TEST(SettingsSave, UnreadableFileIsNeverWrittenOver) {
    TempDir tmp;
    fs::create_directory(tmp / "option.ini");  // exists, cannot be read as a file
    SettingsStore store;
    pointAt(store, tmp / "option.ini");
    store.loadAll();
    EXPECT_EQ(store.copyTimeHistory[0].value, -1);
    EXPECT_FALSE(store.saveAll());
    EXPECT_TRUE(fs::is_directory(tmp / "option.ini"));
}

TEST(SettingsSave, ReplacesTheFileInsteadOfRewritingIt) {
    TempDir tmp;
    const fs::path file = tmp / "option.ini";
    writeFile(file, kOldFile);
    ::chmod(file.c_str(), 0640);
    fs::create_hard_link(file, tmp / "old-copy");  // sees every in-place write

    SettingsStore store;
    pointAt(store, file);
    store.loadAll();
    store.copyTimeHistory[0].value = 6;
    ASSERT_TRUE(store.saveAll());

    EXPECT_EQ(readFile(tmp / "old-copy"), kOldFile);
    EXPECT_NE(readFile(file).find("clipboard-copytime-history0=6\n"), std::string::npos);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(folderEntries(tmp.path()), (std::vector<std::string>{"old-copy", "option.ini"}));
}

TEST(SettingsSave, LinkedFileIsSavedWhereTheLinkPoints) {
    TempDir tmp;
    fs::create_directory(tmp / "dotfiles");
    writeFile(tmp / "dotfiles" / "orvtamo.ini", kOldFile);
    fs::create_symlink(tmp / "dotfiles" / "orvtamo.ini", tmp / "option.ini");

    SettingsStore store;
    pointAt(store, tmp / "option.ini");
    store.loadAll();
    store.copyTimeHistory[0].value = 8;
    ASSERT_TRUE(store.saveAll());

    EXPECT_TRUE(fs::is_symlink(tmp / "option.ini"));
    EXPECT_NE(readFile(tmp / "dotfiles" / "orvtamo.ini").find("clipboard-copytime-history0=8\n"),
              std::string::npos);
}

}  // namespace
