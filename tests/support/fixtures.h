// Shared test support: fixture paths, SQLite 3 copies of the host's SQL
// scripts, temporary folders, captured standard streams.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

namespace testsupport {

namespace fs = std::filesystem;

inline fs::path dataPath(const std::string& name) { return fs::path(ORV_TEST_DATA) / name; }

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// New bytes for `path` under a new inode, renamed over the name (as a
// program that saves through a temporary file replaces a file).
inline void renameOver(const fs::path& path, const std::string& bytes) {
    writeFile(path.string() + ".new", bytes);
    fs::rename(path.string() + ".new", path);
}

// `n` bytes of noise, the same for the same seed.
inline std::string randomBytes(size_t n, unsigned seed = 17) {
    std::mt19937 random(seed);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(random());
    return out;
}

// A fresh folder below the system's temporary folder, removed at the end.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "orvtamo-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

  private:
    fs::path path_;
};

// Runs an SQL script into a new SQLite 3 database file at `target`.
inline void buildSqlite3(const std::string& script, const fs::path& target) {
    fs::remove(target);
    sqlite3* db = nullptr;
    if (sqlite3_open(target.c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    char* err = nullptr;
    // A test database need not survive a crash: no syncing, no journal file.
    sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY", nullptr, nullptr,
                 nullptr);
    int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &err);
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("script failed: " + msg);
}

// The SQLite 3 copy of fixture NAME (tests/data/NAME.sql) inside `dir`.
inline fs::path sqlite3Copy(const TempDir& dir, const std::string& name) {
    fs::path target = dir / (name + ".sqlite3");
    buildSqlite3(readFile(dataPath(name + ".sql")), target);
    return target;
}

// Captures what is written to a standard stream (stdout or stderr) while alive.
class CaptureStream {
  public:
    explicit CaptureStream(FILE* stream) : stream_(stream), fd_(fileno(stream)) {
        std::fflush(stream_);
        file_ = std::tmpfile();
        saved_ = ::dup(fd_);
        ::dup2(fileno(file_), fd_);
    }
    ~CaptureStream() {
        restore();
        if (file_) std::fclose(file_);
    }
    std::string text() {
        restore();
        std::rewind(file_);
        std::string out;
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) out.append(buf, n);
        return out;
    }

  private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stream_);
        ::dup2(saved_, fd_);
        ::close(saved_);
        saved_ = -1;
    }
    FILE* stream_;
    int fd_;
    FILE* file_ = nullptr;
    int saved_ = -1;
};

}  // namespace testsupport
