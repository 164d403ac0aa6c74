#include "host_db.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes `sql` into a new SQLite 3 file under the test's temporary folder.
std::string buildDatabase(const std::string& name, const std::string& sql) {
    namespace fs = std::filesystem;
    fs::path path = fs::path(testing::TempDir()) /
                    ("orv-model-" + std::to_string(::getpid()) + "-" + name + ".sqlite3");
    fs::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot create " + path.string());
    }
    char* error = nullptr;
    int rc = sqlite3_exec(db, ("BEGIN;" + sql + ";COMMIT;").c_str(), nullptr, nullptr, &error);
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("cannot load " + name + ": " + message);
    return path.string();
}

}  // namespace

HostDb::HostDb(const std::string& path) {
    connection_.open(path);
    connection_.setStatementObserver([this](std::string_view sql) { sent_.emplace_back(sql); });
    statement_ = connection_.createStatement();
}

HostDb::~HostDb() {
    statement_.reset();
    connection_.close();
    if (!temporary_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
    }
}

std::unique_ptr<HostDb> HostDb::fromFile(const std::string& path) {
    return std::unique_ptr<HostDb>(new HostDb(path));
}

std::unique_ptr<HostDb> HostDb::fromSql(const std::string& name, const std::string& sql) {
    std::string path = buildDatabase(name, sql);
    try {
        auto host = fromFile(path);
        host->temporary_ = path;
        return host;
    } catch (...) {
        std::filesystem::remove(path);
        throw;
    }
}

std::unique_ptr<HostDb> HostDb::fromScript(const std::string& fixtureName) {
    return fromSql(fixtureName, readFile(std::string(ORV_TEST_DATA) + "/" + fixtureName + ".sql"));
}

std::vector<std::string> HostDb::takeSent() {
    std::vector<std::string> sent;
    sent.swap(sent_);
    return sent;
}

std::vector<std::string> parityStatements(const std::string& fixtureName) {
    std::ifstream in(std::string(ORV_TEST_DATA) + "/parity/" + fixtureName + ".jsonl");
    if (!in) throw std::runtime_error("cannot read the parity file of " + fixtureName);
    const std::string prefix = "{\"sql\": \"";
    std::vector<std::string> statements;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) != 0) continue;
        std::string sql;
        for (std::size_t i = prefix.size(); i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) ++i;  // \" and \\ only: no other escapes occur
            sql += line[i];
        }
        statements.push_back(std::move(sql));
    }
    return statements;
}
