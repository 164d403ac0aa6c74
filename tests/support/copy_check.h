// Checks of an in-memory copy of a host file, for the tests and the copy's
// fuzzer (fuzz/copy_fuzzer.cpp): the engine's own integrity check, the
// layout the page writer assumes of every index (db/sqlite3_copy.h), and a
// comparison of two copies of the same file (the written one and the
// engine's own, made by the reference import) that reads everything a
// statement can see: sqlite_master, every table row by row in row id order,
// every index's entries in its own order, each value with its type.
//
// Each check returns what it found wrong, one line a fault; none is sound.
// Plain SQLite 3 calls only: no test framework, so that the fuzzer shares
// them.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

namespace copycheck {

inline std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The rows of `sql` as texts (NULL as "NULL"); a failure as one row saying so.
inline std::vector<std::vector<std::string>> texts(sqlite3* db, const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        rows.push_back({"error: " + std::string(sqlite3_errmsg(db)) + " in " + sql});
        sqlite3_finalize(stmt);
        return rows;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            row.emplace_back(text ? text : "NULL");
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) rows.push_back({"error: " + std::string(sqlite3_errmsg(db))});
    sqlite3_finalize(stmt);
    return rows;
}

// A value as the difference report shows it: its type and its first bytes.
inline std::string shown(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_NULL:
            return "NULL";
        case SQLITE_INTEGER:
            return "integer " + std::to_string(sqlite3_column_int64(stmt, column));
        case SQLITE_FLOAT: {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.17g", sqlite3_column_double(stmt, column));
            return std::string("real ") + buf;
        }
        default: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_blob(stmt, column));
            const int n = sqlite3_column_bytes(stmt, column);
            std::string text(p ? p : "", static_cast<size_t>(n < 40 ? n : 40));
            return (sqlite3_column_type(stmt, column) == SQLITE_TEXT ? "text '" : "blob '") + text +
                   (n > 40 ? "'..." : "'") + " (" + std::to_string(n) + " bytes)";
        }
    }
}

// Whether two values are the same, type and bytes (a real by its bits).
inline bool sameValue(sqlite3_stmt* a, sqlite3_stmt* b, int column) {
    const int type = sqlite3_column_type(a, column);
    if (type != sqlite3_column_type(b, column)) return false;
    switch (type) {
        case SQLITE_NULL:
            return true;
        case SQLITE_INTEGER:
            return sqlite3_column_int64(a, column) == sqlite3_column_int64(b, column);
        case SQLITE_FLOAT: {
            const double x = sqlite3_column_double(a, column);
            const double y = sqlite3_column_double(b, column);
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        default: {
            const void* x = sqlite3_column_blob(a, column);
            const int n = sqlite3_column_bytes(a, column);
            const void* y = sqlite3_column_blob(b, column);
            return n == sqlite3_column_bytes(b, column) && (n == 0 || std::memcmp(x, y, n) == 0);
        }
    }
}

}  // namespace copycheck

// What PRAGMA integrity_check finds: empty when it answers "ok".
inline std::vector<std::string> integrityFaults(sqlite3* db) {
    std::vector<std::string> faults;
    for (const auto& row : copycheck::texts(db, "PRAGMA integrity_check"))
        if (row.empty() || row[0] != "ok") faults.push_back(row.empty() ? "no answer" : row[0]);
    return faults;
}

// The indexes of `db` (name, table), in sqlite_master's order.
inline std::vector<std::vector<std::string>> indexesOf(sqlite3* db) {
    return copycheck::texts(db,
                            "SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' "
                            "AND sql IS NOT NULL ORDER BY rowid");
}

