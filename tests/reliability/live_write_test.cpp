// Reading while the host writes.  A child process plays the host: it moves
// a database between two committed versions (basic.db and overflow.db)
// over and over, with a journal as SQLite 2 writes one, pausing inside each
// transaction so that readers find the file torn and the journal hot.
// Meanwhile orvtamo-sql reads the file again and again: every read must
// print one of the two committed answers, or fail with the clear request
// to try again.  Between its runs the snapshot reader itself reads many
// times more: every snapshot must equal one committed version byte for
// byte.  A torn file, a malformed-file error or a hang fails the test.
// A long-lived connection that follows the file meanwhile holds one committed
// version at every moment.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>

#include "db/sqlite2/snapshot.h"
#include "db/sqliteplus.h"
#include "reliability/host_writer.h"
#include "support/fixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::dataPath;
using testsupport::readFile;
using testsupport::TempDir;

const char* const kQuery =
    "SELECT (SELECT count(*) FROM sqlite_master), (SELECT count(*) FROM daily_question_log),"
    " (SELECT sum(qid) FROM daily_question_log), (SELECT count(*) FROM element_info),"
    " (SELECT max(EndTime) FROM daily_log)";

struct ToolRun {
    int status;
    std::string output;  // standard output and error
};

ToolRun orvtamoSql(const fs::path& file) {
    std::string cmd = std::string(ORV_BINARY_DIR) + "/cli/orvtamo-sql '" + file.string() + "' \"" +
                      kQuery + "\" 2>&1";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The host: alternates the file between `a` and `b` until killed.
[[noreturn]] void hostLoop(const std::string& path, const std::string& a, const std::string& b) {
    std::mt19937 random(12345);
    const std::string* from = &a;
    const std::string* to = &b;
    for (;;) {
        auto pause = std::chrono::microseconds(200 + random() % 2000);
        if (!testsupport::writeTransaction(path, *from, *to, 16, pause)) ::_exit(3);
        std::swap(from, to);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
    }
}

// The host loop in a child process for the length of a test.
class Host {
  public:
    Host(const fs::path& file, const std::string& a, const std::string& b) {
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) hostLoop(file.string(), a, b);
    }
    ~Host() { stop(); }
    bool started() const { return pid_ > 0; }
    // Stops it; answers whether it was still writing (not ended by itself).
    bool stop() {
        if (pid_ <= 0) return false;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFSIGNALED(status);
    }

  private:
    pid_t pid_ = -1;
};

void printSeen(const char* what, const std::map<std::string, int>& seen) {
    std::cout << what << ":";
    for (const auto& [kind, n] : seen) std::cout << " " << kind << " " << n;
    std::cout << "\n";
}

TEST(LiveWrite, EveryReadIsACommittedStateOrTryAgain) {
    TempDir tmp;
    const std::string a = readFile(dataPath("basic.db")), b = readFile(dataPath("overflow.db"));
    const fs::path file = tmp / "host.db";

    // The two committed answers, from quiet copies.
    testsupport::writeFile(tmp / "a.db", a);
    testsupport::writeFile(tmp / "b.db", b);
    const ToolRun answerA = orvtamoSql(tmp / "a.db"), answerB = orvtamoSql(tmp / "b.db");
    ASSERT_EQ(answerA.status, 0) << answerA.output;
    ASSERT_EQ(answerB.status, 0) << answerB.output;
    ASSERT_NE(answerA.output, answerB.output);
    const std::string tryAgain = "the host program is writing its database; try again\n";

    testsupport::writeFile(file, a);
    Host host(file, a, b);
    ASSERT_TRUE(host.started());

    std::map<std::string, int> seen;
    const auto deadline = std::chrono::steady_clock::now() + 4s;
    int reads = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        ToolRun r = orvtamoSql(file);
        ++reads;
        if (r.status == 0 && r.output == answerA.output)
            ++seen["A"];
        else if (r.status == 0 && r.output == answerB.output)
            ++seen["B"];
        else if (r.status == 1 && r.output == tryAgain)
            ++seen["try again"];
        else
            ADD_FAILURE() << "read " << reads << ": status " << r.status << ", " << r.output;
        for (int i = 0; i < 20; ++i) {
            try {
                auto snapshot = sqliteplus::sqlite2::readCommittedSnapshot(file.string());
                std::string image(reinterpret_cast<const char*>(snapshot.image.data()),
                                  snapshot.image.size());
                if (image == a || image == b)
                    ++seen[snapshot.journal.hot ? "snapshot through a journal"
                                                : "snapshot of a quiet file"];
                else
                    ADD_FAILURE() << "snapshot of " << image.size() << " bytes is neither version";
            } catch (const sqliteplus::ConnectionException& e) {
                if (e.message + "\n" == tryAgain)
                    ++seen["snapshot: try again"];
                else
                    ADD_FAILURE() << "snapshot failed: " << e.message;
            }
        }
    }
    EXPECT_TRUE(host.stop()) << "the writer stopped by itself";
    printSeen((std::to_string(reads) + " runs of orvtamo-sql").c_str(), seen);
    EXPECT_GT(seen["A"] + seen["B"], 0) << "no read succeeded";
    EXPECT_GT(seen["snapshot through a journal"], 0) << "the readers never met a hot journal";
}

std::string answer(sqliteplus::SqliteConnection& connection) {
    auto cursor = connection.createStatement()->query(kQuery);
    std::string out;
    while (cursor->next())
        for (int i = 0; i < cursor->getColumnCount(); ++i) out += cursor->getString(i) + "\t";
    return out;
}

// Each new copy is one committed version; a read that meets the host writing
// fails with the request to try again and leaves the copy as it was.
TEST(LiveWrite, AFollowingConnectionAlwaysHoldsACommittedVersion) {
    TempDir tmp;
    const std::string a = readFile(dataPath("basic.db")), b = readFile(dataPath("overflow.db"));
    const fs::path file = tmp / "host.db";
    testsupport::writeFile(tmp / "a.db", a);
    testsupport::writeFile(tmp / "b.db", b);
    std::string answerA, answerB;
    {
        sqliteplus::SqliteConnection quietA, quietB;
        quietA.open((tmp / "a.db").string());
        quietB.open((tmp / "b.db").string());
        answerA = answer(quietA);
        answerB = answer(quietB);
    }
    ASSERT_NE(answerA, answerB);

    testsupport::writeFile(file, a);
    sqliteplus::SqliteConnection connection;
    connection.open(file.string());
    Host host(file, a, b);
    ASSERT_TRUE(host.started());

    std::map<std::string, int> seen;
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string before = answer(connection);
        try {
            ++seen[connection.refresh() ? "new copy" : "unchanged"];
        } catch (const sqliteplus::ConnectionException& e) {
            if (e.message == sqliteplus::sqlite2::kHostIsWritingMessage)
                ++seen["try again"];
            else
                ADD_FAILURE() << "refresh failed: " << e.message;
            EXPECT_EQ(answer(connection), before) << "a failed read changed the copy";
        }
        const std::string now = answer(connection);
        if (now != answerA && now != answerB)
            ADD_FAILURE() << "the copy is neither version: " << now;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(host.stop()) << "the writer stopped by itself";
    printSeen("refreshes", seen);
    EXPECT_GT(seen["new copy"], 0) << "the connection never followed the file";
    EXPECT_EQ(connection.copiesMade(), 1 + seen["new copy"]);
}

}  // namespace
