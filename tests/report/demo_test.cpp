// The demo database `make run` shows a newcomer: orvtamo-make-demo writes an
// SQLite 2 file (the format the host keeps) and a Wine prefix naming it, and
// orvtamo-report, finding both through the prefix alone, reports sessions in
// its default period, the last 24 hours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support.h"

namespace {

using namespace testsupport;

TEST(Demo, ItsHostFileIsSqlite2AndTheLast24HoursHoldSessions) {
    const std::string dir = ScratchPath("demo");
    RunResult made = RunProgram({ORV_MAKE_DEMO, dir});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(readFile(dir + "/demo.db").substr(0, 48),
              std::string("** This file contains an SQLite 2.1 database **\0", 48));

    RunResult users = RunReportCli({"--list-users"}, dir + "/wine");
    ASSERT_EQ(users.status, 0) << users.err;
    EXPECT_EQ(users.out, "1\t山田太郎\n2\tsuzuki\n3\tTanaka Ken\n");

    RunResult run = RunReportCli({"--verbose"}, dir + "/wine");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string mark = "\n学習時間 : ";
    const size_t at = run.err.find(mark);
    ASSERT_NE(at, std::string::npos) << run.err;
    EXPECT_GT(std::atoi(run.err.c_str() + at + mark.size()), 0) << run.err;
    const size_t sets = run.out.find("使用問題集 : ");
    ASSERT_NE(sets, std::string::npos) << run.out;
    EXPECT_NE(run.out.substr(sets, run.out.find('\n', sets) - sets).find("問題集/例題セットA"),
              std::string::npos)
        << run.out;
}

}  // namespace
