// orvtamo-report --page: the study page of every request of
// tests/data/reports holds the --html text of the same request byte for
// byte, the calendar of its last year with one square per day and the three
// charts, is HTML5 without a parse error and can fetch nothing (checked by
// check_page.py, which reads it as a browser does).  Texts from the
// database are shown as text.  The option's refusals and "-".
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "support.h"
#include "support/fixtures.h"
#include "support/host_file.h"

namespace {

using namespace testsupport;
using Json = nlohmann::json;

// What check_page.py reads in the pages at `paths`, keyed by path.
Json CheckPages(const std::vector<std::string>& paths) {
    std::vector<std::string> argv = {ORV_CHECK_PAGE};
    argv.insert(argv.end(), paths.begin(), paths.end());
    RunResult run = RunProgram(argv);
    if (run.status != 0) throw std::runtime_error("check_page.py failed: " + run.err);
    return Json::parse(run.out);
}

Json CheckPage(const std::string& path) { return CheckPages({path}).at(path); }

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The days of the local year of the period's last moment.
int DaysOfLastYear(const FixtureRequest& r) {
    const std::time_t last = static_cast<std::time_t>(r.end > r.start ? r.end - 1 : r.end);
    std::tm local{};
    localtime_r(&last, &local);
    const int year = local.tm_year + 1900;
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) ? 366 : 365;
}

// The page's table of sets against --sets's CSV of the same request: one
// row per set, most studied first, with its time (in whole seconds), its
// sessions, its answers and its correct rate.
void ExpectSetsAgree(const Json& table, const std::string& csv) {
    ASSERT_TRUE(table.is_array());
    std::vector<std::string> lines = Lines(csv);
    ASSERT_FALSE(lines.empty());
    const std::vector<std::string> header = SplitCsv(lines.front());
    auto column = [&](const char* name) {
        return static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    std::map<std::string, std::vector<std::string>> bySet;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> cells = SplitCsv(lines[i]);
        if (cells.at(column("kind")) == "set") bySet[cells.at(column("path"))] = cells;
    }
    ASSERT_EQ(table.size(), bySet.size());
    double previous = 1e300;
    for (const Json& row : table) {
        const std::string path = row.at(0).get<std::string>();
        SCOPED_TRACE(path);
        ASSERT_EQ(bySet.count(path), 1u);
        const std::vector<std::string>& cells = bySet[path];
        const double seconds = std::stod(cells.at(column("study_sec")));
        EXPECT_LE(seconds, previous);
        previous = seconds;
        EXPECT_EQ(ParseDuration(row.at(1).get<std::string>()), static_cast<int64_t>(seconds));
        EXPECT_EQ(row.at(2).get<std::string>(), cells.at(column("sessions")));
        EXPECT_EQ(row.at(3).get<std::string>(), cells.at(column("answers")));
        const std::string rate = cells.at(column("correct_rate"));
        EXPECT_EQ(row.at(4).get<std::string>(),
                  rate.empty() ? "－" : fmt::format("{:.1f} %", 100 * std::stod(rate)));
    }
}

// The cells of one CSV line, quoted fields unquoted.
std::vector<std::string> CsvCells(const std::string& line) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            cells.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

// The page's weak questions against --questions's CSV of the same request,
// whose rows come in the drilling order: the first rows low at the end in
// some mode, twenty at most, with their texts and incorrect answers in the
// period.
void ExpectQuestionsAgree(const Json& table, const std::string& csv) {
    ASSERT_TRUE(table.is_array());
    const std::vector<std::string> lines = Lines(csv);
    ASSERT_FALSE(lines.empty());
    const std::vector<std::string> header = CsvCells(lines.front());
    std::vector<std::vector<std::string>> low;
    for (size_t i = 1; i < lines.size() && low.size() < 20; ++i) {
        const std::vector<std::string> cells = CsvCells(lines[i]);
        ASSERT_EQ(cells.size(), header.size()) << lines[i];
        bool isLow = false;
        for (size_t c = 0; c < header.size(); ++c)
            if (header[c].starts_with("state_end_m") && cells[c] == "low") isLow = true;
        if (isLow) low.push_back(cells);
    }
    ASSERT_EQ(table.size(), low.size());
    for (size_t i = 0; i < low.size(); ++i) {
        double incorrect = 0;
        for (size_t c = 0; c < header.size(); ++c) {
            if (header[c].starts_with("answers_period_m")) incorrect += std::stod(low[i][c]);
            if (header[c].starts_with("correct_period_m")) incorrect -= std::stod(low[i][c]);
        }
        EXPECT_EQ(table[i][0], std::to_string(i + 1));
        EXPECT_EQ(table[i][1], low[i][1]);  // question
        EXPECT_EQ(table[i][2], low[i][2]);  // answer
        EXPECT_EQ(table[i][5], fmt::format("{:.15g}", incorrect));
    }
}

