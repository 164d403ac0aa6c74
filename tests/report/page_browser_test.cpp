// The study page in a real browser, as a reader opens it: headless Chromium
// (Debian's chromium) loads the page of a week of basic.db (with its weakest
// questions) and of five years of the bench database, takes a screenshot,
// and hands back the DOM it built, in which check_page.py finds the report,
// the calendar's squares, the charts, the sets' table and the questions; Chromium's net log shows
// that the page asked for nothing.  A control page proves the net log would show it: an image from
// elsewhere is seen there without the page's policy, and blocked with it.
//
// Skipped, with a message, where Chromium is not installed or cannot start
// (ORV_CHROMIUM names another browser binary), and the five years where the
// bench database is not there.  With ORV_PAGE_SCREENSHOTS=FOLDER the
// screenshots are also copied there (scripts/page-screenshot, for README).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>

#include "bench/large_db.h"
#include "support.h"
#include "support/fixtures.h"

extern char** environ;

namespace {

using namespace testsupport;
using Json = nlohmann::json;
namespace fs = std::filesystem;

constexpr int kWidth = 1280;
constexpr int kHeight = 2750;
constexpr auto kTimeout = std::chrono::seconds(90);

std::optional<std::string> FindChromium() {
    if (const char* named = std::getenv("ORV_CHROMIUM"); named && *named) return named;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (size_t begin = 0; begin <= folders.size();) {
        const size_t end = std::min(folders.find(':', begin), folders.size());
        for (const char* name : {"chromium", "chromium-browser"}) {
            const fs::path candidate = fs::path(folders.substr(begin, end - begin)) / name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        }
        begin = end + 1;
    }
    return std::nullopt;
}

struct BrowserRun {
    bool finished = false;  // exited by itself before the timeout
    int status = -1;
    std::string out, err;
};

// Headless Chromium with a fresh profile and home in `scratch`, no
// background traffic and no name resolution (nothing reaches the network,
// yet every request the page makes is still logged), `args` after the
// flags.  Runs in a process group of its own, which a timeout ends whole.
BrowserRun RunChromium(const std::string& chromium, const fs::path& scratch,
                       const std::vector<std::string>& args) {
    static int serial = 0;
    const fs::path home = scratch / ("home-" + std::to_string(serial++));
    fs::create_directories(home);
    std::vector<std::string> all = {chromium,
                                    "--headless",
                                    "--disable-gpu",
                                    "--disable-quic",
                                    "--no-first-run",
                                    "--disable-background-networking",
                                    "--disable-component-update",
                                    "--disable-sync",
                                    "--hide-scrollbars",
                                    "--host-resolver-rules=MAP * ~NOTFOUND",
                                    "--user-data-dir=" + (home / "profile").string()};
    if (::geteuid() == 0) all.push_back("--no-sandbox");
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("HOME=") && !entry.starts_with("XDG_") &&
            !entry.starts_with("TMPDIR="))
            env.push_back(entry);
    }
    // Its temporary folders too (a browser ended by the timeout leaves them).
    fs::create_directories(home / "tmp");
    env.push_back("TMPDIR=" + (home / "tmp").string());
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const fs::path outPath = home / "stdout", errPath = home / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    BrowserRun run;
    if (rc != 0) {
        run.err = "cannot run " + chromium;
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            run.err = "chromium did not finish in " + std::to_string(kTimeout.count()) + " s";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(-pid, SIGKILL);  // a helper it left behind, if any
    run.finished = true;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

// The URLs the page itself asked for, in Chromium's net log: a request the
// browser makes for itself has no initiator ("not an origin") and no
// file:// page in its network key.  Every host the net log names, too.
struct NetLogSeen {
    std::vector<std::string> pageRequests;
    std::set<std::string> text;  // every string value of every event
};

NetLogSeen ReadNetLog(const fs::path& path) {
    const Json log = Json::parse(readFile(path));
    const int startJob = log.at("constants").at("logEventTypes").at("URL_REQUEST_START_JOB");
    NetLogSeen seen;
    for (const Json& event : log.at("events")) {
        const Json& params = event.contains("params") ? event["params"] : Json::object();
        if (params.is_object())
            for (const auto& [key, value] : params.items())
                if (value.is_string()) seen.text.insert(value.get<std::string>());
        if (event.value("type", -1) != startJob || !params.contains("url")) continue;
        const std::string initiator = params.value("initiator", "");
        const std::string key = params.value("network_isolation_key", "");
        if (initiator != "not an origin" || key.find("file://") != std::string::npos)
            seen.pageRequests.push_back(params["url"].get<std::string>());
    }
    return seen;
}

std::string FileUrl(const fs::path& path) { return "file://" + fs::absolute(path).string(); }

std::string Tail(const std::string& text) {
    const size_t from = text.size() > 600 ? text.size() - 600 : 0;
    return text.substr(from);
}

class PageInBrowser : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::optional<std::string> found = FindChromium();
        if (!found) GTEST_SKIP() << "chromium is not installed (scripts/install-deps installs it)";
        chromium_ = *found;
        // Can it start here at all?
        testsupport::writeFile(scratch_ / "blank.html", "<!DOCTYPE html><title>t</title>");
        const BrowserRun run = RunChromium(chromium_, scratch_.path(),
                                           {"--dump-dom", FileUrl(scratch_ / "blank.html")});
        if (!run.finished || run.status != 0 ||
            run.out.find("<title>t</title>") == std::string::npos)
            GTEST_SKIP() << "chromium cannot start here: " << Tail(run.err);
    }

    // The page's DOM and net log as Chromium loads it.
    std::pair<std::string, NetLogSeen> Load(const fs::path& page) {
        const fs::path netLog = page.string() + ".dom-netlog.json";
        const BrowserRun run =
            RunChromium(chromium_, scratch_.path(),
                        {"--dump-dom", "--log-net-log=" + netLog.string(), FileUrl(page)});
        EXPECT_TRUE(run.finished && run.status == 0) << Tail(run.err);
        return {run.out, ReadNetLog(netLog)};
    }

    // Loads the page of `request` (orvtamo-report's arguments) and checks
    // what the reader sees; the screenshot is kept as `shotName`.
    void CheckInBrowser(const std::vector<std::string>& request, const std::string& shotName,
                        int calendarDays, bool questions) {
        const fs::path page = scratch_ / (shotName + ".html");
        std::vector<std::string> args = request;
        args.insert(args.end(), {"--page", page.string()});
        if (questions) args.push_back("--page-questions");
        const RunResult written = RunReportCli(args);
        ASSERT_EQ(written.status, 0) << written.err;
        const std::string report = written.out;

        const auto [dom, netLog] = Load(page);
        const fs::path domFile = page.string() + ".dom.html";
        testsupport::writeFile(domFile, dom);
        const Json found = CheckPages({domFile.string()}).at(domFile.string());
        EXPECT_EQ(found["errors"], Json::array()) << found["errors"].dump(1);
        std::string plain;
        for (const std::string& line : Lines(report)) plain += line + "\n";
        EXPECT_EQ(found["report"], "英単語学習ソフト Orvalis\n" + plain);
        EXPECT_EQ(found["calendar_squares"], calendarDays);
        EXPECT_EQ(found["calendar_distinct"], calendarDays);
        EXPECT_EQ(found["charts"], 1);
        EXPECT_EQ(found["chart_titles"],
                  Json::array({"学習時間", "正答率 90 %以下の問題数", "記憶レベル"}));
        EXPECT_TRUE(found["sets"].is_array() && !found["sets"].empty()) << found["sets"];
        if (questions)
            EXPECT_TRUE(found["questions"].is_array() && !found["questions"].empty());
        else
            EXPECT_TRUE(found["questions"].is_null());
        EXPECT_EQ(netLog.pageRequests, std::vector<std::string>{});
        for (const std::string& text : netLog.text)
            EXPECT_EQ(text.find("orvalis.example"), std::string::npos) << text;

        const fs::path shot = scratch_ / (shotName + ".png");
        const fs::path shotLog = scratch_ / (shotName + ".shot-netlog.json");
        const BrowserRun run = RunChromium(
            chromium_, scratch_.path(),
            {"--window-size=" + std::to_string(kWidth) + "," + std::to_string(kHeight),
             "--screenshot=" + shot.string(), "--log-net-log=" + shotLog.string(), FileUrl(page)});
        EXPECT_TRUE(run.finished && run.status == 0) << Tail(run.err);
        const std::string png = readFile(shot);
        ASSERT_GT(png.size(), 24u);
        EXPECT_EQ(png.substr(1, 3), "PNG");
        EXPECT_EQ(ReadNetLog(shotLog).pageRequests, std::vector<std::string>{});
        if (const char* folder = std::getenv("ORV_PAGE_SCREENSHOTS"); folder && *folder)
            fs::copy_file(shot, fs::path(folder) / ("page-" + shotName + ".png"),
                          fs::copy_options::overwrite_existing);
    }

    static Json CheckPages(const std::vector<std::string>& paths) {
        std::vector<std::string> argv = {ORV_CHECK_PAGE};
        argv.insert(argv.end(), paths.begin(), paths.end());
        const RunResult run = RunProgram(argv);
        if (run.status != 0) throw std::runtime_error("check_page.py failed: " + run.err);
        return Json::parse(run.out);
    }

    testsupport::TempDir scratch_;
    std::string chromium_;
};