// Every index as the page writer writes one: its key columns, each a
// column of its table in BINARY order, ascending, then the row id (as
// PRAGMA index_xinfo describes it).
inline std::vector<std::string> indexLayoutFaults(sqlite3* db) {
    std::vector<std::string> faults;
    for (const auto& ix : indexesOf(db)) {
        if (ix.size() != 2) {
            faults.push_back("the indexes cannot be listed: " + ix[0]);
            continue;
        }
        const auto info =
            copycheck::texts(db, "PRAGMA index_xinfo(" + copycheck::quoted(ix[0]) + ")");
        size_t keys = 0;
        bool rowidLast = false;
        for (size_t i = 0; i < info.size(); ++i) {
            const auto& r = info[i];  // seqno, cid, name, desc, coll, key
            if (r.size() != 6) {
                faults.push_back("index " + ix[0] + ": " + r[0]);
                break;
            }
            const std::string what = "index " + ix[0] + " column " + r[0] + ": ";
            if (r[3] != "0") faults.push_back(what + "descending");
            if (r[4] != "BINARY") faults.push_back(what + "collation " + r[4]);
            if (r[5] == "1") {
                ++keys;
                if (r[1].empty() || r[1][0] == '-')
                    faults.push_back(what + "not a column of its table (" + r[1] + ")");
            } else if (i + 1 == info.size() && r[1] == "-1") {
                rowidLast = true;
            } else {
                faults.push_back(what + "an auxiliary column other than the last row id");
            }
        }
        if (keys == 0) faults.push_back("index " + ix[0] + ": no key column");
        if (!rowidLast) faults.push_back("index " + ix[0] + ": the row id does not end it");
    }
    return faults;
}

// Where the rows of `sql` differ between `a` and `b` (at most a few lines).
inline std::vector<std::string> rowDifferences(sqlite3* a, sqlite3* b, const std::string& sql) {
    std::vector<std::string> faults;
    sqlite3_stmt* x = nullptr;
    sqlite3_stmt* y = nullptr;
    const bool compiled = sqlite3_prepare_v2(a, sql.c_str(), -1, &x, nullptr) == SQLITE_OK &&
                          sqlite3_prepare_v2(b, sql.c_str(), -1, &y, nullptr) == SQLITE_OK;
    if (!compiled) {
        faults.push_back(sql + ": does not compile on both: " + sqlite3_errmsg(x ? b : a));
    } else {
        for (size_t row = 0; faults.size() < 3; ++row) {
            const int rx = sqlite3_step(x), ry = sqlite3_step(y);
            if (rx != ry) {
                faults.push_back(sql + ": row " + std::to_string(row) + ": " +
                                 (rx == SQLITE_ROW   ? "only the first has it"
                                  : ry == SQLITE_ROW ? "only the second has it"
                                                     : "steps differ"));
                break;
            }
            if (rx != SQLITE_ROW) {
                if (rx != SQLITE_DONE) faults.push_back(sql + ": " + sqlite3_errmsg(a));
                break;
            }
            for (int c = 0; c < sqlite3_column_count(x); ++c)
                if (!copycheck::sameValue(x, y, c))
                    faults.push_back(sql + ": row " + std::to_string(row) + " column " +
                                     std::to_string(c) + ": " + copycheck::shown(x, c) + " vs " +
                                     copycheck::shown(y, c));
        }
    }
    sqlite3_finalize(x);
    sqlite3_finalize(y);
    return faults;
}

// Where two copies of one file differ: their schema (all but the root
// pages), every table's rows in row id order, every index's entries in its
// own order, read from the index alone (INDEXED BY, ordered by its columns
// and the row id, which is the index's own order: no sort runs, as the
// plan shows).
inline std::vector<std::string> copyDifferences(sqlite3* written, sqlite3* reference) {
    std::vector<std::string> faults;
    auto add = [&](std::vector<std::string> more) {
        faults.insert(faults.end(), more.begin(), more.end());
    };
    add(rowDifferences(written, reference,
                       "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid"));
    for (const auto& t : copycheck::texts(
             written, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"))
        add(rowDifferences(written, reference,
                           "SELECT rowid, * FROM " + copycheck::quoted(t[0]) + " ORDER BY rowid"));
    for (const auto& ix : indexesOf(written)) {
        if (ix.size() != 2) continue;
        std::string columns;
        for (const auto& r :
             copycheck::texts(written, "PRAGMA index_info(" + copycheck::quoted(ix[0]) + ")"))
            if (r.size() == 3) columns += copycheck::quoted(r[2]) + ", ";
        const std::string sql = "SELECT " + columns + "rowid FROM " + copycheck::quoted(ix[1]) +
                                " INDEXED BY " + copycheck::quoted(ix[0]) + " ORDER BY " + columns +
                                "rowid";
        for (sqlite3* db : {written, reference})
            for (const auto& step : copycheck::texts(db, "EXPLAIN QUERY PLAN " + sql))
                if (step.back().find("TEMP B-TREE") != std::string::npos ||
                    step.back().find("error") == 0)
                    faults.push_back(sql + ": not read in the index's order: " + step.back());
        add(rowDifferences(written, reference, sql));
    }
    return faults;
}

}  // namespace testsupport
