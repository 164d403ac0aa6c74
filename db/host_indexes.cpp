// The indexes an SQLite 3 host file declares, read from its own
// sqlite_master in row order (the order the statements that made them ran),
// automatic indexes of PRIMARY KEY and UNIQUE constraints included.  A
// column's kind follows SQLite 2's rule for its declared type, as it would
// have in the host's engine.
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "db/import.h"
#include "db/sqlite2/schema.h"

namespace sqliteplus::detail {
namespace {

struct StatementFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// The rows of `sql`, with `argument` bound to its one parameter if given, as
// texts (NULL as the empty text); none when it fails.
std::vector<std::vector<std::string>> rowsOf(sqlite3* db, const char* sql,
                                             const std::string* argument = nullptr) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return rows;
    StatementHandle stmt(raw);
    if (argument)
        sqlite3_bind_text(raw, 1, argument->data(), static_cast<int>(argument->size()),
                          SQLITE_STATIC);
    while (sqlite3_step(raw) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(raw); ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, i));
            row.emplace_back(text ? text : "");
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

std::vector<HostIndex> readSqlite3Indexes(sqlite3* db) {
    std::vector<HostIndex> out;
    const auto entries =
        rowsOf(db, "SELECT name, tbl_name FROM sqlite_master WHERE type='index' ORDER BY rowid");
    for (const auto& entry : entries) {
        HostIndex index{entry[0], entry[1], {}};
        const auto tableColumns =
            rowsOf(db, "SELECT name, type FROM pragma_table_info(?1)", &index.table);
        for (const auto& column :
             rowsOf(db, "SELECT name FROM pragma_index_info(?1) ORDER BY seqno", &index.name)) {
            bool text = false;
            for (const auto& c : tableColumns)
                if (sqlite2::equalsNoCase(c[0], column[0])) text = sqlite2::isTextType(c[1]);
            index.columns.push_back({column[0], text});
        }
        if (!index.columns.empty()) out.push_back(std::move(index));
    }
    return out;
}

}  // namespace sqliteplus::detail
