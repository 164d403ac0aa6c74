// A host database for the model tests, opened through SqliteConnection, with
// a record of every statement the connection starts.
//
// fromScript builds a SQLite 3 copy of a fixture from its .sql script (the
// scripts were written for the host's SQLite 2 and load unchanged in SQLite 3);
// fromSql builds a small database from the given statements.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/sqliteplus.h"
#include "support/fixtures.h"

class HostDb {
public:
    static std::unique_ptr<HostDb> fromScript(const std::string& fixtureName);
    static std::unique_ptr<HostDb> fromSql(const std::string& sql);

    const sqliteplus::StatementPtr& db() const { return statement_; }

    // The statements started since the last call, oldest first.
    std::vector<std::string> takeSent();

private:
    explicit HostDb(const std::string& path);

    testsupport::TempDir dir_;  // declared first: removed after the connection closes
    sqliteplus::SqliteConnection connection_;
    sqliteplus::StatementPtr statement_;
    std::vector<std::string> sent_;
};

// Every statement text of a parity file of the test data ("NAME.jsonl").
std::vector<std::string> parityStatements(const std::string& fixtureName);
