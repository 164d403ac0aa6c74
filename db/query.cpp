// The query helpers' failure conventions and diagnostic lines.
#include "db/query.h"

#include <cstdio>

namespace sqliteplus {

namespace detail {

// Runs SQL through a statement and turns an SqliteException into a false result or, in queryInt, a
// QueryError. The fetching helpers step a cursor and read column 0, while forEachRow hands the
// cursor to its callback. boundedSql measures the text of forEachRow and of the formatted forms
// before it runs; text given straight to the other helpers is not measured.
std::optional<std::string> boundedSql(std::string text, std::size_t limit) {
    std::size_t chars = 0;
    // UTF-8 continuation bytes look like 10xxxxxx, so only the other bytes count: C3 A9 adds one.
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
    if (chars <= limit) return text;
    std::string head = text.substr(0, 60);
    // Byte 60 may fall inside a character, so the trailing continuation bytes go first and then
    // their lead byte; a complete multi-byte character at the end is dropped too.
    while (!head.empty() && (static_cast<unsigned char>(head.back()) & 0xC0) == 0x80)
        head.pop_back();
    if (!head.empty() && static_cast<unsigned char>(head.back()) >= 0xC0) head.pop_back();
    std::fprintf(stderr, "sql too long (%zu characters, limit %zu): %s...\n", chars, limit,
                 head.c_str());
    return std::nullopt;
}

}  // namespace detail

bool executeSql(const StatementPtr& stmt, const std::string& sql) {
    try {
        stmt->execute(sql);
        return true;
    } catch (const SqliteException& e) {
        std::fprintf(stderr, "sql : %s\n", sql.c_str());
        std::fprintf(stderr, "%s : %s\n", e.what(), e.message.c_str());
        return false;
    }
}

int32_t queryInt(const StatementPtr& stmt, const std::string& sql) {
    try {
        CursorPtr cursor = stmt->query(sql);
        cursor->next();
        // Caught just below and thrown again with the same text, so callers cannot tell no row
        // from a failed query.
        if (cursor->getRowCount() == 0) throw QueryError("Exception caught");
        return cursor->getInt(0);
    } catch (...) {
        throw QueryError("Exception caught");
    }
}

bool queryString(const StatementPtr& stmt, std::string& out, const std::string& sql) {
    try {
        CursorPtr cursor = stmt->query(sql);
        cursor->next();
        // `out` keeps its old value when there is no row.
        if (cursor->getRowCount() == 0) return false;
        out = cursor->getString(0);
        return true;
    } catch (...) {
        return false;
    }
}

bool queryIntList(const StatementPtr& stmt, std::vector<int32_t>& out, const std::string& sql) {
    try {
        CursorPtr cursor = stmt->query(sql);
        while (cursor->next()) out.push_back(cursor->getInt(0));
        return true;
    } catch (const SqliteException& e) {
        // Values appended before the failure stay in `out`, which is never cleared here.
        std::fprintf(stderr, "%s : %s\n", e.what(), e.message.c_str());
        return false;
    }
}

bool forEachRow(const StatementPtr& stmt, const std::string& sql,
                const std::function<void(const SqliteCursor&)>& row, bool quiet) {
    const std::optional<std::string> bounded = detail::boundedSql(sql, kQueryLimit);
    if (!bounded) return false;
    try {
        CursorPtr cursor = stmt->query(*bounded);
        while (cursor->next()) row(*cursor);
        return true;
    } catch (const SqliteException& e) {
        // Other exception types thrown by `row` pass through to the caller.
        if (!quiet) std::fprintf(stderr, "%s : %s\n", e.what(), e.message.c_str());
        return false;
    }
}

std::string replaceAll(const std::string& text, const std::string& search,
                       const std::string& replacement) {
    // An empty search would match without moving `pos`, and the loop would never end.
    if (search.empty()) return text;
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    // The search resumes behind the hit in `text`, so replacements are not scanned again: it's
    // becomes it''s.
    for (std::size_t hit; (hit = text.find(search, pos)) != std::string::npos;
         pos = hit + search.size()) {
        out.append(text, pos, hit - pos).append(replacement);
    }
    out.append(text, pos, std::string::npos);
    return out;
}

std::string escapeSqlString(const std::string& text) { return replaceAll(text, "'", "''"); }

}  // namespace sqliteplus
