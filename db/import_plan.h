// ImportPlan: what a caller asks of the import of an SQLite 2 host file
// (db/import_sqlite2.cpp), given to the connection once and followed by
// every copy it makes.
#pragma once

#include <string>
#include <vector>

namespace sqliteplus {

// What the caller needs from the import of an SQLite 2 file: the tables it
// cannot do without (one of them present but unreadable fails the open;
// any other unreadable table or view is left out with a line on standard
// error), and the indexes its statements want, each a table and its columns,
// the searched one first.  A wanted index makes the import widen a host
// index that starts with the same columns, or build one where the host has
// none starting with the searched column; such indexes serve speed only.
//
// A wanted list makes the import keep, beside the copy, for each integer
// value of `key` in `table`, the values of `value` in the rows holding it,
// in row order, or none when one of them is not an integer; a row whose key
// is NULL is in no list.  Reading the lists of a few keys costs far less
// than walking their rows in the engine.  A list serves speed only: it is
// left out when the table or a column is missing or of text kind, or when a
// key is written other than as a plain decimal integer or NULL (the copy
// may make "007" an integer by conversion); an SQLite 3 host file, read as
// it is, has none.
struct ImportPlan {
    struct Index {
        std::string table;
        std::vector<std::string> columns;
    };
    struct List {
        std::string name;
        std::string table;
        std::string key;
        std::string value;
    };
    std::vector<std::string> requiredTables;
    std::vector<Index> indexes;
    std::vector<List> lists;
};

}  // namespace sqliteplus
