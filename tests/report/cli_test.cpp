// orvtamo-report as a user meets it: its usage errors (exit 2) and failures
// (exit 1), each one line on standard error; the accepted time forms; the
// choice of user by name and of set by path; the lists; and the report's
// line ends and quiet standard error without --verbose.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "support.h"
#include "support/host_file.h"
#include "support/wine_prefix.h"

namespace {

using namespace testsupport;

// In Asia/Tokyo these are 2006-03-07 00:00:00 and 2006-03-27 23:59:59, both ends included. Seconds
// after @ mean the same in every time zone, so tests that use them do not depend on TZ.
const std::string kFrom = "@1141657200";  // the period of the golden basic-01
const std::string kTo = "@1143471599";

// Puts the golden database in front of the given options. No user is added, so a caller that
// passes neither --uid nor --user tests the run without one.
std::vector<std::string> Basic(std::vector<std::string> more) {
    std::vector<std::string> args = {"--database", GoldenDatabase("basic")};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test. An
// empty text fails it at once, which keeps back() and size() - 1 from being reached with nothing
// there. The first newline must also be the last character, so a second line fails.
bool IsOneErrorLine(const std::string& err) {
    return err.rfind("orvtamo-report: ", 0) == 0 && !err.empty() && err.back() == '\n' &&
           err.find('\n') == err.size() - 1;
}

// One bad command line. The name becomes part of the test's name, so it must be unique in the list
// and hold only letters, digits and underscores.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;  // after --database basic (unless it says otherwise)
    // False leaves the command line without --database, for the row where that is the mistake
    // being tested.
    bool withDatabase = true;
};

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

// Every row expects the same status and only the shape of the message, so a row proves its point
// only if it holds a single mistake. That is why most rows also name a valid user. The wording is
// checked in UsageErrorsSayWhatIsWrong.
TEST_P(UsageErrors, ExitTwoWithOneLine) {
    const auto& c = GetParam();
    RunResult run = RunReportCli(c.withDatabase ? Basic(c.args) : c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(IsOneErrorLine(run.err)) << run.err;
    EXPECT_EQ(run.out, "");
}

// Several rows sit one step past a limit, and those with local times count on Asia/Tokyo. There
// 1970-01-01 09:00:00 is second 0, one below the earliest time a report can show, and 2038-01-19
// 12:14:08 is second 2147483648, one above the latest. to_before_the_default_start gives no
// --from, so the refusal comes from the default start being later than 2006-03-27.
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
        UsageCase{"unknown_user", {"--user", "nobody"}}, UsageCase{"unknown_uid", {"--uid", "99"}},
        UsageCase{"negative_uid", {"--uid", "-1"}},
        UsageCase{"unknown_sid", {"--uid", "1", "--sid", "999"}},
        UsageCase{"sid_of_a_folder", {"--uid", "1", "--sid", "102"}},
        UsageCase{"set_naming_a_folder", {"--uid", "1", "--set", "問題集"}},
        UsageCase{"user_and_uid", {"--user", "suzuki", "--uid", "2"}},
        UsageCase{"unknown_set", {"--uid", "1", "--set", "問題集/無い"}},
        UsageCase{"set_scope_without_set", {"--uid", "1", "--scope", "set"}},
        UsageCase{"set_with_scope_all", {"--uid", "1", "--scope", "all", "--sid", "103"}},
        UsageCase{"set_and_sid", {"--uid", "1", "--set", "問題集/例題セットA", "--sid", "103"}},
        UsageCase{"both_unlearned_flags",
                  {"--uid", "1", "--include-unlearned", "--exclude-unlearned"}},
        UsageCase{"unknown_option", {"--uid", "1", "--colour"}},
        UsageCase{"no_database", {"--uid", "1"}, false},
        UsageCase{"reversed_period", {"--uid", "1", "--from", "2026-12-10", "--to", "2026-12-01"}},
        UsageCase{"to_before_the_default_start", {"--uid", "1", "--to", "2006-03-27"}},
        UsageCase{"from_before_the_epoch", {"--uid", "1", "--from", "1970-01-01 09:00:00"}},
        UsageCase{"to_after_32_bits",
                  {"--uid", "1", "--from", kFrom, "--to", "2038-01-19 12:14:08"}},
        UsageCase{"from_at_after_32_bits", {"--uid", "1", "--from", "@99999999999"}},
        UsageCase{"to_at_before_32_bits", {"--uid", "1", "--from", "@1", "--to", "@-2147483649"}},
        UsageCase{"list_users_with_from", {"--list-users", "--from", "garbage"}},
        UsageCase{"list_sets_with_series", {"--list-sets", "--series", "x.csv"}},
        UsageCase{"list_users_with_record_copy", {"--list-users", "--record-copy"}},
        UsageCase{"list_sets_with_uid", {"--list-sets", "--uid", "1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Three ways for the database to be unusable: no file, a file of SQL text, and a folder. The
// options themselves are right, so the status is 1 and not the 2 of a usage error.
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
    // The semicolon before DROP ends whatever statement the fixture's text finishes with, so the
    // added one stands alone. The other tables stay, so the failure comes from the analysis and
    // not from opening the file.
    testsupport::buildHostFile(
        readFile(std::string(ORV_TEST_DATA) + "/basic.sql") + ";DROP TABLE section;", path);
    RunResult run = RunReportCli({"--database", path, "--uid", "1", "--from", kFrom, "--to", kTo});
    // Removed before the checks, so a failed one does not leave the damaged database behind.
    std::remove(path.c_str());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The database layer's own lines may come first; the last is ours.
    std::string last = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
    // The search for the last line starts at size() - 2 to step over the closing newline. When
    // there is only one line, rfind finds nothing, and npos + 1 wraps to 0, so the whole text is
    // taken.
    EXPECT_TRUE(IsOneErrorLine(last)) << run.err;
    EXPECT_NE(last.find("解析に失敗しました。"), std::string::npos) << last;
}

// The period's bounds as the analysis reports them ("期間 : S to E").
std::string PeriodLine(const RunResult& run) {
    // The line is looked for on standard error, where it appears under --verbose, so callers must
    // pass that option. Without it the result is empty and the comparison with an expected period
    // fails.
    std::size_t at = run.err.find("期間 : ");
    return at == std::string::npos ? "" : run.err.substr(at, run.err.find('\n', at) - at);
}

// The bounds are read back from the verbose output, which shows the exact second each form became.
// The test does not set TZ itself, so the expected seconds hold only where the zone is already
// Asia/Tokyo. A date alone is midnight there: 1141948800 less 9 hours is 1141916400. The row @1 is
// the earliest time a report can show.
TEST(Cli, AcceptsEveryTimeForm) {
    struct Case {
        const char* text;
        int64_t seconds;
    };
    // 2006-03-10 09:00 in Asia/Tokyo is 1141948800.
    const Case cases[] = {{"2006-03-10", 1141948800 - 9 * 3600}, {"2006-03-10 09:00", 1141948800},
                          {"2006-03-10 09:00:30", 1141948830},   {"2004-02-29 00:00", 1077980400},
                          {"@1141948800", 1141948800},           {"@1", 1}};
    for (const auto& c : cases) {
        RunResult run =
            RunReportCli(Basic({"--uid", "1", "--verbose", "--from", c.text, "--to", kTo}));
        ASSERT_EQ(run.status, 0) << c.text << ": " << run.err;
        EXPECT_EQ(PeriodLine(run), "期間 : " + std::to_string(c.seconds) + " to 1143471599")
            << c.text;
    }
}

// The first words of each usage error, and the times it names.
TEST(Cli, UsageErrorsSayWhatIsWrong) {
    // Each row carries its own zone because the same text can be right in one and wrong in
    // another: 02:30 on 2026-03-08 does not exist in New York, where the clocks go from 02:00 to
    // 03:00.
    struct Case {
        std::vector<std::string> args;  // after --database basic --uid 1
        const char* tz;
        const char* message;
    };
    // The first row also shows how a date alone is filled in: 00:00:00 for --from, 23:59:59 for
    // --to. @-2147483649 is one below the smallest 32-bit number.
    const Case cases[] = {
        {{"--from", "2026-12-10", "--to", "2026-12-01"},
         "Asia/Tokyo",
         "the period ends before it starts: from 2026-12-10 00:00:00 to 2026-12-01 23:59:59"},
        {{"--from", "2026-03-08 02:30"},
         "America/New_York",
         "--from \"2026-03-08 02:30\": no such local time (daylight saving skips it here)"},
        {{"--from", "@-2147483649"},
         "Asia/Tokyo",
         "--from \"@-2147483649\": outside the times a report can show (1970-01-01 00:00:01 to "
         "2038-01-19 03:14:07 UTC)"},
        {{"--from", kFrom, "--to", "2038-01-20"},
         "Asia/Tokyo",
         "--to \"2038-01-20\": outside the times a report can show"},
        {{"--from", "2026-02-30"}, "Asia/Tokyo", "bad time for --from: \"2026-02-30\""},
        {{"--sid", "999"}, "Asia/Tokyo", "--sid 999: no question set has this id"},
        {{"--set", "問題集"}, "Asia/Tokyo", "\"問題集\" is a folder, not a question set"},
        {{"--list-users", "--preset", "today"},
         "Asia/Tokyo",
         "--preset has no effect with --list-users"},
    };
    const char* saved = std::getenv("TZ");
    // Copied into a string before the loop, because the pointer from getenv may no longer be good
    // once setenv has changed the variable.
    const std::string restore = saved ? saved : "";
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--uid", "1"};
        // --uid is itself refused beside a list option, so it is dropped here to leave --preset as
        // the only option the message can name.
        if (c.args.front() == "--list-users") args.clear();
        args.insert(args.end(), c.args.begin(), c.args.end());
        ::setenv("TZ", c.tz, 1);
        RunResult run = RunReportCli(Basic(args));
        // These checks are EXPECT and not ASSERT because a failed ASSERT would leave the function
        // before TZ is put back, and later tests in the process would run in the wrong zone.
        EXPECT_EQ(run.status, 2) << c.message;
        // Only the start of the line is compared, since the row for 2038-01-20 gives its message
        // without the range that follows it.
        EXPECT_EQ(run.err.rfind(std::string("orvtamo-report: ") + c.message, 0), 0u) << run.err;
    }
    ::setenv("TZ", restore.c_str(), 1);
}

// A date alone is the first moment of its day for --from and the last for
// --to; a local time that exists twice is the earlier.
TEST(Cli, DateAloneAndRepeatedTimes) {
    struct Case {
        const char* tz;
        const char* from;
        const char* to;
        const char* period;  // as the analysis reports it
    };
    // The second row makes one date both bounds, and the period is then the whole day: 1143471599
    // - 1143385200 is 86399 seconds. In the last row --to is one second after the earlier 01:30.
    // Taking the later one, 1793514600, would put the start after the end and the run would be
    // refused.
    const Case cases[] = {
        {"Asia/Tokyo", "2006-03-07", "2006-03-27", "期間 : 1141657200 to 1143471599"},
        {"Asia/Tokyo", "2006-03-27", "2006-03-27", "期間 : 1143385200 to 1143471599"},
        // 01:30 comes first in EDT (05:30 UTC), then in EST (06:30 UTC).
        {"America/New_York", "2026-11-01 01:30", "@1793511001", "期間 : 1793511000 to 1793511001"},
    };
    const char* saved = std::getenv("TZ");
    const std::string restore = saved ? saved : "";
    for (const Case& c : cases) {
        ::setenv("TZ", c.tz, 1);
        // --verbose is needed for PeriodLine to find anything.
        RunResult run =
            RunReportCli(Basic({"--uid", "1", "--verbose", "--from", c.from, "--to", c.to}));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(PeriodLine(run), c.period) << c.from;
    }
    ::setenv("TZ", restore.c_str(), 1);
}

// Whatever goes to a full standard output fails with one line, exit 1.
TEST(Cli, FullStandardOutputFails) {
    // The device fails each write as a full disk would. It is a Linux one, so the test is skipped
    // where it is absent.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string program = std::string(ORV_REPORT_CLI) + " ";
    const std::string basic = "--database " + GoldenDatabase("basic");
    // Covers the lists, a report, and the version and help texts, which must notice a failed write
    // just as the report does.
    for (const std::string& args :
         {basic + " --list-users", basic + " --list-sets", basic + " --uid 1 --from @1",
          std::string("--version"), std::string("--help")}) {
        SCOPED_TRACE(args);
        // The order of the redirections matters: standard error is first joined to the pipe, then
        // standard output alone is sent to /dev/full. The other way round both would go to the
        // full device and no message could be read.
        FILE* p = ::popen((program + args + " 2>&1 >/dev/full").c_str(), "r");
        std::string err;
        char buf[4096];
        // Read to the end before pclose, so the program is not stopped by a closed or full pipe
        // while it still writes its message.
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) err.append(buf, n);
        // pclose waits for the command and returns a wait status, not the exit code, hence
        // WEXITSTATUS below.
        const int status = ::pclose(p);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_TRUE(IsOneErrorLine(err)) << err;
    }
}

TEST(Cli, ReportHasLfLineEndsAndQuietStandardErrorByDefault) {
    RunResult run = RunReportCli(Basic({"--uid", "1", "--from", kFrom, "--to", kTo}));
    ASSERT_EQ(run.status, 0) << run.err;
    std::string expected;
    // The golden report is stored with CR LF line ends. Dropping each CR gives the default form,
    // and the comparison then covers the whole text.
    for (char c : readFile(std::string(ORV_TEST_DATA) + "/reports/basic-01.txt"))
        if (c != '\r') expected += c;
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
}

TEST(Cli, PicksUserByNamePrefixIgnoringCase) {
    // Adds the same period to every choice of user, so two reports can differ only through the
    // user.
    auto reportFor = [](std::vector<std::string> who) {
        who.insert(who.end(), {"--from", kFrom, "--to", kTo});
        RunResult run = RunReportCli(Basic(who));
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    };
    // Users in table order: 1 山田太郎, 2 suzuki, 3 Suzuki Hanako.
    std::string user1 = reportFor({"--uid", "1"});
    std::string user2 = reportFor({"--uid", "2"});
    // If these two reports were equal, the comparisons below would hold whichever user was picked.
    ASSERT_NE(user1, user2);
    // SUZ begins the names of users 2 and 3, and the earlier in the table wins. "suzuki h" is
    // longer than user 2's whole name, so it can only reach user 3.
    EXPECT_EQ(reportFor({"--user", "SUZ"}), user2);
    EXPECT_EQ(reportFor({"--user", "suzuki"}), user2);
    EXPECT_EQ(reportFor({"--user", "山田"}), user1);
    EXPECT_EQ(reportFor({"--user", "suzuki h"}), reportFor({"--uid", "3"}));
}

// The user and set a run chose, as --verbose names them.
std::string Chosen(const RunResult& run, const std::string& what) {
    // Returns what follows this heading up to the end of its line, such as 2 "suzuki" with its
    // quotes, or nothing when the run was not verbose or chose none.
    const std::string head = "orvtamo-report: chosen " + what + ": ";
    std::size_t at = run.err.find(head);
    if (at == std::string::npos) return "";
    at += head.size();
    return run.err.substr(at, run.err.find('\n', at) - at);
}

// A name given by hand picks the user whose whole name it is, ignoring
// case, before an earlier one whose name only begins with it; otherwise the
// first that begins with it.  The host's registry name picks as the window
// does: the first that begins with it.
TEST(Cli, PicksUserByWholeNameThenByPrefix) {
    // Users in table order: 1 Suzuki Zero, 2 suzuki, 3 Suzuki Hanako.
    const std::string path = ScratchPath("cli-suzuki-zero.db");
    // Renaming user 1 puts a name that merely begins with "suzuki" ahead of the user called
    // exactly that. With the fixture's own names the two ways of picking would give the same user.
    testsupport::buildHostFile(readFile(std::string(ORV_TEST_DATA) + "/basic.sql") +
                                   ";UPDATE user_info SET name='Suzuki Zero' WHERE uid=1;",
                               path);
    struct Case {
        std::vector<std::string> who;
        const char* chosen;
    };
    // "suzuki" passes over user 1 for the whole name of user 2, while "Suz" is nobody's whole name
    // and so falls to the first that begins with it, user 1.
    const Case cases[] = {
        {{"--user", "suzuki"}, "2 \"suzuki\""},   {{"--user", "SUZUKI"}, "2 \"suzuki\""},
        {{"--user", "Suz"}, "1 \"Suzuki Zero\""}, {{"--user", "suzuki h"}, "3 \"Suzuki Hanako\""},
        {{"--uid", "3"}, "3 \"Suzuki Hanako\""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--database", path,   "--verbose", "--from",
                                         kFrom,        "--to", kTo};
        args.insert(args.end(), c.who.begin(), c.who.end());
        RunResult run = RunReportCli(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Chosen(run, "user"), c.chosen) << c.who.back();
    }

    testsupport::WinePrefix prefix;
    // Rewrites the registry file with one user name and runs with neither --user nor --uid, so the
    // name has to come from there. The four backslashes in the source are two in the file, where a
    // registry key's separator is written doubled.
    auto registryNames = [&](const std::string& name) {
        prefix.writeUserReg(testsupport::hostKey("settings\\\\1") + "\"user-name\"=\"" + name +
                            "\"\n");
        return RunReportCli({"--database", path, "--verbose", "--from", kFrom, "--to", kTo},
                            prefix.root().string());
    };
    // The same word given to --user above chose user 2. From the registry it chooses user 1,
    // because a whole name gets no preference there.
    RunResult fromRegistry = registryNames("suzuki");
    EXPECT_EQ(fromRegistry.status, 0) << fromRegistry.err;
    EXPECT_EQ(Chosen(fromRegistry, "user"), "1 \"Suzuki Zero\"");

    // A registry name that fits nobody is a usage error and not a reason to take some other user.
    // The message names the file it was read from and the options that settle it.
    RunResult nobody = registryNames("Yamada");
    EXPECT_EQ(nobody.status, 2);
    EXPECT_EQ(nobody.err, "orvtamo-report: the registry's user name \"Yamada\" (" +
                              prefix.root().string() +
                              "/user.reg) matches no user; pass --user or --uid\n");
    std::remove(path.c_str());
}

// The set is given by path and reported with its id as well, so this also checks that the path was
// resolved to the right set.
TEST(Cli, VerboseNamesTheChosenSet) {
    RunResult run = RunReportCli(Basic(
        {"--uid", "1", "--verbose", "--from", kFrom, "--to", kTo, "--set", "問題集/例題セットA"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Chosen(run, "set"), "103 \"問題集/例題セットA\"");
    EXPECT_EQ(Chosen(run, "user"), "1 \"山田太郎\"");
}

TEST(Cli, ChosenSetByPathEqualsById) {
    // --crlf is in both runs, so the line ends looked for below are CR LF.
    std::vector<std::string> period = {"--uid", "1", "--from", kFrom, "--to", kTo, "--crlf"};
    auto byPath = period, byId = period;
    // --set alone implies the set scope, while the other run states the scope and gives the id.
    // Equal reports show that both routes reach the same set.
    byPath.insert(byPath.end(), {"--set", "問題集/例題セットA"});
    byId.insert(byId.end(), {"--scope", "set", "--sid", "103"});
    RunResult path = RunReportCli(Basic(byPath));
    RunResult id = RunReportCli(Basic(byId));
    ASSERT_EQ(path.status, 0) << path.err;
    EXPECT_EQ(path.out, id.out);
    EXPECT_NE(path.out.find("使用問題集 : 問題集/例題セットA\r\n"), std::string::npos);
    EXPECT_NE(path.out.find("進行状況 : \r\n"), std::string::npos);
}

// Each line is an id, a tab and a name or full path. Id 102 is missing from the sets because it is
// a folder, which --sid refuses too.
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
    // The file is made as Orv/Data/study.db while the registry below spells it orv\data\STUDY.DB,
    // so the run succeeds only if the path is matched without regard to case, as Windows does.
    testsupport::writeFile(prefix.makeFile("Orv/Data/study.db"), readFile(GoldenDatabase("basic")));
    prefix.writeUserReg(testsupport::hostKey("config") +
                        "\"database-path\"=\"C:\\\\orv\\\\data\\\\STUDY.DB\"\n"
                        "\"last-section\"=\"Level 1/Unit 1/Words 1\"\n" +
                        testsupport::hostKey("settings\\\\1") + "\"user-name\"=\"SUZ\"\n");
    const std::string wine = prefix.root().string();
    std::vector<std::string> period = {"--from", kFrom, "--to", kTo};
    // Adds the period to every run, so that the registry is left to supply just the database, the
    // user and the set.
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.end(), period.begin(), period.end());
        return more;
    };

