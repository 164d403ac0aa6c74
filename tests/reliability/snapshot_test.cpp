// The database and its journal are read as one still pair: every kind of
// change the host can make while we read (pages rewritten with the same
// size, the file replaced under its name with its old times put back, a
// journal that appears or goes) makes the reader read again, and a host
// that changes them on every read gets the request to try again after a
// bounded number of reads.  The changes are made between the read and the
// second look, so each case happens on every run.
#include "db/sqlite2/snapshot.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "db/sqliteplus.h"
#include "reliability/host_writer.h"
#include "support/fixtures.h"

namespace {

namespace fs = std::filesystem;
using sqliteplus::sqlite2::kSnapshotTries;
using sqliteplus::sqlite2::readCommittedSnapshot;
using testsupport::dataPath;
using testsupport::readFile;
using testsupport::TempDir;

// One change the host makes to the pair in `dir`.
using Change = std::function<void(const fs::path& dir)>;

void rewriteSameBytes(const fs::path& dir) {
    const fs::path file = dir / "host.db";
    std::string bytes = readFile(file);
    int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(testsupport::writeAt(fd, bytes.substr(1024, 1024), 1024));
    ::close(fd);
}

// The same bytes under the same name, with the old file's times.
void replaceKeepingTimes(const fs::path& dir) {
    const fs::path file = dir / "host.db", fresh = dir / "host.db.new";
    struct stat old {};
    ASSERT_EQ(::stat(file.c_str(), &old), 0);
    testsupport::writeFile(fresh, readFile(file));
    timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, fresh.c_str(), times, 0), 0);
    ASSERT_EQ(::rename(fresh.c_str(), file.c_str()), 0);
}

void journalAppears(const fs::path& dir) {
    if (!fs::exists(dir / "host.db-journal")) testsupport::writeFile(dir / "host.db-journal", "");
}

void journalGoes(const fs::path& dir) { fs::remove(dir / "host.db-journal"); }

struct SnapshotCase {
    const char* name;
    Change change;
    int changedReads;  // reads during which the change is made
    bool startWithJournal;
    int expectedReads;  // 0: the reader gives up
};

void PrintTo(const SnapshotCase& c, std::ostream* os) { *os << c.name; }

class StillPair : public testing::TestWithParam<SnapshotCase> {};

TEST_P(StillPair, ReadsAgainWhileItChanges) {
    const SnapshotCase& c = GetParam();
    TempDir tmp;
    const std::string bytes = readFile(dataPath("basic.db"));
    testsupport::writeFile(tmp / "host.db", bytes);
    if (c.startWithJournal) testsupport::writeFile(tmp / "host.db-journal", "");
    // Past the clock tick of these writes: a file changed within the read's
    // tick is read again, rightly, and would count one read more.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));

    int reads = 0;
    auto afterRead = [&] {
        if (++reads <= c.changedReads) c.change(tmp.path());
    };
    if (c.expectedReads == 0) {
        try {
            readCommittedSnapshot((tmp / "host.db").string(), afterRead);
            ADD_FAILURE() << "read a pair that changed on every read";
        } catch (const sqliteplus::ConnectionException& e) {
            EXPECT_EQ(e.message, "the host program is writing its database; try again");
        }
        EXPECT_EQ(reads, kSnapshotTries);
        return;
    }
    auto snapshot = readCommittedSnapshot((tmp / "host.db").string(), afterRead);
    EXPECT_EQ(reads, c.expectedReads);
    EXPECT_EQ(snapshot.reads, c.expectedReads);
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(snapshot.image.data()),
                            snapshot.image.size()) == bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StillPair,
    testing::Values(SnapshotCase{"Quiet", rewriteSameBytes, 0, false, 1},
                    SnapshotCase{"PagesRewritten", rewriteSameBytes, 2, false, 3},
                    SnapshotCase{"ReplacedKeepingItsTimes", replaceKeepingTimes, 1, false, 2},
                    SnapshotCase{"JournalAppears", journalAppears, 1, false, 2},
                    SnapshotCase{"JournalGoes", journalGoes, 1, true, 2},
                    SnapshotCase{"AlwaysWriting", rewriteSameBytes, 1000, false, 0},
                    SnapshotCase{"AlwaysReplacing", replaceKeepingTimes, 1000, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