TEST_F(PageInBrowser, AWeekOfTheGoldenDatabase) {
    ScopedTimeZone tz("Asia/Tokyo");
    CheckInBrowser({"--database", GoldenDatabase("basic"), "--uid", "1", "--from", "2006-03-12",
                    "--to", "2006-03-18", "--scope", "all"},
                   "week", 365, true);
}

TEST_F(PageInBrowser, FiveYearsOfTheBenchDatabase) {
    const std::string packed = bench::packedDbPath();
    const fs::path db = scratch_ / "large.db";
    if (!fs::exists(packed) || !bench::unpackXz(packed, db.string()))
        GTEST_SKIP() << "the bench database " << packed
                     << " is not there (set ORV_BENCH_DB_XZ to its place)";
    ScopedTimeZone tz("Asia/Tokyo");
    // The five years up to its last session, of its busiest user, as
    // bench/report_process.sh asks.
    const RunResult last =
        RunProgram({ORV_SQL_CLI, db.string(), "SELECT max(EndTime) FROM daily_log"});
    const RunResult uid =
        RunProgram({ORV_SQL_CLI, db.string(),
                    "SELECT uid FROM log_id, daily_log WHERE log_id.lid=daily_log.lid GROUP BY "
                    "uid ORDER BY count(*) DESC LIMIT 1"});
    ASSERT_EQ(last.status, 0) << last.err;
    ASSERT_EQ(uid.status, 0) << uid.err;
    const int64_t end = std::stoll(last.out);
    const int64_t start = end - (5 * 365 + 1) * 86400;
    const std::time_t lastMoment = static_cast<std::time_t>(end - 1);
    std::tm local{};
    localtime_r(&lastMoment, &local);
    const int year = local.tm_year + 1900;
    const int days = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) ? 366 : 365;
    CheckInBrowser(
        {"--database", db.string(), "--uid", std::to_string(std::stoi(uid.out)), "--from",
         "@" + std::to_string(start), "--to", "@" + std::to_string(end), "--scope", "all"},
        "five-years", days, false);
}

