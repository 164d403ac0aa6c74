// readCommittedSnapshot: the database file and its journal, read as one
// still pair (see snapshot.h).
#include "db/sqlite2/snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>

#include "db/sqliteplus.h"

namespace sqliteplus::sqlite2 {
namespace {

// The whole file, or nothing when it has gone since the look.  A file that
// grows or shrinks meanwhile changes its size, which the second look sees.
std::optional<FileImage> readWhole(const std::string& path, const char* what) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        throwFileError(what, path, errno);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) throwFileError(what, path, errno);
    if (!S_ISREG(st.st_mode)) throwNotRegular(what, path, st.st_mode);

    FileImage bytes(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throwFileError("Can't read", path, errno);
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    bytes.shrink(done);
    return bytes;
}

timespec now(clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return t;
}

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Whether the file's last change falls inside [from, to]: a write then may
// have left no trace in the times we compare.
bool changedWithin(const FileState& state, const timespec& from, const timespec& to) {
    return state.exists && !before(state.changed, from) && !before(to, state.changed);
}

// Waits until the clock that stamps files has passed `moment`.
void waitPast(const timespec& moment) {
    for (int i = 0; i < 100 && !before(moment, now(CLOCK_REALTIME_COARSE)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

Snapshot readCommittedSnapshot(const std::string& path, const std::function<void()>& afterRead) {
    const std::string journalPath = path + "-journal";
    for (int attempt = 1; attempt <= kSnapshotTries; ++attempt) {
        const timespec start = now(CLOCK_REALTIME_COARSE);
        const FilePairState lookBefore = lookAtPair(path);
        const FileState& fileBefore = lookBefore.file;
        const FileState& journalBefore = lookBefore.journal;
        if (!fileBefore.exists) throwFileError("Can't open", path, ENOENT);

        auto image = readWhole(path, "Can't open");
        std::optional<FileImage> journal;
        if (journalBefore.exists) journal = readWhole(journalPath, "Can't read");
        if (afterRead) afterRead();

        const FilePairState lookAfter = lookAtPair(path);
        const FileState& fileAfter = lookAfter.file;
        const FileState& journalAfter = lookAfter.journal;
        const timespec end = now(CLOCK_REALTIME);

        const bool still = image && fileAfter == fileBefore && journalAfter == journalBefore &&
                           journal.has_value() == journalBefore.exists;
        const bool recent =
            changedWithin(fileAfter, start, end) || changedWithin(journalAfter, start, end);
        if (still && !recent) {
            Snapshot snapshot;
            snapshot.image = std::move(*image);
            snapshot.reads = attempt;
            snapshot.files = lookAfter;
            if (journal) {
                std::string_view bytes(reinterpret_cast<const char*>(journal->data()),
                                       journal->size());
                snapshot.journal = rollBackJournal(snapshot.image, bytes);
            }
            return snapshot;
        }
        if (attempt == kSnapshotTries) break;
        if (still) {
            // Only the clock's granularity is in doubt: wait for its next tick.
            waitPast(before(fileAfter.changed, journalAfter.changed) ? journalAfter.changed
                                                                     : fileAfter.changed);
        } else {
            std::this_thread::sleep_for(kSnapshotPause);
        }
    }
    throw ConnectionException(kHostIsWritingMessage);
}

}  // namespace sqliteplus::sqlite2