// Every request: the page beside the --html text of one run.  A request
// the program refuses (a period that ends before it starts, a user that is
// not there) is refused with the page too, and leaves no page.
TEST(Page, OfEveryFixtureHoldsTheHtmlTextTheCalendarAndTheCharts) {
    struct Written {
        FixtureRequest request;
        std::string path, html, setsCsv, questionsCsv;
    };
    std::vector<Written> pages;
    for (const std::string& name : FixtureRequestNames()) {
        SCOPED_TRACE(name);
        const FixtureRequest request = LoadFixtureRequest(name);
        ScopedTimeZone tz(request.tz.c_str());
        std::vector<std::string> args = CliArguments(request);
        args.push_back("--html");
        const RunResult html = RunReportCli(args);
        const std::string path = ScratchPath(name + ".html");
        const std::string sets = ScratchPath(name + "-sets.csv");
        const std::string questions = ScratchPath(name + "-questions.csv");
        args.insert(args.end(),
                    {"--page", path, "--sets", sets, "--page-questions", "--questions", questions});
        const RunResult run = RunReportCli(args);
        EXPECT_EQ(run.status, html.status) << run.err;
        EXPECT_EQ(run.out, html.out);  // the report still goes to standard output
        if (html.status != 0) {
            EXPECT_FALSE(std::filesystem::exists(path));
            continue;
        }
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Occurrences(readFile(path), html.out), 1u);
        pages.push_back({request, path, html.out, readFile(sets), readFile(questions)});
    }
    ASSERT_GT(pages.size(), 40u);

    std::vector<std::string> paths;
    for (const Written& page : pages) paths.push_back(page.path);
    const Json checked = CheckPages(paths);
    for (const Written& page : pages) {
        SCOPED_TRACE(page.request.name);
        ScopedTimeZone tz(page.request.tz.c_str());
        const Json& found = checked.at(page.path);
        EXPECT_EQ(found["errors"], Json::array()) << found["errors"].dump(1);
        // Inside the report's own section, as a reader sees it: the link
        // line, then the report (an HTML parser reads CR LF as LF).
        std::string seen = found["report"].get<std::string>();
        const std::string link = "英単語学習ソフト Orvalis\n";
        ASSERT_TRUE(seen.starts_with(link)) << seen;
        const std::string golden =
            readFile(std::string(ORV_TEST_DATA) + "/reports/" + page.request.name + ".txt");
        std::string report;
        for (const std::string& line : Lines(golden)) report += line + "\n";
        EXPECT_EQ(seen.substr(link.size()), report);
        EXPECT_EQ(found["calendar_squares"], DaysOfLastYear(page.request));
        EXPECT_EQ(found["calendar_distinct"], DaysOfLastYear(page.request));
        EXPECT_EQ(found["calendar_rows"], 7);
        EXPECT_GE(found["calendar_columns"].get<int>(), 53);
        EXPECT_EQ(found["charts"], 1);
        EXPECT_EQ(found["chart_titles"],
                  Json::array({"学習時間", "正答率 90 %以下の問題数", "記憶レベル"}));
        EXPECT_EQ(found["links"], Json::array({"https://orvalis.example/"}));
        EXPECT_NE(found["title"].get<std::string>().find(found["period"].get<std::string>()),
                  std::string::npos);
        ExpectSetsAgree(found["sets"], page.setsCsv);
        ExpectQuestionsAgree(found["questions"], page.questionsCsv);
    }
}

