// orvtamo-sql: a read-only look into a host database.
//
//   orvtamo-sql FILE SQL   runs SQL, prints its rows
//   orvtamo-sql FILE       runs one statement per line of standard input
//   orvtamo-sql -h | --help | --version
//
// Exit status: 0 done; 1 the file cannot be opened, a statement failed (in
// either mode) or standard output cannot be written; 2 a usage error.
//
// SQL is one statement that only reads: a second statement in the same
// argument or line is an error rather than dropped, and a statement that
// would write is refused before it runs, in one line, instead of failing
// inside the engine.  SQLite decides both (the text left after the first
// statement, sqlite3_stmt_readonly); the statement then runs as any other.
//
// Reading standard input, it follows the file as the host's engine did: an
// SQLite 2 file that changed since the last statement is read again first,
// and each answer is written out before the next line is read, so that a
// program or a person watching the file through it sees the host's changes.
//
// Rows are printed one a line, columns separated by a tab; SQL NULL prints
// as \N, and tab, newline, carriage return and backslash inside a value as
// \t, \n, \r and \\.
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "app/standard_output.h"
#include "cli/exit_status.h"
#include "db/sqliteplus.h"
#include "model/schema.h"

namespace {

using enum cli::ExitStatus;

constexpr const char* kProgram = "orvtamo-sql";
constexpr const char* kUsageText =
    "usage: orvtamo-sql FILE [SQL]\n"
    "Runs read-only SQL on a host database (SQLite 2 or 3) and prints the rows,\n"
    "tab-separated, NULL as \\N.  Without SQL, reads one statement per line\n"
    "of standard input and prints '-- N rows' or '-- error: MESSAGE' after each.\n"
    "Rows that tie on an ORDER BY come in SQLite 3's order, which may differ\n"
    "from the order the host program's engine gave them.\n"
    "Exit status: 0 done; 1 the file cannot be opened, a statement failed or the\n"
    "output cannot be written; 2 a usage error.\n";

// Why `sql` may not run: more than one statement, or one that writes; empty
// when it may.
std::string Refusal(sqlite3* db, const std::string& sql) {
    const char* rest = sql.c_str();
    const char* end = rest + sql.size();
    int statements = 0;
    bool writes = false;
    while (rest < end) {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db, rest, static_cast<int>(end - rest), &stmt, &tail) != SQLITE_OK) {
            // The first statement's error is the engine's to tell when it runs.
            if (statements == 0) return "";
            ++statements;
            break;
        }
        if (stmt) {
            ++statements;
            writes = writes || !sqlite3_stmt_readonly(stmt);
            sqlite3_finalize(stmt);
        }
        if (!tail || tail == rest) break;
        rest = tail;
    }
    if (statements > 1) return "more than one statement; give one at a time";
    if (writes) return "read-only: the statement would write to the database";
    return "";
}

std::string escapeField(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Runs one statement and prints its rows; returns the number of rows.
// Throws SqliteException on failure.
long runStatement(sqliteplus::SqliteConnection& connection, const std::string& sql) {
    auto cursor = connection.createStatement()->query(sql);
    long rows = 0;
    while (cursor->next()) {
        std::string line;
        for (int i = 0; i < cursor->getColumnCount(); ++i) {
            if (i) line += '\t';
            line += cursor->isNull(i) ? "\\N" : escapeField(cursor->getString(i));
        }
        std::cout << line << '\n';
        ++rows;
    }
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "-h" || first == "--help" || first == "--version")) {
        std::fputs(first == "--version" ? "orvtamo-sql " ORV_VERSION "\n" : kUsageText, stdout);
        return app::FinishStandardOutput(kProgram) ? kOk : kFailure;
    }
    if (argc < 2 || argc > 3 || (first.size() > 1 && first[0] == '-')) {
        if (first.size() > 1 && first[0] == '-' && first != "-h" && first != "--help" &&
            first != "--version")
            std::fprintf(stderr, "orvtamo-sql: unknown option %s (a file named so: ./%s)\n",
                         first.c_str(), first.c_str());
        std::fputs(kUsageText, stderr);
        return kUsage;
    }
    sqliteplus::SqliteConnection connection(schema::importPlan());
    try {
        connection.open(argv[1]);
    } catch (const sqliteplus::SqliteException& e) {
        std::cerr << e.message << '\n';
        return kFailure;
    }
    if (argc == 3) {
        const std::string sql = argv[2];
        if (std::string why = Refusal(connection.handle(), sql); !why.empty()) {
            std::cerr << "orvtamo-sql: " << why << '\n';
            return kFailure;
        }
        try {
            runStatement(connection, sql);
        } catch (const sqliteplus::SqliteException& e) {
            if (!app::FinishStandardOutput(kProgram)) return kFailure;
            std::cerr << e.message << '\n';
            return kFailure;
        }
        return app::FinishStandardOutput(kProgram) ? kOk : kFailure;
    }
    bool failed = false;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        try {
            connection.refresh();
            if (std::string why = Refusal(connection.handle(), line); !why.empty()) {
                std::cout << "-- error: " << why << '\n';
                failed = true;
            } else {
                long rows = runStatement(connection, line);
                std::cout << "-- " << rows << " rows\n";
            }
        } catch (const sqliteplus::SqliteException& e) {
            std::cout << "-- error: " << e.message << '\n';
            failed = true;
        }
        if (!app::FinishStandardOutput(kProgram)) return kFailure;
    }
    return failed ? kFailure : kOk;
}
