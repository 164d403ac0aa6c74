// Query helpers: one function for each shape of database access (run a
// statement, fetch one integer, one text or a list of integers, or walk the
// rows), each in a form taking a complete SQL text and (but for the walk) a
// printf-style form.  They turn the
// exceptions of sqliteplus into the result conventions callers rely on and
// write a diagnostic line for failed statements.
//
// The formatted forms render through fmt::sprintf into a bounded text: at
// most kExecuteSqlLimit characters for executeSqlf and kQueryLimit for the
// others (counted in Unicode code points).  A text over its limit is never
// cut and never run: the call fails with its usual convention and writes
// "sql too long (N characters, limit L): <start of the text>" to standard
// error.  The walk over the rows holds its complete text to kQueryLimit the
// same way.
#pragma once

#include <fmt/printf.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/sqliteplus.h"

namespace sqliteplus {

inline constexpr std::size_t kQueryLimit = 1023;
inline constexpr std::size_t kExecuteSqlLimit = 10239;

// The text thrown by queryInt and getSqlInt.  It only says which layer failed.
using QueryError = std::string;

bool executeSql(const StatementPtr& stmt, const std::string& sql);
int32_t queryInt(const StatementPtr& stmt, const std::string& sql);  // throws QueryError
bool queryString(const StatementPtr& stmt, std::string& out, const std::string& sql);
bool queryIntList(const StatementPtr& stmt, std::vector<int32_t>& out, const std::string& sql);

// Runs `sql` and calls `row` with the cursor on each result row.  A
// failure ends the rows (those before it were handed out) and answers false,
// with a diagnostic line on standard error unless `quiet`; a text over
// kQueryLimit runs no row.
bool forEachRow(const StatementPtr& stmt, const std::string& sql,
                const std::function<void(const SqliteCursor&)>& row, bool quiet = false);

std::string replaceAll(const std::string& text, const std::string& search,
                       const std::string& replacement);
std::string escapeSqlString(const std::string& text);

namespace detail {
// The formatted text when it fits `limit` code points; otherwise writes the
// diagnostic line and returns nothing.
std::optional<std::string> boundedSql(std::string text, std::size_t limit);

template <typename... Args>
std::optional<std::string> formatSql(std::size_t limit, const char* format, const Args&... args) {
    std::string text;
    try {
        text = fmt::sprintf(format, args...);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return boundedSql(std::move(text), limit);
}
}  // namespace detail

template <typename... Args>
bool executeSqlf(const StatementPtr& stmt, const char* format, const Args&... args) {
    auto sql = detail::formatSql(kExecuteSqlLimit, format, args...);
    return sql && executeSql(stmt, *sql);
}

template <typename... Args>
int32_t getSqlInt(const StatementPtr& stmt, const char* format, const Args&... args) {
    auto sql = detail::formatSql(kQueryLimit, format, args...);
    if (!sql) throw QueryError("getSqlInt error");
    return queryInt(stmt, *sql);
}

template <typename... Args>
int32_t tryGetSqlInt(const StatementPtr& stmt, const char* format, const Args&... args) {
    try {
        return getSqlInt(stmt, format, args...);
    } catch (...) {
        return -1;
    }
}

template <typename... Args>
bool getSqlString(const StatementPtr& stmt, std::string& out, const char* format,
                  const Args&... args) {
    auto sql = detail::formatSql(kQueryLimit, format, args...);
    return sql && queryString(stmt, out, *sql);
}

template <typename... Args>
bool getSqlIntList(const StatementPtr& stmt, std::vector<int32_t>& out, const char* format,
                   const Args&... args) {
    auto sql = detail::formatSql(kQueryLimit, format, args...);
    return sql && queryIntList(stmt, out, *sql);
}

}  // namespace sqliteplus