    RunResult defaults = RunReportCli(with({}), wine);
    ASSERT_EQ(defaults.status, 0) << defaults.err;
    // Each registry run is compared with one that spells the same choices out. SUZ begins the name
    // of user 2 first, so --uid 2 is its equal.
    EXPECT_EQ(defaults.out, RunReportCli(Basic(with({"--uid", "2"}))).out);

    // Only the user is overridden here; the database still comes from the registry.
    RunResult named = RunReportCli(with({"--user", "山田"}), wine);
    EXPECT_EQ(named.out, RunReportCli(Basic(with({"--uid", "1"}))).out);

    RunResult lastSet = RunReportCli(with({"--scope", "set"}), wine);
    ASSERT_EQ(lastSet.status, 0) << lastSet.err;
    // Set 107 is the id of the path stored as last-section, which --scope set takes when neither
    // --set nor --sid is given.
    EXPECT_EQ(lastSet.out, RunReportCli(Basic(with({"--uid", "2", "--sid", "107"}))).out);

    // A database named by hand is not replaced by the registry's when it cannot be opened. Falling
    // back would give a report and status 0 here.
    RunResult missing = RunReportCli(with({"--database", ScratchPath("absent.db")}), wine);
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(IsOneErrorLine(missing.err)) << missing.err;
}

}  // namespace
