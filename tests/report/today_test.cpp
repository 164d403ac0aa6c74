// orvtamo-report --today: the line, the JSON object and the exit status.
//
// "Today" is the machine's, so the test makes a time zone of its own in
// which today is a day of daylight-saving change: one where it begins today
// (a day of 23 hours) and one where it ends today (25 hours), placed so that
// it is about noon there now.  Sessions just inside and just outside today's
// two midnights tell a day of the calendar from 24 hours counted from one.
// Cases: not met, met, no goal, no study at all (with and without a goal),
// rest days; the JSON validated against docs/today.schema.json; options
// --today cannot take.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <ctime>
#include <nlohmann/json.hpp>

#include "report/calendar.h"
#include "report/period.h"
#include "support.h"
#include "support/host_file.h"

namespace {

using namespace testsupport;

struct Zone {
    const char* name;
    bool dstBeginsToday;
};

// A POSIX TZ rule whose daylight saving begins (or ends) today at 02:00,
// with standard time about noon now.
std::string ZoneWithChangeToday(bool begins) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    const int west = utc.tm_hour - 12;  // hours behind UTC: noon here
    const std::string standard = fmt::format("XST{}", west);
    setenv("TZ", standard.c_str(), 1);
    tzset();
    std::tm local{};
    localtime_r(&now, &local);
    const int today = local.tm_yday, other = (local.tm_yday + 180) % 365;
    return begins ? fmt::format("{}XDT,{}/2,{}/2", standard, today, other)
                  : fmt::format("{}XDT,{}/2,{}/2", standard, other, today);
}

class TodayStatus : public ::testing::TestWithParam<Zone> {
  protected:
    void SetUp() override {
        zone_.emplace("UTC");
        tz = ZoneWithChangeToday(GetParam().dstBeginsToday);
        setenv("TZ", tz.c_str(), 1);
        tzset();
        today = report::LocalDate(std::time(nullptr));
        dayStart = At(0, 0, 0);
        const int64_t dayEnd = At(1, 0, 0);
        ASSERT_EQ(dayEnd - dayStart, (GetParam().dstBeginsToday ? 23 : 25) * 3600) << tz;
        database = ScratchPath(std::string("today-") + GetParam().name + ".db");
        testsupport::buildHostFile(Sql(), database);
        settings = ScratchPath(std::string("today-") + GetParam().name + ".ini");
        std::FILE* f = std::fopen(settings.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("[Tamo]\ndaily-goal-minutes=10\n", f);
        std::fclose(f);
    }
    void TearDown() override { zone_.reset(); }

    // A local time `days` days from today.
    int64_t At(int days, int hour, int minute) const {
        return report::MakeLocalTime(today.year, today.month, today.day + days, hour, minute, 0);
    }

    // alice (1): 700 seconds a day for the 12 days before today (500 more
    // yesterday at 23:30), today 120 seconds at 00:30 and 72 at 23:30, and
    // 900 seconds tomorrow at 00:20.  bob (2): nothing.  carol (3): 700
    // seconds three and two days ago, none yesterday.
    std::string Sql() const {
        std::string sql = HostSchemaSql();
        sql +=
            "INSERT INTO user_info(uid,name) VALUES(1,'alice');\n"
            "INSERT INTO user_info(uid,name) VALUES(2,'bob');\n"
            "INSERT INTO user_info(uid,name) VALUES(3,'carol');\n"
            "INSERT INTO log_id(lid,uid,eid,mid) VALUES(10,1,103,3);\n"
            "INSERT INTO log_id(lid,uid,eid,mid) VALUES(20,2,103,3);\n"
            "INSERT INTO log_id(lid,uid,eid,mid) VALUES(30,3,103,3);\n";
        int did = 1;
        auto session = [&](int lid, int64_t start, int seconds) {
            sql += fmt::format(
                "INSERT INTO daily_log(did,lid,StartTime,EndTime) VALUES({},{},{},{});\n"
                "INSERT INTO daily_question_log(did,qid,ReplySec,nc1,ni1) "
                "VALUES({},1,{},1,0);\n",
                did, lid, start, start + 1200, did, seconds);
            ++did;
        };
        for (int d = -12; d <= -1; ++d) session(10, At(d, 10, 0), 700);
        session(10, At(-1, 23, 30), 500);
        session(10, At(0, 0, 30), 120);
        session(10, At(0, 23, 30), 72);
        session(10, At(1, 0, 20), 900);
        session(30, At(-3, 10, 0), 700);
        session(30, At(-2, 10, 0), 700);
        return sql;
    }

    RunResult Today(const std::string& user, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--database", database, "--user", user,
                                         "--settings", settings, "--today"};
        args.insert(args.end(), more.begin(), more.end());
        RunResult run = RunReportCli(args);
        if (report::LocalDate(std::time(nullptr)) != today) raced = true;
        return run;
    }

    std::optional<ScopedTimeZone> zone_;
    std::string tz;
    report::CivilDate today;
    int64_t dayStart = 0;
    std::string database, settings;
    bool raced = false;
};

