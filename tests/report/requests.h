// The analysis requests of tests/data/reports (NAME.json beside the report
// NAME.txt the host's engine gave for it), and the orvtamo-report arguments
// that ask for each.
#pragma once

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support.h"

namespace testing_support {

// The names of the requests, sorted ("basic-01", ...).
inline std::vector<std::string> FixtureRequests() {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(ORV_TEST_DATA) + "/reports"))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A request's name as a test name ("basic_01").
inline std::string RequestTestName(std::string name) {
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// The fixture database's name without ".db" ("basic").
inline std::string RequestDatabase(const nlohmann::json& request) {
    std::string database = request.at("database").get<std::string>();
    return database.substr(0, database.rfind('.'));
}

// The period, user, scope and flag of `request` as orvtamo-report options.
inline std::vector<std::string> ArgumentsFor(const nlohmann::json& request) {
    std::vector<std::string> args = {"--database",
                                     GoldenDatabase(RequestDatabase(request)),
                                     "--uid",
                                     std::to_string(request.at("uid").get<int>()),
                                     "--from",
                                     "@" + std::to_string(request.at("start").get<int64_t>()),
                                     "--to",
                                     "@" + std::to_string(request.at("end").get<int64_t>()),
                                     request.at("include_unlearned").get<bool>()
                                         ? "--include-unlearned"
                                         : "--exclude-unlearned"};
    std::string scope = request.at("scope").get<std::string>();
    if (scope == "one") {
        args.insert(args.end(),
                    {"--scope", "set", "--sid", std::to_string(request.at("sid").get<int>())});
    } else {
        args.insert(args.end(), {"--scope", scope});
    }
    return args;
}

}  // namespace testing_support
