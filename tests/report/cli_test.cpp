// orvtamo-report as a user meets it: its usage errors (exit 2) and failures
// (exit 1), each one line on standard error; the accepted time forms; the
// choice of user by name and of set by path; the lists; and the report's
// line ends and quiet standard error without --verbose.
#include <gtest/gtest.h>

#include <ctime>

#include "support.h"
#include "support/wine_prefix.h"

namespace {

using namespace testing_support;

const std::string kFrom = "@1141657200";  // the period of the golden basic-01
const std::string kTo = "@1143471599";

std::vector<std::string> Basic(std::vector<std::string> more) {
    std::vector<std::string> args = {"--database", GoldenDatabase("basic")};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

bool IsOneErrorLine(const std::string& err) {
    return err.rfind("orvtamo-report: ", 0) == 0 && !err.empty() && err.back() == '\n' &&
           err.find('\n') == err.size() - 1;
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;  // after --database basic (unless it says otherwise)
    bool withDatabase = true;
};

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, ExitTwoWithOneLine) {
    const auto& c = GetParam();
    RunResult run = RunReportCli(c.withDatabase ? Basic(c.args) : c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(IsOneErrorLine(run.err)) << run.err;
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cli, UsageErrors,
    ::testing::Values(
        UsageCase{"february_30", {"--uid", "1", "--from", "2026-02-30"}},
        UsageCase{"hour_24", {"--uid", "1", "--to", "2026-01-01 24:00"}},
        UsageCase{"second_60", {"--uid", "1", "--to", "2026-01-01 10:00:60"}},
        UsageCase{"short_month", {"--uid", "1", "--from", "2026-1-01"}},
        UsageCase{"t_separator", {"--uid", "1", "--from", "2026-01-01T10:00"}},
        UsageCase{"at_letters", {"--uid", "1", "--from", "@abc"}},
        UsageCase{"at_alone", {"--uid", "1", "--to", "@"}},
        UsageCase{"empty_time", {"--uid", "1", "--from", ""}},
        UsageCase{"at_trailing", {"--uid", "1", "--to", "@12x"}},
        UsageCase{"unknown_preset", {"--uid", "1", "--preset", "fortnight"}},
        UsageCase{"unknown_scope", {"--uid", "1", "--scope", "some"}},
        UsageCase{"no_user", {"--from", kFrom}}, UsageCase{"empty_user", {"--user", ""}},
        UsageCase{"unknown_user", {"--user", "nobody"}},
        UsageCase{"user_and_uid", {"--user", "suzuki", "--uid", "2"}},
        UsageCase{"unknown_set", {"--uid", "1", "--set", "問題集/無い"}},
        UsageCase{"set_scope_without_set", {"--uid", "1", "--scope", "set"}},
        UsageCase{"set_with_scope_all", {"--uid", "1", "--scope", "all", "--sid", "103"}},
        UsageCase{"set_and_sid", {"--uid", "1", "--set", "問題集/例題セットA", "--sid", "103"}},
        UsageCase{"both_unlearned_flags",
                  {"--uid", "1", "--include-unlearned", "--exclude-unlearned"}},
        UsageCase{"unknown_option", {"--uid", "1", "--colour"}},
        UsageCase{"no_database", {"--uid", "1"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cli, DatabaseThatCannotBeOpenedExitsOne) {
    for (const std::string& path :
         {ScratchPath("no-such.db"), std::string(ORV_TEST_DATA) + "/basic.sql",
          std::string(ORV_TEST_DATA)}) {
        RunResult run = RunReportCli({"--database", path, "--uid", "1"});
        EXPECT_EQ(run.status, 1) << path;
        EXPECT_TRUE(IsOneErrorLine(run.err)) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(Cli, FailedAnalysisExitsOne) {
    // Without a `section` table the never-studied count cannot be read.
    std::string path = ScratchPath("cli-no-section.db");
    BuildDatabase(path,
                  ReadFile(std::string(ORV_TEST_DATA) + "/basic.sql") + ";DROP TABLE section;");
    RunResult run = RunReportCli({"--database", path, "--uid", "1", "--from", kFrom, "--to", kTo});
    std::remove(path.c_str());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The database layer's own lines may come first; the last is ours.
    std::string last = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
    EXPECT_TRUE(IsOneErrorLine(last)) << run.err;
    EXPECT_NE(last.find("解析に失敗しました。"), std::string::npos) << last;
}

// The period's bounds as the analysis reports them ("期間 : S to E").
std::string PeriodLine(const RunResult& run) {
    std::size_t at = run.err.find("期間 : ");
    return at == std::string::npos ? "" : run.err.substr(at, run.err.find('\n', at) - at);
}

TEST(Cli, AcceptsEveryTimeForm) {
    struct Case {
        const char* text;
        int64_t seconds;
    };
    // 2006-03-10 09:00 in Asia/Tokyo is 1141948800.
    const Case cases[] = {{"2006-03-10", 1141948800 - 9 * 3600}, {"2006-03-10 09:00", 1141948800},
                          {"2006-03-10 09:00:30", 1141948830},   {"2004-02-29 00:00", 1077980400},
                          {"@1141948800", 1141948800},           {"@0", 0}};
    for (const auto& c : cases) {
        RunResult run =
            RunReportCli(Basic({"--uid", "1", "--verbose", "--from", c.text, "--to", kTo}));
        ASSERT_EQ(run.status, 0) << c.text << ": " << run.err;
        EXPECT_EQ(PeriodLine(run), "期間 : " + std::to_string(c.seconds) + " to 1143471599")
            << c.text;
    }
}

TEST(Cli, ReportHasLfLineEndsAndQuietStandardErrorByDefault) {
    RunResult run = RunReportCli(Basic({"--uid", "1", "--from", kFrom, "--to", kTo}));
    ASSERT_EQ(run.status, 0) << run.err;
    std::string expected;
    for (char c : ReadFile(std::string(ORV_TEST_DATA) + "/reports/basic-01.txt"))
        if (c != '\r') expected += c;
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
}

TEST(Cli, PicksUserByNamePrefixIgnoringCase) {
    auto reportFor = [](std::vector<std::string> who) {
        who.insert(who.end(), {"--from", kFrom, "--to", kTo});
        RunResult run = RunReportCli(Basic(who));
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    };
    // Users in table order: 1 山田太郎, 2 suzuki, 3 Suzuki Hanako.
    std::string user1 = reportFor({"--uid", "1"});
    std::string user2 = reportFor({"--uid", "2"});
    ASSERT_NE(user1, user2);
    EXPECT_EQ(reportFor({"--user", "SUZ"}), user2);
    EXPECT_EQ(reportFor({"--user", "suzuki"}), user2);
    EXPECT_EQ(reportFor({"--user", "山田"}), user1);
    EXPECT_EQ(reportFor({"--user", "suzuki h"}), reportFor({"--uid", "3"}));
}

TEST(Cli, ChosenSetByPathEqualsById) {
    std::vector<std::string> period = {"--uid", "1", "--from", kFrom, "--to", kTo, "--crlf"};
    auto byPath = period, byId = period;
    byPath.insert(byPath.end(), {"--set", "問題集/例題セットA"});
    byId.insert(byId.end(), {"--scope", "set", "--sid", "103"});
    RunResult path = RunReportCli(Basic(byPath));
    RunResult id = RunReportCli(Basic(byId));
    ASSERT_EQ(path.status, 0) << path.err;
    EXPECT_EQ(path.out, id.out);
    EXPECT_NE(path.out.find("使用問題集 : 問題集/例題セットA\r\n"), std::string::npos);
    EXPECT_NE(path.out.find("進行状況 : \r\n"), std::string::npos);
}

TEST(Cli, ListsUsersAndSets) {
    RunResult users = RunReportCli(Basic({"--list-users"}));
    EXPECT_EQ(users.status, 0);
    EXPECT_EQ(users.out, "1\t山田太郎\n2\tsuzuki\n3\tSuzuki Hanako\n");
    RunResult sets = RunReportCli(Basic({"--list-sets"}));
    EXPECT_EQ(sets.status, 0);
    EXPECT_EQ(sets.out,
              "101\tSmartLearning/1\n103\t問題集/例題セットA\n104\t問題集/例題セットB\n"
              "107\tLevel 1/Unit 1/Words 1\n");
}

// Without --database and a user the host's registry supplies them, and the
// last-used set for --scope set; options still win over it.
TEST(Cli, DefaultsComeFromTheHostRegistry) {
    testsupport::WinePrefix prefix;
    testsupport::writeFile(prefix.makeFile("Orv/Data/study.db"), ReadFile(GoldenDatabase("basic")));
    prefix.writeUserReg(testsupport::hostKey("config") +
                        "\"database-path\"=\"C:\\\\orv\\\\data\\\\STUDY.DB\"\n"
                        "\"last-section\"=\"Level 1/Unit 1/Words 1\"\n" +
                        testsupport::hostKey("settings\\\\1") + "\"user-name\"=\"SUZ\"\n");
    const std::string wine = prefix.root().string();
    std::vector<std::string> period = {"--from", kFrom, "--to", kTo};
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.end(), period.begin(), period.end());
        return more;
    };

    RunResult defaults = RunReportCli(with({}), wine);
    ASSERT_EQ(defaults.status, 0) << defaults.err;
    EXPECT_EQ(defaults.out, RunReportCli(Basic(with({"--uid", "2"}))).out);

    RunResult named = RunReportCli(with({"--user", "山田"}), wine);
    EXPECT_EQ(named.out, RunReportCli(Basic(with({"--uid", "1"}))).out);

    RunResult lastSet = RunReportCli(with({"--scope", "set"}), wine);
    ASSERT_EQ(lastSet.status, 0) << lastSet.err;
    EXPECT_EQ(lastSet.out, RunReportCli(Basic(with({"--uid", "2", "--sid", "107"}))).out);

    RunResult missing = RunReportCli(with({"--database", ScratchPath("absent.db")}), wine);
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(IsOneErrorLine(missing.err)) << missing.err;
}

}  // namespace
