// SqliteStatement and SqliteCursor: running SQL texts and walking their rows.
#include <fmt/printf.h>
#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "db/sqliteplus.h"

namespace sqliteplus {

std::string SqliteStatement::getSql() const { return sql_; }

void SqliteStatement::setSql(const std::string& sql) { sql_ = sql; }

void SqliteStatement::execute() {
    // The handle is fetched anew for each run, so after the connection's refresh() the next text
    // runs on the new copy. A missing or closed connection ends in the exception below.
    sqlite3* db = connection_ ? connection_->handle() : nullptr;
    if (!db) throw QueryException("Can't execute sql", SQLITE_MISUSE);
    char* err = nullptr;
    // Runs every statement of a text separated by semicolons, stopping at the first that fails; a
    // null callback drops any rows. query() compiles just the first.
    int rc = sqlite3_exec(db, sql_.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // The engine owns err, so its text is copied before the free. It can stay null on failure,
        // hence the fallback.
        std::string msg = err ? err : "Can't execute sql";
        sqlite3_free(err);
        throw QueryException(msg, rc);
    }
}

void SqliteStatement::execute(const std::string& sql) {
    setSql(sql);
    execute();
}

// The cursor takes the connection and text while it is being built and keeps no pointer to this
// statement, so a later setSql leaves it unaffected. Compile errors surface here, errors in
// running the query from next().
CursorPtr SqliteStatement::query() { return std::make_shared<SqliteCursor>(this); }

CursorPtr SqliteStatement::query(const std::string& sql) {
    setSql(sql);
    return query();
}

SqliteCursor::SqliteCursor(SqliteStatement* statement) {
    sqlite3* db = statement->connection() ? statement->connection()->handle() : nullptr;
    if (!db) throw QueryException("Can't compile sql.", SQLITE_MISUSE);
    std::string sql = statement->getSql();
    // The length counts the closing NUL, which spares the engine a copy of the text.
    int rc =
        sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()) + 1, &program_, nullptr);
    if (rc != SQLITE_OK) {
        // Copied first, since later calls on the connection may overwrite the message. The
        // destructor does not run for a constructor that throws, so the program is released here.
        std::string msg = sqlite3_errmsg(db);
        sqlite3_finalize(program_);
        program_ = nullptr;
        throw QueryException(msg.empty() ? "Can't compile sql." : msg, rc);
    }
    // An empty text or one holding just a comment compiles without error to no program.
    if (!program_) throw QueryException("Can't compile sql.", 0);
}

SqliteCursor::~SqliteCursor() {
    if (!program_) return;
    // Taken before the finalize, after which program_ can no longer be asked for its connection.
    sqlite3* db = sqlite3_db_handle(program_);
    // Finalize repeats the error of a failed last step, so a cursor whose next() threw also
    // reports here, on standard error because a destructor must not throw.
    int rc = sqlite3_finalize(program_);
    if (rc == SQLITE_OK) return;
    const char* msg = db ? sqlite3_errmsg(db) : nullptr;
    if (msg)
        std::fprintf(stderr, "SqliteCursor::~SqliteCursor() %s\n", msg);
    else
        std::fprintf(stderr, "SqliteCursor::~SqliteCursor() Can't finalize vm. (code: %d)", rc);
}

bool SqliteCursor::next() {
    // Stepping a finished program again would restart the query from its first row; done_ keeps
    // the end final.
    if (done_ || !program_) return false;
    int rc = sqlite3_step(program_);
    if (rc == SQLITE_ROW) {
        // Counts rows fetched so far, so it is the total only once next() has returned false.
        ++rowCount_;
        columnCount_ = sqlite3_data_count(program_);
        onRow_ = true;
        return true;
    }
    if (rc == SQLITE_DONE) {
        done_ = true;
        // From here the column readers throw instead of reading a row that is gone.
        onRow_ = false;
        return false;
    }
    throw QueryException("Can't get next row.", rc);
}

// The returned value belongs to the engine and is valid only until the next step or the finalize.
sqlite3_value* SqliteCursor::column(int index) const {
    if (!onRow_) throw QueryException("SqliteCursor has never gotten a row yet.", 0);
    if (index < 0 || index >= columnCount_) throw OutOfBoundsException("index out of bounds.");
    // One call into the engine per value read instead of one per question
    // asked of it.  Unprotected (sqlite3_column_value), which is sound here:
    // a connection's statements run on one thread.
    return sqlite3_column_value(program_, index);
}