TEST_P(TodayStatus, LineAndExitStatus) {
    // Carol has one rest day a week: it keeps her two days through
    // yesterday, taken from this week's unless today is Sunday.
    const int restLeft = report::WeekdayOf(report::DayNumber(today)) == 0 ? 1 : 0;
    const struct {
        const char* name;
        std::string user;
        std::vector<std::string> options;
        int status;
        std::string line;
    } cases[] = {
        {"not met",
         "alice",
         {},
         3,
         "今日 3分12秒／目標 10分（あと 6分48秒）・連続 12 日（今日達成で 13 日）"},
        {"met", "alice", {"--goal", "3"}, 0, "今日 3分12秒／目標 3分（達成）・連続 13 日"},
        {"met exactly", "alice", {"--goal", "1"}, 0, "今日 3分12秒／目標 1分（達成）・連続 13 日"},
        {"no goal", "alice", {"--goal", "0"}, 0, "今日 3分12秒／目標なし・連続 13 日"},
        {"no study at all",
         "bob",
         {},
         3,
         "今日 0秒／目標 10分（あと 10分00秒）・連続 0 日（今日達成で 1 日）"},
        {"no study, no goal",
         "bob",
         {"--goal", "0"},
         3,
         "今日 0秒／目標なし・連続 0 日（今日学習で 1 日）"},
        {"yesterday missed",
         "carol",
         {},
         3,
         "今日 0秒／目標 10分（あと 10分00秒）・連続 0 日（今日達成で 1 日）"},
        {"yesterday a rest day",
         "carol",
         {"--rest-days", "1"},
         3,
         fmt::format("今日 0秒／目標 10分（あと 10分00秒）・連続 2 日（今日達成で 3 日）"
                     "・今週の休息日 残り {} 日",
                     restLeft)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = Today(c.user, c.options);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.line + "\n");
        EXPECT_EQ(run.err, "");
    }
    if (raced) GTEST_SKIP() << "the day changed while the test ran";
}

TEST_P(TodayStatus, JsonSaysTheSameAndValidates) {
    const RunResult run = Today("alice", {"--json"});
    ASSERT_EQ(run.status, 3) << run.err;
    ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json.at("date"), report::DateText(today));
    EXPECT_EQ(json.at("user").at("name"), "alice");
    EXPECT_EQ(json.at("study_sec"), 192);
    EXPECT_EQ(json.at("goal_min"), 10);
    EXPECT_EQ(json.at("left_sec"), 408);
    EXPECT_EQ(json.at("met"), false);
    EXPECT_EQ(json.at("streak"), 12);
    EXPECT_EQ(json.at("streak_if_met"), 13);
    EXPECT_EQ(json.at("line"),
              "今日 3分12秒／目標 10分（あと 6分48秒）・連続 12 日（今日達成で 13 日）");
    // The last seven days, today included: six days of 700, yesterday's 500, today's 192.
    EXPECT_DOUBLE_EQ(json.at("avg7_sec").get<double>(), (6 * 700 + 500 + 192) / 7.0);

    const RunResult met = Today("alice", {"--json=pretty", "--goal", "0"});
    ASSERT_EQ(met.status, 0) << met.err;
    EXPECT_TRUE(nlohmann::json::parse(met.out).at("left_sec").is_null());
    const RunResult none = Today("bob", {"--json", "--rest-days", "2"});
    ASSERT_EQ(none.status, 3) << none.err;

    std::vector<std::string> argv = {ORV_PYTHON, ORV_JSON_VALIDATOR, ORV_TODAY_SCHEMA};
    int n = 0;
    for (const RunResult* r : {&run, &met, &none}) {
        const std::string path = ScratchPath(fmt::format("today-{}-{}.json", GetParam().name, n++));
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(r->out.data(), 1, r->out.size(), f);
        std::fclose(f);
        argv.push_back(path);
    }
    const RunResult check = RunProgram(argv);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    if (raced) GTEST_SKIP() << "the day changed while the test ran";
}

INSTANTIATE_TEST_SUITE_P(DaylightSaving, TodayStatus,
                         ::testing::Values(Zone{"begins", true}, Zone{"ends", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TodayCommandLine, OptionsWithoutEffectAreUsageErrors) {
    const std::string csv = ScratchPath("today-refused.csv");
    for (const std::vector<std::string>& more : {std::vector<std::string>{"--from", "2006-03-07"},
                                                 {"--preset", "today"},
                                                 {"--calendar", csv},
                                                 {"--html"},
                                                 {"--crlf"},
                                                 {"--record-copy"},
                                                 {"--goal", "1441"},
                                                 {"--rest-days", "4"}}) {
        std::vector<std::string> args = {"--database", GoldenDatabase("basic"), "--uid", "1",
                                         "--today"};
        args.insert(args.end(), more.begin(), more.end());
        const RunResult run = RunReportCli(args);
        EXPECT_EQ(run.status, 2) << more.front();
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(csv));
    // The host file's user must still be there.
    const RunResult run =
        RunReportCli({"--database", GoldenDatabase("basic"), "--uid", "999", "--today"});
    EXPECT_EQ(run.status, 2);
}

}  // namespace
