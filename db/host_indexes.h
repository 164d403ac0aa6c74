// HostIndex: the indexes a host file itself declares, as the host's engine
// chose its plans from them (the tied sets' order needs them; the copy has
// more).  Described for both kinds of file, side by side: an SQLite 2 file
// from the definitions its import read, an SQLite 3 file from its own
// sqlite_master.
#pragma once

#include <string>
#include <vector>

struct sqlite3;

namespace sqliteplus {

// One index the host file itself declares (never one the import adds), with
// its columns in order; `text` tells a column of text kind in SQLite 2's
// sense (its declared type holds BLOB, CHAR, CLOB or TEXT) from a numeric one.
// The automatic index of a PRIMARY KEY or UNIQUE constraint counts.
struct HostIndex {
    struct Column {
        std::string name;
        bool text = false;
    };
    std::string name;
    std::string table;
    std::vector<Column> columns;
};

namespace sqlite2 {
struct MasterEntry;
struct TableDefinition;
}  // namespace sqlite2

namespace detail {

// A table the import copied: its name in sqlite_master and its definition.
struct CopiedTable {
    std::string name;
    const sqlite2::TableDefinition* definition;
};

// The indexes an SQLite 2 file declares on the tables copied (`tables`), in
// the order of its sqlite_master (`master`).  An index without a CREATE
// text is the automatic index of a PRIMARY KEY or UNIQUE constraint: its
// columns come from the table's definition.
std::vector<HostIndex> describeSqlite2Indexes(const std::vector<sqlite2::MasterEntry>& master,
                                              const std::vector<CopiedTable>& tables);

// The indexes an SQLite 3 file declares, from its own sqlite_master.
std::vector<HostIndex> readSqlite3Indexes(sqlite3* db);

}  // namespace detail
}  // namespace sqliteplus
