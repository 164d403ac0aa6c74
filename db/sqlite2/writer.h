// Writes whole SQLite 2.8 files, for the demo database and for tests that
// need a host file of a shape no golden file has.  The programs never link
// it: they only read the host's file.
//
// A file is made from its contents, never updated in place: the CREATE
// TABLE and CREATE INDEX texts (kept in sqlite_master as given, in that
// order; a PRIMARY KEY or UNIQUE constraint adds its automatic index
// "(table autoindex N)" after its table, with no text) and each table's
// rows.  The layout is the one reader.h reads, little-endian, with every
// page of a tree filled in key order and no free pages:
//
//   page 1      the header text, the magic, an empty free list, the schema
//               cookie and file format 4;
//   page 2      the root of sqlite_master; then one root page per entry;
//   the rest    the trees' other pages and overflow chains, as written.
//
// A table's tree is keyed by row id; its data is the record of the row's
// values, each stored as text (NULL as an empty field; the INTEGER PRIMARY
// KEY column's field is NULL, its value being the row id).  An index's tree
// holds, per row, a key of each column's value as SQLite 2 builds it (NULL
// "a", a number in a numeric column "b" and its sortable text, other text
// "c" and its bytes, each closed by a NUL) followed by the row id as a
// table key has it, and no data.  Free space on a page is one free block,
// so that the host's engine accepts the page as well-formed.
//
// For tests of a file that changes while it is read there are two staged
// states: rows appended by writing the whole file again under its name
// (a new inode, as a program that saves by rename makes), and a write
// caught in the middle: the file holding some of the new pages and a hot
// journal beside it whose rollback gives the old file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sqliteplus::sqlite2 {

// Contents the writer cannot store (a CREATE text it does not understand,
// a row that does not fit its table, two rows with one row id, ...).
class WriterError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A value as SQLite 2 stores it: a text, or NULL.
using StoredValue = std::optional<std::string>;

struct StoredRow {
    // Without one, as SQLite 2 gives it: the INTEGER PRIMARY KEY's value, or
    // one more than the largest row id of the rows before.
    std::optional<int32_t> rowid;
    // One value per column of the table, in the order of its definition
    // (fewer: the rest are NULL).  The INTEGER PRIMARY KEY column's value is
    // NULL or the row id's decimal text.
    std::vector<StoredValue> values;
};

// What a file holds.
struct Sqlite2Contents {
    std::vector<std::string> schema;                     // CREATE TABLE / CREATE INDEX texts
    std::map<std::string, std::vector<StoredRow>> rows;  // by table name, as its CREATE says it
};

// The bytes of the file holding `contents`.  Throws WriterError.
std::string sqlite2FileBytes(const Sqlite2Contents& contents);

// sqlite2FileBytes written to `path` by the one rule of every file the
// programs write (files/replace_file.h: a temporary file beside it, flushed
// to disk and renamed over it, so a new inode).  Throws WriterError with the
// reason when it cannot.
void writeSqlite2File(const std::string& path, const Sqlite2Contents& contents);

// The contents of the SQLite 2 file at `path` (committed: a hot journal is
// rolled back in memory): the CREATE texts of sqlite_master in its order
// (automatic indexes, which have none, are left out: the writer makes them
// again), and every table's rows with one value per column.  Throws
// ConnectionException when the file cannot be read, WriterError when its
// schema holds something the writer cannot write again.
Sqlite2Contents readSqlite2Contents(const std::string& path);

// Adds `rows` to `table` of the file at `path` and writes the whole file
// again by the same rule.  Throws as the functions above.
void appendRows(const std::string& path, const std::string& table,
                const std::vector<StoredRow>& rows);

// The rollback journal (format 3) of a transaction from the file bytes
// `before` to `after`: the original content of every page of `before` that
// `after` changes or drops.
std::string rollbackJournal(const std::string& before, const std::string& after);

// Stages the host caught in a write from `before` (what `path` holds now,
// committed) to `after`: writes "<path>-journal" (rollbackJournal), then
// into the file the first `pagesWritten` of the pages that change, and
// when all of them are written cuts or grows the file to `after`'s size.
// Read with its journal, the file is `before`; alone, it is torn.  Throws
// WriterError when a file cannot be written.
void writeInterruptedTransaction(const std::string& path, const std::string& before,
                                 const std::string& after, size_t pagesWritten = SIZE_MAX);

}  // namespace sqliteplus::sqlite2