std::string SqliteCursor::getString(int index) const {
    sqlite3_value* value = column(index);
    // The type is asked before the text, because a conversion to text can change what the type
    // call reports.
    switch (sqlite3_value_type(value)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_FLOAT:
            // SQLite 2 printed floating-point results with "%.15g".
            return fmt::sprintf("%.15g", sqlite3_value_double(value));
        default: {
            // Text first, then bytes: the length must be that of the UTF-8 form. Using it keeps
            // any NUL bytes inside the value.
            const auto* text = sqlite3_value_text(value);
            int n = sqlite3_value_bytes(value);
            return text ? std::string(reinterpret_cast<const char*>(text), n) : std::string();
        }
    }
}

bool SqliteCursor::isNull(int index) const {
    return sqlite3_value_type(column(index)) == SQLITE_NULL;
}

int32_t SqliteCursor::getInt(int index) const {
    // An integer value needs no round trip through its text: saturatedInt is
    // what parseLeadingInt does with its digits.
    sqlite3_value* value = column(index);
    if (sqlite3_value_type(value) == SQLITE_INTEGER)
        return saturatedInt(sqlite3_value_int64(value));
    // A real 2.9 prints as "2.9" and reads as 2; NULL gives an empty text and so 0.
    return parseLeadingInt(getString(index));
}

std::optional<int64_t> SqliteCursor::getInteger(int index) const {
    sqlite3_value* value = column(index);
    // Nothing is converted: a text "12" gives nullopt, and an integer keeps its full 64 bits.
    if (sqlite3_value_type(value) != SQLITE_INTEGER) return std::nullopt;
    return sqlite3_value_int64(value);
}

std::optional<double> SqliteCursor::getReal(int index) const {
    sqlite3_value* value = column(index);
    if (sqlite3_value_type(value) != SQLITE_FLOAT) return std::nullopt;
    return sqlite3_value_double(value);
}

double SqliteCursor::getNumber(int index) const {
    sqlite3_value* value = column(index);
    switch (sqlite3_value_type(value)) {
        case SQLITE_NULL:
            return 0;
        case SQLITE_INTEGER:
            // strtod of the digits rounds as this conversion does.
            return static_cast<double>(sqlite3_value_int64(value));
        case SQLITE_FLOAT: {
            // A whole number under 10^15 (a sum of whole numbers, as most
            // are) prints under "%.15g" as its digits, which read back as
            // itself: no round trip through its text.
            const double number = sqlite3_value_double(value);
            // The bound matters: 1234567890123456 prints as 1.23456789012346e+15 and must read as
            // 1234567890123460, in agreement with getString.
            if (std::fabs(number) < 1e15 && std::trunc(number) == number) return number;
            return std::strtod(getString(index).c_str(), nullptr);
        }
        default:
            return std::strtod(getString(index).c_str(), nullptr);
    }
}

int32_t parseLeadingInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    // Once value reaches 2^32 further digits are skipped, as the result saturates anyway and 64
    // bits cannot overflow. For "99999999999" it stops at 9999999999 and returns 2147483647.
    constexpr int64_t kCap = int64_t{1} << 32;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        if (value < kCap) value = value * 10 + (text[i] - '0');
    }
    return saturatedInt(negative ? -value : value);
}

void SqliteCursor::getIntegers(std::span<std::optional<int64_t>> out) const {
    if (!onRow_) throw QueryException("SqliteCursor has never gotten a row yet.", 0);
    // This one check covers the unchecked column reads of the loop. An empty span passes, but
    // still needs a current row.
    if (out.size() > static_cast<std::size_t>(columnCount_))
        throw OutOfBoundsException("index out of bounds.");
    for (std::size_t i = 0; i < out.size(); ++i) {
        sqlite3_value* value = sqlite3_column_value(program_, static_cast<int>(i));
        // Other types clear their slot, so a span reused from row to row keeps no value of an
        // earlier row.
        if (sqlite3_value_type(value) == SQLITE_INTEGER)
            out[i] = sqlite3_value_int64(value);
        else
            out[i].reset();
    }
}

}  // namespace sqliteplus
