// Test helpers: databases built with SQL through the SQLite 3 C API, and
// the command-line program run as a child process with its standard
// output and error captured in files.
#include "support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testing_support {

void BuildDatabase(const std::string& path, const std::string& sql) {
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot create " + path);
    }
    char* error = nullptr;
    int rc = sqlite3_exec(db, ("BEGIN;" + sql + ";COMMIT;").c_str(), nullptr, nullptr, &error);
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("cannot build " + path + ": " + message);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string GoldenDatabase(const std::string& name) {
    // A SQLite 3 copy built from the fixture's script, once per process.
    struct Built : std::map<std::string, std::string> {
        ~Built() {
            for (const auto& entry : *this) std::remove(entry.second.c_str());
        }
    };
    static Built built;
    auto found = built.find(name);
    if (found != built.end()) return found->second;
    std::string path = ScratchPath("golden-" + std::to_string(::getpid()) + "-" + name + ".db");
    BuildDatabase(path, ReadFile(std::string(ORV_TEST_DATA) + "/" + name + ".sql"));
    return built[name] = path;
}

std::string ScratchPath(const std::string& name) {
    return std::string(ORV_BINARY_DIR) + "/tests/report/" + name;
}

std::string HostSchemaSql() { return ReadFile(std::string(ORV_TEST_DATA) + "/empty.sql"); }

RunResult RunReportCli(const std::vector<std::string>& args) {
    static int serial = 0;
    std::string base = ScratchPath("run-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::string outPath = base + ".out", errPath = base + ".err";

    std::vector<std::string> all{ORV_REPORT_CLI};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    RunResult result;
    if (rc != 0) throw std::runtime_error("cannot run " + all[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return result;
}

}  // namespace testing_support
