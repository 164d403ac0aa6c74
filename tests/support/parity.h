// The golden parity files: one statement a line with the rows (or the error
// code) the host's own engine gave for it.  runParity checks every line
// against a connection and returns a description of each mismatch.
#pragma once

#include <algorithm>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "db/sqliteplus.h"

namespace testsupport {

using Row = std::vector<std::optional<std::string>>;

// Lists at most eight rows, a comma after each value, so rows (1, null) and (2, a) give
// "(1,NULL,)(2,a,)". A longer result ends with its total row count.
inline std::string describe(const std::vector<Row>& rows) {
    std::string out;
    for (size_t i = 0; i < rows.size() && i < 8; ++i) {
        out += "(";
        for (const auto& v : rows[i]) out += (v ? *v : "NULL") + ",";
        out += ")";
    }
    if (rows.size() > 8) out += "... " + std::to_string(rows.size()) + " rows";
    return out;
}

// Strips spaces only, not tabs or line breaks. A string of nothing but spaces becomes empty, since
// the first erase then removes all of it.
inline std::string trim(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Splits at commas outside parentheses: "a, max(b, c)" gives "a" and "max(b, c)". An empty list
// gives one empty term.
inline std::vector<std::string> splitTerms(const std::string& list) {
    std::vector<std::string> terms;
    int depth = 0;
    std::string cur;
    for (char c : list) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == ',' && depth == 0) {
            terms.push_back(trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    terms.push_back(trim(cur));
    return terms;
}

// Drops a table prefix, so "t.name" and "name" compare equal. A term with a parenthesis stays
// whole, because its dot may belong to an argument.
inline std::string unqualified(std::string term) {
    auto dot = term.find('.');
    return dot != std::string::npos && term.find('(') == std::string::npos ? term.substr(dot + 1)
                                                                           : term;
}

// The result columns an outer ORDER BY sorts on, when each term names one.
inline std::optional<std::vector<size_t>> orderKeys(const std::string& sql) {
    // The last ORDER BY is taken, so one inside an earlier subquery is passed over. For "SELECT
    // a.id, b.name FROM ... ORDER BY b.name DESC, id" the keys are 1, 0.
    auto order = sql.rfind("ORDER BY ");
    auto from = sql.find(" FROM ");
    if (order == std::string::npos || from == std::string::npos || sql.rfind("SELECT ", 0) != 0)
        return std::nullopt;
    auto columns = splitTerms(sql.substr(7, from - 7));
    std::vector<size_t> keys;
    for (auto term : splitTerms(sql.substr(order + 9))) {
        for (const char* dir : {" DESC", " ASC"})
            if (term.size() > 5 && term.ends_with(dir)) term.erase(term.size() - std::strlen(dir));
        size_t i = 0;
        while (i < columns.size() && unqualified(columns[i]) != unqualified(term)) ++i;
        // One term that matches no result column gives up all keys; runParity then compares the
        // rows without regard to order.
        if (i == columns.size()) return std::nullopt;
        keys.push_back(i);
    }
    return keys;
}

// Returns one line per statement whose answer differs from the golden one.
inline std::vector<std::string> runParity(sqliteplus::SqliteConnection& connection,
                                          const std::string& parityFile, int* checked = nullptr) {
    std::vector<std::string> failures;
    std::ifstream in(parityFile);
    std::string line;
    int count = 0;
    auto statement = connection.createStatement();
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        auto entry = nlohmann::json::parse(line);
        if (entry.value("sqlite2_only", false)) continue;
        const std::string sql = entry["sql"];
        // Counted before it runs, so failing statements count too, but skipped entries do not.
        ++count;
        std::vector<Row> got;
        std::optional<int> error;
        try {
            auto cursor = statement->query(sql);
            while (cursor->next()) {
                Row row;
                for (int i = 0; i < cursor->getColumnCount(); ++i)
                    row.push_back(cursor->isNull(i) ? std::nullopt
                                                    : std::optional(cursor->getString(i)));
                got.push_back(std::move(row));
            }
        } catch (const sqliteplus::QueryException& e) {
            error = e.code;
        }
        // Where an error is expected, any QueryException passes: the code is not compared, and
        // rows read before it are ignored.
        if (entry.contains("error")) {
            if (!error) failures.push_back("expected error, got rows: " + sql);
            continue;
        }
        if (error) {
            failures.push_back("error " + std::to_string(*error) + ": " + sql);
            continue;
        }
        std::vector<Row> want;
        for (const auto& r : entry["rows"]) {
            Row row;
            // Golden values must be JSON strings or null; a bare number makes get throw, which
            // ends the whole run.
            for (const auto& v : r)
                row.push_back(v.is_null() ? std::nullopt : std::optional(v.get<std::string>()));
            want.push_back(std::move(row));
        }
        if (auto keys = orderKeys(sql)) {
            // Rows that tie on the sort keys may come in any order: the key
            // sequence must match exactly and the rows as a multiset.
            auto project = [&](const std::vector<Row>& rows) {
                std::vector<Row> out;
                for (const auto& r : rows) {
                    Row k;
                    // A row with fewer columns than the key needs yields null instead of a read
                    // past its end.
                    for (size_t i : *keys) k.push_back(i < r.size() ? r[i] : std::nullopt);
                    out.push_back(std::move(k));
                }
                return out;
            };
            // Must come before the sorts below, which destroy the order. With no continue here, a
            // statement can add a second failure when its rows differ as well.
            if (project(got) != project(want)) failures.push_back("order differs: " + sql);
        }
        // Sorting both sides makes the comparison ignore order yet still count duplicates; nulls
        // sort before texts.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        if (got != want)
            failures.push_back(sql + "\n   want " + describe(want) + "\n   got  " + describe(got));
    }
    // A parity file that cannot be opened yields no failures and a count of 0, so the count tells
    // that case from a real pass.
    if (checked) *checked = count;
    return failures;
}

}  // namespace testsupport
