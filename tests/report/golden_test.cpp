// Every analysis request of tests/data/reports gives, through orvtamo-report,
// the report its .txt holds byte for byte (CR LF line ends) and the
// diagnostic lines its .diag holds, in order.  A .diag line ending in "*"
// accepts any number there (the count of studied rows differs between
// database engines).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support.h"

namespace {

using namespace testing_support;

std::vector<std::string> Requests() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ORV_TEST_DATA) + "/reports"))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool DiagLineMatches(const std::string& expected, const std::string& got) {
    if (!expected.empty() && expected.back() == '*') {
        std::string head = expected.substr(0, expected.size() - 1);
        if (got.compare(0, head.size(), head) != 0) return false;
        std::string rest = got.substr(head.size());
        return !rest.empty() && rest.find_first_not_of("-0123456789") == std::string::npos;
    }
    return expected == got;
}

std::vector<std::string> ArgumentsFor(const nlohmann::json& request) {
    std::string database = request.at("database").get<std::string>();
    database = database.substr(0, database.rfind('.'));
    std::vector<std::string> args = {
        "--database", GoldenDatabase(database),
        "--uid", std::to_string(request.at("uid").get<int>()),
        "--from", "@" + std::to_string(request.at("start").get<int64_t>()),
        "--to", "@" + std::to_string(request.at("end").get<int64_t>()),
        request.at("include_unlearned").get<bool>() ? "--include-unlearned" : "--exclude-unlearned",
        "--crlf", "--verbose"};
    std::string scope = request.at("scope").get<std::string>();
    if (scope == "one") {
        args.insert(args.end(), {"--scope", "set", "--sid", std::to_string(request.at("sid").get<int>())});
    } else {
        args.insert(args.end(), {"--scope", scope});
    }
    return args;
}

class GoldenReport : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenReport, MatchesTextAndDiagnostics) {
    std::string base = std::string(ORV_TEST_DATA) + "/reports/" + GetParam();
    auto request = nlohmann::json::parse(ReadFile(base + ".json"));
    ASSERT_EQ(request.value("tz", "Asia/Tokyo"), "Asia/Tokyo");

    RunResult run = RunReportCli(ArgumentsFor(request));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, ReadFile(base + ".txt"));

    auto expected = Lines(ReadFile(base + ".diag"));
    auto got = Lines(run.err);
    ASSERT_EQ(got.size(), expected.size()) << run.err;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(DiagLineMatches(expected[i], got[i])) << "line " << i + 1 << ": expected \""
                                                          << expected[i] << "\", got \"" << got[i] << "\"";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenReport, ::testing::ValuesIn(Requests()),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
