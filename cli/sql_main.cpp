// orvtamo-sql: a read-only look into a host database.
//
//   orvtamo-sql FILE SQL   runs SQL, prints its rows, exit 0 (1 on failure)
//   orvtamo-sql FILE       runs one statement per line of standard input
//
// Reading standard input, it follows the file as the host's engine did: an
// SQLite 2 file that changed since the last statement is read again first,
// and each answer is written out before the next line is read, so that a
// program or a person watching the file through it sees the host's changes.
//
// Rows are printed one a line, columns separated by a tab; SQL NULL prints
// as \N, and tab, newline, carriage return and backslash inside a value as
// \t, \n, \r and \\.
#include <cstdio>
#include <iostream>
#include <string>

#include "db/sqliteplus.h"
#include "model/schema.h"

namespace {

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
    if (argc < 2 || argc > 3 || std::string(argv[1]) == "--help") {
        std::fprintf(argc == 2 ? stdout : stderr,
                     "usage: orvtamo-sql FILE [SQL]\n"
                     "Runs read-only SQL on a host database (SQLite 2 or 3) and prints the rows,\n"
                     "tab-separated, NULL as \\N.  Without SQL, reads one statement per line\n"
                     "of standard input and prints '-- N rows' or '-- error: MESSAGE' after each.\n"
                     "Rows that tie on an ORDER BY come in SQLite 3's order, which may differ\n"
                     "from the order the host program's engine gave them.\n");
        return argc == 2 ? 0 : 2;
    }
    sqliteplus::SqliteConnection connection(schema::importPlan());
    try {
        connection.open(argv[1]);
    } catch (const sqliteplus::SqliteException& e) {
        std::cerr << e.message << '\n';
        return 1;
    }
    if (argc == 3) {
        try {
            runStatement(connection, argv[2]);
        } catch (const sqliteplus::SqliteException& e) {
            std::cout.flush();
            std::cerr << e.message << '\n';
            return 1;
        }
        return 0;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        try {
            connection.refresh();
            long rows = runStatement(connection, line);
            std::cout << "-- " << rows << " rows\n";
        } catch (const sqliteplus::SqliteException& e) {
            std::cout << "-- error: " << e.message << '\n';
        }
        std::cout.flush();
    }
    return 0;
}
