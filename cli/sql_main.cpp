// orvtamo-sql: a read-only look into a host database.
//
//   orvtamo-sql FILE SQL   runs SQL, prints its rows
//   orvtamo-sql FILE       runs one statement per line of standard input
//   orvtamo-sql -h | --help | --version
//
// The arguments are parsed by CLI11, as those of the two other programs are;
// options come before FILE, and what follows FILE is SQL whatever it begins
// with.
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

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "app/standard_output.h"
#include "db/sqliteplus.h"
#include "model/schema.h"

namespace {

using enum app::ExitStatus;

constexpr const char* kProgram = "orvtamo-sql";
// The help: the usage line, what the program does, the arguments and options
// (CLI11's list), the exit statuses.  A usage error prints it on standard error.
constexpr const char* kUsageLine = "usage: orvtamo-sql FILE [SQL]\n";
constexpr const char* kDescription =
    "Runs read-only SQL on a host database (SQLite 2 or 3) and prints the rows,\n"
    "tab-separated, NULL as \\N.  Without SQL, reads one statement per line\n"
    "of standard input and prints '-- N rows' or '-- error: MESSAGE' after each.\n"
    "Rows that tie on an ORDER BY come in SQLite 3's order, which may differ\n"
    "from the order the host program's engine gave them.\n";
constexpr const char* kHelpFooter =
    "Exit status: 0 done; 1 the file cannot be opened, a statement failed or the\n"
    "output cannot be written; 2 a usage error.";

// CLI11's help beginning with the usage line, the description under it.
class HelpFormatter : public CLI::Formatter {
  public:
    std::string make_description(const CLI::App*) const override { return ""; }
    std::string make_usage(const CLI::App*, std::string) const override {
        return std::string(kUsageLine) + kDescription;
    }
};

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

std::string EscapeField(const std::string& text) {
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
long RunStatement(sqliteplus::SqliteConnection& connection, const std::string& sql) {
    auto cursor = connection.createStatement()->query(sql);
    long rows = 0;
    while (cursor->next()) {
        std::string line;
        for (int i = 0; i < cursor->getColumnCount(); ++i) {
            if (i) line += '\t';
            line += cursor->isNull(i) ? "\\N" : EscapeField(cursor->getString(i));
        }
        std::cout << line << '\n';
        ++rows;
    }
    return rows;
}

// A usage error: its line, when it has one, then the help, on standard error.
int UsageError(const CLI::App& app, const std::string& line) {
    if (!line.empty()) std::fprintf(stderr, "%s: %s\n", kProgram, line.c_str());
    std::fputs(app.help().c_str(), stderr);
    return kUsage;
}

// What the command line names: the file and, when given, the one statement.
struct CommandLine {
    std::string file;
    std::optional<std::string> sql;
};

// Parses the arguments into `line`: the status the run ends with when it ends
// here (--help, --version, a usage error), nothing when it goes on.
std::optional<int> ParseCommandLine(int argc, char** argv, CommandLine& line) {
    CLI::App app{"", kProgram};
    app.formatter(std::make_shared<HelpFormatter>());
    app.footer(kHelpFooter);
    app.add_option("FILE", line.file, "the host database (a name beginning with - as ./-name)")
        ->required()
        ->type_name("");
    app.add_option("SQL", line.sql,
                   "one statement that only reads; without it, one a line of input")
        ->type_name("");
    app.set_version_flag("--version", std::string(kProgram) + " " + ORV_VERSION);
    // After FILE every argument is SQL, whatever it begins with; an unknown
    // option before it is named (kept aside rather than thrown, so that it
    // is told even when a surplus argument ends the parse).
    app.positionals_at_end();
    app.allow_extras();
    auto unknownOption = [&app]() -> std::string {
        const std::vector<std::string> rest = app.remaining();
        if (rest.empty()) return "";
        return "unknown option " + rest.front() + " (a file named so: ./" + rest.front() + ")";
    };
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {  // --help, --version
        const int status = app.exit(e);
        return app::finishStandardOutput(kProgram) ? status : kFailure;
    } catch (const CLI::ParseError&) {  // no FILE, or more than FILE and SQL
        return UsageError(app, unknownOption());
    }
    if (const std::string unknown = unknownOption(); !unknown.empty())
        return UsageError(app, unknown);
    return std::nullopt;
}

// Runs the one statement of the command line.
int RunOne(sqliteplus::SqliteConnection& connection, const std::string& sql) {
    if (std::string why = Refusal(connection.handle(), sql); !why.empty()) {
        std::cerr << kProgram << ": " << why << '\n';
        return kFailure;
    }
    try {
        RunStatement(connection, sql);
    } catch (const sqliteplus::SqliteException& e) {
        if (!app::finishStandardOutput(kProgram)) return kFailure;
        std::cerr << e.message << '\n';
        return kFailure;
    }
    return app::finishStandardOutput(kProgram) ? kOk : kFailure;
}

// Runs each line of standard input, the file read again first when it changed.
int RunEachLine(sqliteplus::SqliteConnection& connection) {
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
                long rows = RunStatement(connection, line);
                std::cout << "-- " << rows << " rows\n";
            }
        } catch (const sqliteplus::SqliteException& e) {
            std::cout << "-- error: " << e.message << '\n';
            failed = true;
        }
        if (!app::finishStandardOutput(kProgram)) return kFailure;
    }
    return failed ? kFailure : kOk;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    if (const std::optional<int> ended = ParseCommandLine(argc, argv, line)) return *ended;
    sqliteplus::SqliteConnection connection(schema::importPlan());
    try {
        connection.open(line.file);
    } catch (const sqliteplus::SqliteException& e) {
        std::cerr << e.message << '\n';
        return kFailure;
    }
    return line.sql ? RunOne(connection, *line.sql) : RunEachLine(connection);
}