// A set and a question whose texts have markup characters, quotes and a
// line break: the report's sets line, the sets' table and the questions'
// list show them as text, in the page as in --html.  The questions are
// listed only when asked for.
TEST(Page, NamesFromTheDatabaseAreShownAsText) {
    ScopedTimeZone tz("Asia/Tokyo");
    const std::string db = ScratchPath("names.db");
    testsupport::buildHostFile(HostSchemaSql() + R"(
INSERT INTO user_info(uid,name) VALUES(1,'<b>alice</b>');
INSERT INTO element_info(eid,type,name) VALUES(201,2,'A<b>&amp; "q" ''x''' || char(10) || '</pre><script>x</script>');
INSERT INTO folder(eid,fid) VALUES(201,0);
INSERT INTO question(qid,question,answer) VALUES(1,'Q<i>&lt; "w" ''y''' || char(10) || '</td></table>','&A<u>' || char(10) || 'z');
INSERT INTO section(sid,qid) VALUES(201,1);
INSERT INTO log_id(lid,uid,eid,mid) VALUES(10,1,201,3);
INSERT INTO daily_log(did,lid,StartTime,EndTime) VALUES(100,10,1141948800,1141950600);
INSERT INTO daily_question_log(did,qid,ReplySec,nc1,ni1) VALUES(100,1,60,1,2);
)",
                               db);
    const std::string open = ScratchPath("names.html"), listed = ScratchPath("names-q.html");
    const std::vector<std::string> args = {"--database", db,     "--uid",      "1",     "--from",
                                           "2006-03-10", "--to", "2006-03-10", "--html"};
    std::vector<std::string> withPage = args, withQuestions = args;
    withPage.insert(withPage.end(), {"--page", open});
    withQuestions.insert(withQuestions.end(), {"--page", listed, "--page-questions"});
    const RunResult run = RunReportCli(withPage);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(RunReportCli(withQuestions).status, 0);
    const std::string name = "A<b>&amp; \"q\" 'x'\n</pre><script>x</script>";
    const std::string question = "Q<i>&lt; \"w\" 'y'\n</td></table>", answer = "&A<u>\nz";
    const Json checked = CheckPages({open, listed});
    for (const std::string& path : {open, listed}) {
        SCOPED_TRACE(path);
        const std::string page = readFile(path);
        EXPECT_EQ(Occurrences(page, run.out), 1u);
        const Json& found = checked.at(path);
        EXPECT_EQ(found["errors"], Json::array()) << found["errors"].dump(1);
        EXPECT_NE(found["report"].get<std::string>().find(name), std::string::npos)
            << found["report"];
        ASSERT_EQ(found["sets"].size(), 1u);
        EXPECT_EQ(found["sets"][0][0], name);
        for (const char* tag : {"b", "i", "u", "script"})
            EXPECT_EQ(std::count(found["markup"].begin(), found["markup"].end(), tag), 0) << tag;
        // The user's name is not published.
        EXPECT_EQ(page.find("alice"), std::string::npos);
    }
    EXPECT_TRUE(checked.at(open)["questions"].is_null());
    EXPECT_EQ(readFile(open).find("Q&lt;i&gt;"), std::string::npos);
    const Json& questions = checked.at(listed)["questions"];
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], Json::array({"1", question, answer, name, "33.3 %", "2"}));
}