// The net log's reading above would see a page's fetch: the week's page
// with a picture from elsewhere asks for it once its policy is gone, and
// the policy blocks it in the browser.
TEST_F(PageInBrowser, NetLogSeesAFetchThePolicyBlocks) {
    ScopedTimeZone tz("Asia/Tokyo");
    const fs::path good = scratch_ / "control.html";
    const RunResult written =
        RunReportCli({"--database", GoldenDatabase("basic"), "--uid", "1", "--from", "2006-03-12",
                      "--to", "2006-03-18", "--page", good.string()});
    ASSERT_EQ(written.status, 0) << written.err;
    const std::string page = readFile(good);
    const std::string picture = "<main><img alt=\"\" src=\"http://127.0.0.1:9/leak.png\">";
    std::string withPicture = page;
    withPicture.replace(withPicture.find("<main>"), 6, picture);
    std::string withoutPolicy = withPicture;
    const size_t policy = withoutPolicy.find("<meta http-equiv=\"Content-Security-Policy\"");
    ASSERT_NE(policy, std::string::npos);
    withoutPolicy.erase(policy, withoutPolicy.find('\n', policy) + 1 - policy);

    const fs::path open = scratch_ / "open.html", guarded = scratch_ / "guarded.html";
    testsupport::writeFile(open, withoutPolicy);
    testsupport::writeFile(guarded, withPicture);
    EXPECT_EQ(Load(open).second.pageRequests,
              std::vector<std::string>{"http://127.0.0.1:9/leak.png"});
    EXPECT_EQ(Load(guarded).second.pageRequests, std::vector<std::string>{});
}

}  // namespace
