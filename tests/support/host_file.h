// Host files for tests: SQLite 2 files, as the host program keeps its
// database, made by our own writer (db/sqlite2/writer.h).
//
// A test states the file it needs as an SQL script (CREATE TABLE, CREATE
// INDEX, INSERT ...).  The script runs on a scratch in-memory SQLite 3
// database, which does the parsing and assigns the row ids as SQLite 2
// would (one more than the largest); the CREATE texts, in the order they
// ran, and every table's rows, as texts, are then written as an SQLite 2
// file.  A value stored as a number is written as SQLite 3 prints it
// ("2.5", "100"); a text keeps its bytes.  Tests link orv_sqlite2_writer.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "db/sqlite2/writer.h"
#include "support/fixtures.h"

namespace testsupport {

namespace hostfile_detail {

inline void check(sqlite3* db, int rc, const std::string& what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

struct Statement {
    Statement(sqlite3* db, const std::string& sql) {
        check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), sql);
    }
    ~Statement() { sqlite3_finalize(stmt); }
    bool step() { return sqlite3_step(stmt) == SQLITE_ROW; }
    sqliteplus::sqlite2::StoredValue text(int column) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        if (!p) return std::nullopt;
        return std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
    }
    sqlite3_stmt* stmt = nullptr;
};

}  // namespace hostfile_detail

// The contents an SQL script makes (see above).  Throws std::runtime_error
// when the script fails.
inline sqliteplus::sqlite2::Sqlite2Contents contentsOfScript(const std::string& script) {
    using namespace hostfile_detail;
    sqlite3* raw = nullptr;
    if (sqlite3_open(":memory:", &raw) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
    char* err = nullptr;
    const int rc = sqlite3_exec(raw, script.c_str(), nullptr, nullptr, &err);
    std::string message = err ? err : "";
    sqlite3_free(err);
    if (rc != SQLITE_OK) throw std::runtime_error("script failed: " + message);

    sqliteplus::sqlite2::Sqlite2Contents contents;
    std::vector<std::string> tables;
    {
        Statement master(raw,
                         "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL "
                         "AND type IN ('table', 'index') AND name NOT LIKE 'sqlite_%' "
                         "ORDER BY rowid");
        while (master.step()) {
            contents.schema.push_back(*master.text(2));
            if (*master.text(0) == "table") tables.push_back(*master.text(1));
        }
    }
    for (const std::string& table : tables) {
        auto& rows = contents.rows[table];
        Statement select(raw, "SELECT rowid, * FROM \"" + table + "\" ORDER BY rowid");
        const int columns = sqlite3_column_count(select.stmt);
        while (select.step()) {
            const sqlite3_int64 rowid = sqlite3_column_int64(select.stmt, 0);
            if (rowid < INT32_MIN || rowid > INT32_MAX)
                throw std::runtime_error("a row id beyond 32 bits in " + table);
            sqliteplus::sqlite2::StoredRow row{static_cast<int32_t>(rowid), {}};
            for (int c = 1; c < columns; ++c) row.values.push_back(select.text(c));
            rows.push_back(std::move(row));
        }
    }
    return contents;
}

// Writes the SQLite 2 file an SQL script makes at `target` (replaced).
inline void buildHostFile(const std::string& script, const fs::path& target) {
    sqliteplus::sqlite2::writeSqlite2File(target.string(), contentsOfScript(script));
}

// The golden host file NAME.db of the test data read and written again by
// the writer, in a folder kept for the test process's life.
inline fs::path rewrittenGolden(const std::string& name) {
    static TempDir dir;
    static std::map<std::string, fs::path> made;
    auto& path = made[name];
    if (path.empty()) {
        path = dir / (name + ".db");
        sqliteplus::sqlite2::writeSqlite2File(
            path.string(),
            sqliteplus::sqlite2::readSqlite2Contents(dataPath(name + ".db").string()));
    }
    return path;
}

}  // namespace testsupport