// The weakest questions: those low-rate at the end, most incorrect answers
// in the period first, twenty at most; a question above the threshold is
// not listed.
TEST(Page, ListsTheTwentyWeakestQuestionsFirstToDrill) {
    ScopedTimeZone tz("Asia/Tokyo");
    std::string sql = HostSchemaSql() + R"(
INSERT INTO user_info(uid,name) VALUES(1,'u');
INSERT INTO element_info(eid,type,name) VALUES(201,2,'S');
INSERT INTO folder(eid,fid) VALUES(201,0);
INSERT INTO log_id(lid,uid,eid,mid) VALUES(10,1,201,3);
INSERT INTO daily_log(did,lid,StartTime,EndTime) VALUES(100,10,1141948800,1141950600);
)";
    // Questions 1 to 25 with 1 correct and q incorrect answers (all low);
    // 26 to 28 always right.
    for (int q = 1; q <= 28; ++q) {
        sql += fmt::format(
            "INSERT INTO question(qid,question,answer) VALUES({0},'q{0}','a{0}');\n"
            "INSERT INTO section(sid,qid) VALUES(201,{0});\n"
            "INSERT INTO daily_question_log(did,qid,ReplySec,nc1,ni1) "
            "VALUES(100,{0},10,{1},{2});\n",
            q, q <= 25 ? 1 : 10, q <= 25 ? q : 0);
    }
    const std::string db = ScratchPath("weak.db"), path = ScratchPath("weak.html");
    testsupport::buildHostFile(sql, db);
    const RunResult run = RunReportCli({"--database", db, "--uid", "1", "--from", "2006-03-10",
                                        "--to", "2006-03-10", "--page", path, "--page-questions"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json questions = CheckPage(path)["questions"];
    ASSERT_EQ(questions.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        const int q = 25 - i;
        EXPECT_EQ(questions[i][1], "q" + std::to_string(q));
        EXPECT_EQ(questions[i][5], std::to_string(q));
        EXPECT_EQ(questions[i][4], fmt::format("{:.1f} %", 100.0 / (q + 1)));
    }
}

// The checker finds what a page must not have, so that its silence above
// means something: each change to a good page is one error at least.
TEST(Page, CheckerSeesFetchesScriptsAndAStyleThePolicyRefuses) {
    ScopedTimeZone tz("Asia/Tokyo");
    const std::string good = ScratchPath("good.html");
    std::vector<std::string> args = CliArguments(LoadFixtureRequest("basic-01"));
    args.insert(args.end(), {"--page", good});
    ASSERT_EQ(RunReportCli(args).status, 0);
    const std::string page = readFile(good);
    ASSERT_EQ(CheckPage(good)["errors"], Json::array());
    const struct {
        const char* name;
        std::string from, to;
    } cases[] = {
        {"picture", "<main>", "<main><img alt=\"\" src=\"https://example.invalid/x.png\">"},
        {"script", "<main>", "<main><script>1</script>"},
        {"style sheet", "</head>", "<link rel=\"stylesheet\" href=\"x.css\"></head>"},
        {"web font", "figure { margin: 0; }", "@font-face { src: url(x.woff2); }"},
        {"style changed", "figure { margin: 0; }", "figure { margin: 1px; }"},
        {"open policy", "default-src 'none'", "default-src *"},
        {"svg picture", "</svg>", "<image href=\"https://example.invalid/x.png\"/></svg>"},
        {"ids meet", "id=\"charts-gradient1\"", "id=\"charts-gradient2\""},
        {"unclosed", "</section>\n<section id=\"calendar\">", "<div><section id=\"calendar\">"},
    };
    std::vector<std::string> paths;
    for (const auto& c : cases) {
        std::string changed = page;
        const size_t at = changed.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.name;
        changed.replace(at, c.from.size(), c.to);
        paths.push_back(ScratchPath(std::string("bad-") + c.name + ".html"));
        testsupport::writeFile(paths.back(), changed);
    }
    const Json checked = CheckPages(paths);
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_NE(checked.at(paths[i])["errors"], Json::array()) << cases[i].name;
}

TEST(Page, OptionRules) {
    ScopedTimeZone tz("Asia/Tokyo");
    const std::vector<std::string> base = CliArguments(LoadFixtureRequest("basic-01"));
    const testsupport::TempDir scratch;  // new on every run: the pages written below are not in it
    const std::string folder = (scratch / "page-rules").string();
    std::filesystem::create_directories(folder + "/folder.html");
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = base;
        args.insert(args.end(), more.begin(), more.end());
        return RunReportCli(args);
    };
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
    } refusals[] = {
        {"not html", {"--page", folder + "/page.txt"}, 2},
        {"no name", {"--page", ""}, 2},
        {"two on standard output", {"--page", "-", "--series", "-"}, 2},
        {"sets without a page", {"--no-page-sets"}, 2},
        {"questions without a page", {"--page-questions"}, 2},
        {"missing folder", {"--page", folder + "/missing/page.html"}, 1},
        {"a folder", {"--page", folder + "/folder.html"}, 1},
    };
    for (const auto& c : refusals) {
        const RunResult run = with(c.args);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_TRUE(run.err.starts_with("orvtamo-report: ") &&
                    run.err.find('\n') == run.err.size() - 1)
            << c.name << ": " << run.err;
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"folder.html"});

    // "-": the page instead of the report; the calendar takes the goal of
    // --goal.
    const RunResult out = with({"--page", "-", "--goal", "30"});
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_TRUE(out.out.starts_with("<!DOCTYPE html>\n")) << out.out.substr(0, 40);
    EXPECT_TRUE(out.out.ends_with("</html>\n"));
    EXPECT_NE(out.out.find("目標 : 30 分"), std::string::npos);
    // A year the host's times do not hold whole: no calendar, said so.
    const RunResult edge =
        RunReportCli({"--database", GoldenDatabase("basic"), "--uid", "1", "--from", "2038-01-01",
                      "--to", "2038-01-18", "--page", folder + "/2038.html"});
    ASSERT_EQ(edge.status, 0) << edge.err;
    const Json found = CheckPage(folder + "/2038.html");
    EXPECT_EQ(found["errors"], Json::array()) << found["errors"].dump(1);
    EXPECT_EQ(found["calendar_squares"], 0);
    EXPECT_NE(found["texts"].get<std::string>().find("この年のカレンダーはありません。"),
              std::string::npos);
    EXPECT_EQ(found["charts"], 1);

    // Without the sets' table.
    const RunResult noSets = with({"--page", "-", "--no-page-sets"});
    ASSERT_EQ(noSets.status, 0) << noSets.err;
    EXPECT_EQ(noSets.out.find("<section id=\"sets\">"), std::string::npos);
    EXPECT_NE(out.out.find("<section id=\"sets\">"), std::string::npos);

    const std::string path = folder + "/Page.HTM";
    const RunResult file = with({"--page", path, "--goal", "30"});
    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(readFile(path), out.out);
}

}  // namespace
