// sqliteplus: a small wrapper over the database engine.
//
// A SqliteConnection holds one open host database.  A SqliteStatement holds
// one SQL text and the connection it runs on; it runs the text without
// results (execute) or compiles it into a SqliteCursor (query).  A cursor
// walks the result rows and hands out column values as UTF-8 text or
// integers.  Every failure is thrown as one of the SqliteException family;
// what() names the class, `message` says what went wrong.
//
// The host database is opened read-only.  A file in the SQLite 2 format is
// read by db/sqlite2 and imported into an in-memory SQLite 3 database; a
// SQLite 3 file is opened directly.  Either way the connection behaves as
// the host's SQLite 2.8 engine did for the statements this program sends:
// sum() is floating point and 0 over no rows, and a floating-point column
// value reads as SQLite 2 printed it ("%.15g").
//
// The host's engine read its file afresh for every statement; the in-memory
// copy of an SQLite 2 file is made at open.  A long-lived connection calls
// refresh() before each action: the copy is made again when the file or its
// journal changed, and replaced only once the new copy is complete.  What
// the import is asked for and what it leaves beside the copy have headers of
// their own: the plan (import_plan.h), the lists (keyed_lists.h), the
// description of the file's own indexes (host_indexes.h).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/host_indexes.h"
#include "db/import_plan.h"
#include "db/keyed_lists.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace sqliteplus {

class SqliteException : public std::exception {
  public:
    explicit SqliteException(std::string msg) : message(std::move(msg)) {}
    const char* what() const noexcept override { return "SqliteException"; }
    std::string message;
};

class QueryException : public SqliteException {
  public:
    QueryException(std::string msg, int32_t c) : SqliteException(std::move(msg)), code(c) {}
    const char* what() const noexcept override { return "QueryException"; }
    int32_t code;
};

class OutOfBoundsException : public SqliteException {
  public:
    using SqliteException::SqliteException;
    const char* what() const noexcept override { return "OutOfBoundsException"; }
};

class ConnectionException : public SqliteException {
  public:
    using SqliteException::SqliteException;
    const char* what() const noexcept override { return "ConnectionException"; }
};

namespace detail {
struct FollowedFile;
struct OpenedFile;
}  // namespace detail

class SqliteConnection;
class SqliteStatement;
class SqliteCursor;

using StatementPtr = std::shared_ptr<SqliteStatement>;
using CursorPtr = std::shared_ptr<SqliteCursor>;

class SqliteConnection {
  public:
    SqliteConnection();
    // A connection whose SQLite 2 imports follow `plan` (the default plan
    // requires nothing and adds no index).
    explicit SqliteConnection(ImportPlan plan);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Opens the database file at `path` read-only.  `mode` is accepted for
    // compatibility and ignored.  Throws ConnectionException when the path is
    // empty, the file is missing, unreadable, of another kind or damaged.
    // Nothing is ever created or written beside the file.
    void open(const std::string& path, int mode = 0);

    // open(path, 0); on failure writes "ConnectionException : <message>" to
    // standard error and returns false.
    bool tryOpen(const std::string& path);

    // Opens a private in-memory copy of what `other` reads now (its tables,
    // lists and host index description), which follows no file: a thread of
    // its own can read it while `other` goes on being used and refreshed.
    // Throws ConnectionException when `other` is closed or the copy fails.
    void openCopyOf(const SqliteConnection& other);

    void close();
    bool isOpen() const { return db_ != nullptr; }

    // Makes the in-memory copy of an SQLite 2 file follow the file.  Looks at
    // the file and its journal ("<file>-journal") without reading them: when
    // either differs from what the copy was made of (identity, size,
    // modification or change time), reads the file again as open does (its
    // committed state) and replaces the copy; returns whether it did.  When
    // the new read fails, throws ConnectionException and keeps the copy: the
    // connection never mixes two states of the file.  A file the engine
    // reads live (SQLite 3), or a closed connection, needs nothing: false.
    // Cursors made before a replacement still read the copy they were made
    // on; statements run their next text on the new copy.
    bool refresh();

    // How many copies of the host file this connection has made (the opens
    // and the re-reads of refresh).
    int copiesMade() const { return copiesMade_; }

    StatementPtr createStatement();

    // Calls `observer` with the text of every statement the engine starts to
    // run on this connection (tests count statements with it).  An empty
    // function removes the observer.
    void setStatementObserver(std::function<void(std::string_view)> observer);

    sqlite3* handle() const { return db_; }

    // The indexes the open file declares, in the order of its sqlite_master;
    // empty while closed.
    const std::vector<HostIndex>& hostIndexes() const { return hostIndexes_; }

    // The current copy's list of that name (see ImportPlan), or nullptr when
    // it has none.
    const KeyedLists* lists(std::string_view name) const;

  private:
    void adopt(detail::OpenedFile opened);

    sqlite3* db_ = nullptr;
    ImportPlan plan_;
    std::vector<HostIndex> hostIndexes_;
    NamedLists lists_;
    std::unique_ptr<std::function<void(std::string_view)>> observer_;
    std::unique_ptr<detail::FollowedFile> followed_;  // null when the engine reads the file live
    int copiesMade_ = 0;
};

class SqliteStatement {
  public:
    explicit SqliteStatement(SqliteConnection* connection) : connection_(connection) {}
    virtual ~SqliteStatement() = default;

    virtual std::string getSql() const;
    virtual void setSql(const std::string& sql);
    virtual void execute();
    virtual void execute(const std::string& sql);
    virtual CursorPtr query();
    virtual CursorPtr query(const std::string& sql);

    SqliteConnection* connection() const { return connection_; }

  private:
    SqliteConnection* connection_;
    std::string sql_;
};

class SqliteCursor {
  public:
    // Compiles the statement's current SQL text (its first statement only).
    explicit SqliteCursor(SqliteStatement* statement);
    ~SqliteCursor();
    SqliteCursor(const SqliteCursor&) = delete;
    SqliteCursor& operator=(const SqliteCursor&) = delete;

    bool next();
    std::string getString(int index) const;
    int32_t getInt(int index) const;  // SQL NULL reads as 0
    // The number strtod reads from getString(index) (SQL NULL reads as 0);
    // an integer is converted without the round trip through its text.
    double getNumber(int index) const;
    int32_t getRowCount() const { return rowCount_; }
    int getColumnCount() const { return onRow_ ? columnCount_ : 0; }
    bool isNull(int index) const;  // whether column `index` of the current row is SQL NULL
    // Column `index` when the engine holds it as an integer, else nothing.
    std::optional<int64_t> getInteger(int index) const;
    // Column `index` when the engine holds it as a real, else nothing.
    std::optional<double> getReal(int index) const;
    // getInteger of the first `out.size()` columns at once, with one check of
    // the row and the columns instead of one per value (for rows read by the
    // hundred thousand).
    void getIntegers(std::span<std::optional<int64_t>> out) const;

  private:
    // Column `index` of the current row; throws without a row or such a
    // column.
    sqlite3_value* column(int index) const;

    bool done_ = false;
    int32_t rowCount_ = 0;
    sqlite3_stmt* program_ = nullptr;
    int columnCount_ = 0;
    bool onRow_ = false;
};

// An integer as SqliteCursor::getInt reads it: saturated to 32 bits.
inline int32_t saturatedInt(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The integer read of a column text: leading white space skipped, an
// optional sign, digits up to the first other character; no digits give 0.
// Values beyond 32 bits saturate (saturatedInt).
int32_t parseLeadingInt(std::string_view text);

}  // namespace sqliteplus
