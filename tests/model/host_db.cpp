/*
 * Opens a golden fixture, or a file first built from SQL, on one connection whose observer appends
 * each statement text to sent_, which takeSent drains. parityStatements stands apart and reads
 * statement texts from a JSON-lines file.
 */
#include "host_db.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "support/host_file.h"

void HostDb::open(const std::string& path) {
    connection_.open(path);
    // The observer keeps `this`, so the object must stay at one address; moving the unique_ptr
    // from a factory leaves it in place.
    connection_.setStatementObserver([this](std::string_view text) { sent_.emplace_back(text); });
    statement_ = connection_.createStatement();
}

std::unique_ptr<HostDb> HostDb::fromFixture(const std::string& name) {
    std::unique_ptr<HostDb> host(new HostDb);
    host->open(testsupport::dataPath(name + ".db").string());
    return host;
}

std::unique_ptr<HostDb> HostDb::fromSql(const std::string& sql) {
    std::unique_ptr<HostDb> host(new HostDb);
    const auto path = host->dir_ / "host.db";
    testsupport::buildHostFile(sql, path);
    host->open(path.string());
    return host;
}

std::vector<std::string> HostDb::takeSent() {
    std::vector<std::string> sent;
    sent.swap(sent_);
    return sent;
}

std::vector<std::string> parityStatements(const std::string& fixtureName) {
    std::ifstream in(testsupport::dataPath("parity/" + fixtureName + ".jsonl"));
    if (!in) throw std::runtime_error("cannot read the parity file of " + fixtureName);
    std::vector<std::string> statements;
    // Blank lines are skipped; a line lacking "sql" throws from at().
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) statements.push_back(nlohmann::json::parse(line).at("sql"));
    return statements;
}
