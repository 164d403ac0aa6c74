// orvtamo-report --json: for every golden request the object's figures are
// the ones the golden text shows (read back from that text here: sets,
// mode names, study seconds, low-rate counts and grades with their changes,
// progress), the one-line and indented forms hold the same object, and every
// output validates against docs/report.schema.json with Debian's
// python3-jsonschema (tests/report/validate_json.py).  Names that JSON must
// escape come out as valid JSON; --json chains with --from last-copy and
// --record-copy, and refuses --html.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "in_process.h"
#include "support.h"
#include "support/host_file.h"

namespace {

using namespace testsupport;
using Json = nlohmann::json;

// The report's lines, without their CR LF ends.
std::vector<std::string> ReportLines(const std::string& text) {
    // Text after the last CR LF is dropped and an empty line stays as an empty string:
    // "a\r\n\r\nb" gives "a" and "". Positions in ExpectSameFigures count on the empty lines being
    // kept.
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

// "1時間02分03秒", "45分10秒", " 5秒" as seconds.
int64_t Seconds(const std::string& duration) {
    // Hours and minutes may be missing, seconds may not, and a minus sign is accepted just before
    // the seconds. Anything else throws, which fails the test with the text it could not read.
    static const std::regex form(R"(^ *(?:(\d+)時間)?(?:(\d+)分)?(-?\d+)秒$)");
    std::smatch m;
    if (!std::regex_match(duration, m, form)) throw std::runtime_error("duration: " + duration);
    // A group that took no part in the match counts as 0, so "45分10秒" is 0 * 3600 + 45 * 60 + 10 =
    // 2710 and "1時間02分03秒" is 3723.
    auto part = [&](int i) { return m[i].matched ? std::stoll(m[i].str()) : 0; };
    return part(1) * 3600 + part(2) * 60 + part(3);
}

// " 75(－   32)↓[name]" or " Level F :    0 (－   60)↓": the count and its
// change since the start.
std::pair<int64_t, int64_t> CountAndChange(const std::string& line) {
    // The signs are full-width characters of several bytes, and std::regex on a std::string
    // matches byte by byte, so they are alternatives in a group; a bracket set would match single
    // bytes of them.
    static const std::regex form(R"(^(?: Level . :)? *(-?\d+) ?\((＋|－|±) *(-?\d+)\).*$)");
    std::smatch m;
    if (!std::regex_match(line, m, form)) throw std::runtime_error("count line: " + line);
    // The digits carry the size and the sign stands apart: " 75(－   32)↓[name]" gives {75, -32}.
    // Both ＋ and ± leave the number as it is.
    int64_t change = std::stoll(m[3].str());
    return {std::stoll(m[1].str()), m[2].str() == "－" ? -change : change};
}

// Without a key the items are strings themselves; with one they are objects and that member is
// joined. An empty array gives an empty text, and a missing member or one that is not a string
// throws.
std::string Joined(const Json& items, const std::string& separator,
                   const std::string& key = std::string()) {
    std::string text;
    for (const Json& item : items) {
        if (!text.empty()) text += separator;
        text += key.empty() ? item.get<std::string>() : item.at(key).get<std::string>();
    }
    return text;
}

// The object may hold fractions of a second where the text shows whole ones. The cast cuts toward
// zero, so 59.9 compares as 59, not 60.
int64_t WholeSeconds(const Json& value) { return static_cast<int64_t>(value.get<double>()); }

// Checks `report` (the object) against the golden report text `text`.
void ExpectSameFigures(const Json& report, const std::string& text) {
    std::vector<std::string> lines = ReportLines(text);
    // The unchecked reads below use indexes 2, 3 and 5, so a short text has to stop here; later
    // reads mostly use at(), which throws past the end. An ASSERT in this helper returns from the
    // helper alone, and the calling test goes on.
    ASSERT_GE(lines.size(), 8u);
    const Json& modes = report.at("modes");
    // `i` is the next line to read and moves through the whole text once, section by section. The
    // first two lines are not compared, nor is the one after the mode names.
    std::size_t i = 2;
    EXPECT_EQ("使用問題集 : " + Joined(report.at("sets"), ", "), lines[i++]);
    EXPECT_EQ("学習モード : " + Joined(modes, "、", "name"), lines[i++]);
    ++i;

    static const std::regex total(R"(^学習時間 : (.*) \((.*)/日\)$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, total)) << lines[i];
    EXPECT_EQ(WholeSeconds(report.at("study").at("total_sec")), Seconds(m[1].str()));
    EXPECT_EQ(report.at("study").at("per_day_sec").get<int64_t>(), Seconds(m[2].str()));
    ++i;
    // The n-th mode of the array is held against the n-th line of the section, here and in the
    // sections below, so the order of the modes is checked along with their figures.
    for (const Json& mode : modes) {
        const std::string line = lines.at(i++);
        std::string tail = " [" + mode.at("name").get<std::string>() + "]";
        // This must hold before the tail is cut off: on a line shorter than the tail the unsigned
        // subtraction below would wrap around.
        ASSERT_TRUE(line.ends_with(tail)) << line;
        EXPECT_EQ(WholeSeconds(mode.at("study_sec")),
                  Seconds(line.substr(0, line.size() - tail.size())))
            << line;
    }
    EXPECT_EQ(lines.at(i++), "");

    EXPECT_EQ(lines.at(i++), "正答率が 90 %以下の問題数");
    for (const Json& mode : modes) {
        const std::string line = lines.at(i++);
        EXPECT_TRUE(line.ends_with("[" + mode.at("name").get<std::string>() + "]")) << line;
        auto [end, change] = CountAndChange(line);
        const Json& lowRate = mode.at("lowrate");
        EXPECT_EQ(lowRate.at("end").get<int64_t>(), end) << line;
        // The object has no member for the change that is read here, so it is worked out as end
        // minus start: an end of 75 and a start of 107 give -32, shown as －32.
        EXPECT_EQ(lowRate.at("end").get<int64_t>() - lowRate.at("start").get<int64_t>(), change)
            << line;
    }
    EXPECT_EQ(lines.at(i++), "");

    EXPECT_EQ(lines.at(i++), "記憶レベル");
    const Json& grades = report.at("grades");
    std::map<std::string, std::pair<int64_t, int64_t>> shown;
    // The section has no fixed length; it ends at the first line without the " Level " prefix.
    // That prefix takes indexes 0 to 6, so the grade's letter is at 7.
    for (; i < lines.size() && lines[i].starts_with(" Level "); ++i)
        shown[lines[i].substr(7, 1)] = CountAndChange(lines[i]);
    // Equal sizes together with the contains() check for each shown name mean that the two sides
    // have the same grades, with no extra one in the object.
    EXPECT_EQ(grades.size(), shown.size());
    for (const auto& [name, figures] : shown) {
        SCOPED_TRACE("grade " + name);
        ASSERT_TRUE(grades.contains(name));
        const Json& grade = grades.at(name);
        EXPECT_EQ(grade.at("end").get<int64_t>(), figures.first);
        EXPECT_EQ(grade.at("end").get<int64_t>() - grade.at("start").get<int64_t>(),
                  figures.second);
    }

    // The progress section is optional. When the text ends after the grades, every mode must have
    // null as its progress, rather than zeros.
    const bool progress = i < lines.size();
    if (progress) {
        EXPECT_EQ(lines.at(i++), "");
        EXPECT_EQ(lines.at(i++), "進行状況 : ");
    }
    for (const Json& mode : modes) {
        if (!progress) {
            EXPECT_TRUE(mode.at("progress").is_null());
            continue;
        }
        static const std::regex form(R"(^ \[(\d+)回目\] +(\d+)/(\d+) \[(.*)\]$)");
        // The line needs a name of its own: the match results point into the string, and they are
        // read until the end of this pass.
        const std::string line = lines.at(i++);
        ASSERT_TRUE(std::regex_match(line, m, form)) << line;
        const Json& p = mode.at("progress");
        EXPECT_EQ(p.at("pass").get<int64_t>(), std::stoll(m[1].str())) << line;
        EXPECT_EQ(p.at("done").get<int64_t>(), std::stoll(m[2].str())) << line;
        EXPECT_EQ(p.at("total").get<int64_t>(), std::stoll(m[3].str())) << line;
        EXPECT_EQ(mode.at("name").get<std::string>(), m[4].str());
    }
    // Every line must have been used up, so an extra line at the end of the golden text fails too.
    EXPECT_EQ(i, lines.size());
}

// Validates the JSON files against the schema in one python3 run; the
// validator's messages, or nothing when all are valid.
std::string SchemaErrors(const std::vector<std::string>& files) {
    std::vector<std::string> argv = {ORV_PYTHON, ORV_JSON_VALIDATOR, ORV_JSON_SCHEMA};
    argv.insert(argv.end(), files.begin(), files.end());
    RunResult run = RunProgram(argv);
    if (run.status == 0) return "";
    // The exit status comes first, so the result is not empty even when a failing validator prints
    // nothing.
    return "exit " + std::to_string(run.status) + ": " + run.out + run.err;
}

// Opening with "wb" empties an existing file, so a later call with the same name replaces the
// earlier text. The returned path is what SchemaErrors takes.
std::string Saved(const std::string& name, const std::string& text) {
    std::string path = ScratchPath(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

// Each accepted request is run in both forms and saved under its own name; the schema check waits
// until the loop is done. An ASSERT that fails inside the loop ends the whole test, including that
// check.
TEST(JsonReport, EveryGoldenRequestGivesTheTextsFiguresAndValidates) {
    std::vector<std::string> outputs;
    for (const std::string& name : FixtureRequestNames()) {
        SCOPED_TRACE(name);
        FixtureRequest request = LoadFixtureRequest(name);
        std::vector<std::string> args = CliArguments(request);
        args.push_back("--json");
        RunResult line = RunReportCli(args);
        if (RefusedOnTheCommandLine(request)) {  // no JSON to make (in_process.h)
            EXPECT_EQ(line.status, 2) << line.err;
            continue;
        }
        ASSERT_EQ(line.status, 0) << line.err;
        EXPECT_EQ(line.err, "");
        // Needed before the next check: for an empty output both find() and size() - 1 give the
        // largest size_t, and the comparison would pass.
        ASSERT_FALSE(line.out.empty());
        EXPECT_EQ(line.out.find('\n'), line.out.size() - 1) << "one line";
        // "--json" was added last, so replacing the last argument changes the form and leaves the
        // rest of the request the same.
        args.back() = "--json=pretty";
        RunResult pretty = RunReportCli(args);
        ASSERT_EQ(pretty.status, 0) << pretty.err;
        EXPECT_GT(std::count(pretty.out.begin(), pretty.out.end(), '\n'), 10);

        Json report = Json::parse(line.out);
        // The comparison is of parsed values, so white space and the order of keys do not matter.
        EXPECT_EQ(Json::parse(pretty.out), report);
        EXPECT_EQ(report.at("period").at("start").get<int64_t>(), request.start);
        EXPECT_EQ(report.at("period").at("end").get<int64_t>(), request.end);
        EXPECT_EQ(report.at("user").at("uid").get<int>(), request.uid);
        EXPECT_EQ(report.at("include_unlearned").get<bool>(), request.includeUnlearned);
        ExpectSameFigures(report,
                          readFile(std::string(ORV_TEST_DATA) + "/reports/" + name + ".txt"));
        outputs.push_back(Saved(name + ".json", line.out));
        outputs.push_back(Saved(name + ".pretty.json", pretty.out));
    }
    // Each accepted request adds two files, so at least 51 requests must have got this far; a loop
    // that found or accepted too few cannot pass unnoticed.
    EXPECT_GT(outputs.size(), 100u);
    EXPECT_EQ(SchemaErrors(outputs), "");
}

// The validator does reject what breaks the schema, so that the test above
// can fail.
TEST(JsonReport, ValidatorRejectsObjectsOutsideTheSchema) {
    FixtureRequest request = LoadFixtureRequest("basic-01");
    std::vector<std::string> args = CliArguments(request);
    args.push_back("--json");
    RunResult run = RunReportCli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    Json good = Json::parse(run.out);

    // Each file differs from the good object in one way, except the last, so a rejection can be
    // put down to that one change.
    std::vector<std::pair<std::string, std::string>> broken;  // file, what is wrong
    Json extra = good;
    extra["extra"] = 1;
    broken.emplace_back(Saved("extra-key.json", extra.dump()), "a key of its own");
    Json noGradeF = good;
    noGradeF["grades"].erase("F");
    broken.emplace_back(Saved("no-grade-f.json", noGradeF.dump()), "grade F missing");
    Json textCount = good;
    textCount["modes"][0]["lowrate"]["end"] = "61";
    broken.emplace_back(Saved("text-count.json", textCount.dump()), "a count as text");
    // Written by hand because dump() would escape the control character and give valid JSON.
    broken.emplace_back(Saved("raw-control.json", "{\"schema\": \"a\x01\"}"),
                        "a raw control character");

    // The good object goes through the same run, to show that the validator does not simply reject
    // whatever it is given.
    std::vector<std::string> files = {Saved("good.json", run.out)};
    for (const auto& [file, what] : broken) files.push_back(file);
    std::string errors = SchemaErrors(files);
    EXPECT_EQ(errors.find("good.json"), std::string::npos) << errors;
    // Each broken file's path must appear in the messages of the single run, so the validator has
    // to go on after the first file it rejects.
    for (const auto& [file, what] : broken)
        EXPECT_NE(errors.find(file), std::string::npos) << what << "\n" << errors;
}

// A user's name with the characters JSON escapes (quote, backslash, a
// control character) and a byte that is not UTF-8.
TEST(JsonReport, NamesThatNeedEscapingGiveValidJson) {
    const std::string db = ScratchPath("names.db");
    // char(1) and char(9) put in the two control characters, and the cast from a blob brings in
    // the byte FF, which occurs nowhere in valid UTF-8. The host schema comes first so that the
    // table exists.
    testsupport::buildHostFile(
        HostSchemaSql() +
            "INSERT INTO user_info VALUES(1, 'say \"hi\" \\ back' || char(1) || "
            "char(9) || 'end' || CAST(x'ff' AS TEXT), 0);",
        db);
    for (const char* form : {"--json", "--json=pretty"}) {
        SCOPED_TRACE(form);
        RunResult run = RunReportCli({"--database", db, "--uid", "1", "--from", "@1", "--to",
                                      "@86400", "--exclude-unlearned", form});
        ASSERT_EQ(run.status, 0) << run.err;
        Json report = Json::parse(run.out);
        // Parsing undoes the escapes, so the quotes, the backslash, 01 and the tab come back
        // unchanged. The byte FF cannot be written in JSON and is expected as U+FFFD, which is EF
        // BF BD in UTF-8.
        EXPECT_EQ(report.at("user").at("name").get<std::string>(),
                  "say \"hi\" \\ back\x01\tend\xEF\xBF\xBD");
        EXPECT_EQ(report.at("scope").at("kind"), "all");
        EXPECT_TRUE(report.at("scope").at("path").is_null());
        // With no modes to report the member must still be there as an empty array, not null.
        EXPECT_EQ(report.at("modes"), Json::array());
        EXPECT_EQ(SchemaErrors({Saved("names.json", run.out)}), "");
    }
}

TEST(JsonReport, WithHtmlOrAnUnknownFormIsAUsageError) {
    // The first entry spells out its type so that the element type of the list can be deduced; the
    // plain braces after it have no type to offer. Both orders of --json and --html are tried.
    for (std::vector<std::string> extra : {std::vector<std::string>{"--json", "--html"},
                                           {"--html", "--json=pretty"},
                                           {"--json=xml"}}) {
        std::vector<std::string> args = {"--database", GoldenDatabase("basic"), "--uid", "1"};
        args.insert(args.end(), extra.begin(), extra.end());
        RunResult run = RunReportCli(args);
        EXPECT_EQ(run.status, 2) << extra.back();
        EXPECT_EQ(run.out, "");
        // The first line break must be the last character, so the message is exactly one line; the
        // prefix check rules out an empty text.
        EXPECT_TRUE(run.err.starts_with("orvtamo-report: ") &&
                    run.err.find('\n') == run.err.size() - 1)
            << run.err;
    }
}

// --record-copy records the JSON report's end, and --from last-copy starts
// the next JSON report there.
TEST(JsonReport, ChainsWithTheCopyTimeHistory) {
    const std::string settings = ScratchPath("json-history.ini");
    // The second period ends seven days after the first: 1143471599 + 604800 = 1144076399.
    const int64_t from = 1141657200, to = 1143471599, next = to + 7 * 86400;
    // Both runs share these arguments, above all the settings file, which is the one way the first
    // run's end reaches the second.
    std::vector<std::string> base = {
        "--database", GoldenDatabase("basic"), "--uid", "1", "--settings", settings, "--json"};
    std::vector<std::string> first = base;
    first.insert(first.end(), {"--from", "@" + std::to_string(from), "--to",
                               "@" + std::to_string(to), "--record-copy"});
    RunResult run = RunReportCli(first);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Json::parse(run.out).at("period").at("end").get<int64_t>(), to);

    std::vector<std::string> second = base;
    second.insert(second.end(), {"--from", "last-copy", "--to", "@" + std::to_string(next)});
    run = RunReportCli(second);
    ASSERT_EQ(run.status, 0) << run.err;
    Json report = Json::parse(run.out);
    // The new period starts at the recorded end itself, not one second after it.
    EXPECT_EQ(report.at("period").at("start").get<int64_t>(), to);
    EXPECT_EQ(report.at("period").at("end").get<int64_t>(), next);
}

}  // namespace
