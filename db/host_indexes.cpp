// The indexes a host file declares, for either kind of file, in the order
// of its sqlite_master (the order the statements that made them ran),
// automatic indexes of PRIMARY KEY and UNIQUE constraints included.  A
// column's kind follows SQLite 2's rule for its declared type, as it would
// have in the host's engine.
//
// An SQLite 2 file is described from the definitions its import parsed: an
// index's CREATE text names its columns; the automatic index numbered N
// ("(table autoindex N)") is the table's N-th PRIMARY KEY or UNIQUE
// constraint.  An SQLite 3 file describes itself: its pragmas list an
// index's columns and a table's declared types.
#include "db/host_indexes.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/sqlite2/reader.h"
#include "db/sqlite2/schema.h"
#include "db/statement_handle.h"

namespace sqliteplus::detail {
namespace {

using sqlite2::equalsNoCase;

// The number N of an automatic index's name "(table autoindex N)", or 0.
size_t autoIndexNumber(std::string_view name) {
    const std::string_view mark = " autoindex ";
    const size_t at = name.rfind(mark);
    if (at == std::string_view::npos || name.empty() || name.back() != ')') return 0;
    size_t number = 0;
    for (char c : name.substr(at + mark.size(), name.size() - 1 - at - mark.size())) {
        if (c < '0' || c > '9' || number > 100000) return 0;
        number = number * 10 + static_cast<size_t>(c - '0');
    }
    return number;
}

const sqlite2::Column* findColumn(const sqlite2::TableDefinition& table, std::string_view name) {
    for (const auto& c : table.columns)
        if (equalsNoCase(c.name, name)) return &c;
    return nullptr;
}

// The rows of `sql`, with `argument` bound to its one parameter if given, as
// texts (NULL as the empty text); none when it fails.
std::vector<std::vector<std::string>> rowsOf(sqlite3* db, const char* sql,
                                             const std::string* argument = nullptr) {
    std::vector<std::vector<std::string>> rows;
    StatementHandle stmt = prepareStatement(db, sql);
    if (!stmt) return rows;
    sqlite3_stmt* raw = stmt.get();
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

std::vector<HostIndex> describeSqlite2Indexes(const std::vector<sqlite2::MasterEntry>& master,
                                              const std::vector<CopiedTable>& tables) {
    auto findTable = [&](std::string_view name) -> const CopiedTable* {
        for (const CopiedTable& t : tables)
            if (equalsNoCase(t.name, name)) return &t;
        return nullptr;
    };
    std::vector<HostIndex> out;
    std::vector<std::pair<std::string, size_t>> automatic;  // per table, seen so far
    for (const sqlite2::MasterEntry& e : master) {
        if (e.type != "index") continue;
        const CopiedTable* table = findTable(e.tableName);
        if (!table) continue;
        std::vector<std::string> columns;
        if (e.sql) {
            try {
                columns = sqlite2::parseCreateIndex(*e.sql).columns;
            } catch (const sqlite2::SchemaError&) {
                continue;
            }
        } else {
            auto seen = std::find_if(automatic.begin(), automatic.end(),
                                     [&](const auto& a) { return a.first == table->name; });
            if (seen == automatic.end()) seen = automatic.insert(automatic.end(), {table->name, 0});
            size_t number = autoIndexNumber(e.name);
            if (number == 0) number = seen->second + 1;
            seen->second = number;
            const auto& keys = table->definition->constraintIndexes;
            if (number > keys.size()) continue;
            columns = keys[number - 1];
        }
        HostIndex index{e.name, table->name, {}};
        for (const std::string& name : columns) {
            const sqlite2::Column* column = findColumn(*table->definition, name);
            if (!column) break;
            index.columns.push_back({column->name, column->text});
        }
        if (index.columns.size() == columns.size() && !columns.empty())
            out.push_back(std::move(index));
    }
    return out;
}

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
                if (equalsNoCase(c[0], column[0])) text = sqlite2::isTextType(c[1]);
            index.columns.push_back({column[0], text});
        }
        if (!index.columns.empty()) out.push_back(std::move(index));
    }
    return out;
}

}  // namespace sqliteplus::detail
