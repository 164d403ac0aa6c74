// Internal to db/: the table and index definitions of an SQLite 2 file, read
// from the CREATE texts that sqlite_master keeps.
//
// SQLite 2 gives each column one of two kinds from its declared type: a type
// containing BLOB, CHAR, CLOB or TEXT (any case) is a text column; any other
// type, and no type at all, is numeric.  The declared type is the type's
// tokens with all white space removed ("VARCHAR ( 255 )" is "VARCHAR(255)").
// A column is the row id when its declared type is exactly INTEGER (any case)
// and it is the table's only PRIMARY KEY column, either in its own definition
// or in a PRIMARY KEY(...) constraint.  A COLLATE clause on a column sets its
// kind from the collation's name by the same rule as a type.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sqliteplus::sqlite2 {

// A CREATE text this reader does not understand.
class SchemaError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Column {
    std::string name;
    std::string type;   // as declared, white space removed; empty when none
    bool text = false;  // SQLite 2's text kind; numeric otherwise
};

struct TableDefinition {
    std::string name;
    std::vector<Column> columns;
    int rowidColumn = -1;  // index of the INTEGER PRIMARY KEY column, -1 if none
    // The columns of each index that a PRIMARY KEY or UNIQUE constraint
    // makes, in the order the constraints are written (the INTEGER PRIMARY
    // KEY makes none): SQLite 2 numbers them "(table autoindex 1)", 2, ...
    std::vector<std::vector<std::string>> constraintIndexes;
};

struct IndexDefinition {
    std::string name;
    std::string table;
    std::vector<std::string> columns;
};

// Whether a declared type makes a text column in SQLite 2.
bool isTextType(std::string_view type);

// Parses "CREATE TABLE name (column definitions, constraints)".  Throws
// SchemaError.
TableDefinition parseCreateTable(std::string_view sql);

// Parses "CREATE [UNIQUE] INDEX name ON table (columns)".  Throws SchemaError.
IndexDefinition parseCreateIndex(std::string_view sql);

// Whether `sql` starts "CREATE VIEW" (not a temporary view).
bool isCreateView(std::string_view sql);

// Whether two names are equal ignoring the case of ASCII letters, as
// SQLite compares identifiers.
bool equalsNoCase(std::string_view a, std::string_view b);

// `name` as an SQL identifier in double quotes.
std::string quoteName(std::string_view name);

}  // namespace sqliteplus::sqlite2
