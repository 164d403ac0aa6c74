// A host database for the model tests, opened through SqliteConnection, with
// a record of every statement the connection starts.
//
// fromFixture opens a golden host file of the test data (SQLite 2, written by
// the host's own engine); fromSql builds a small SQLite 2 host file from the
// given statements (support/host_file.h), for a shape no fixture has.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/sqliteplus.h"
#include "model/schema.h"
#include "support/fixtures.h"

class HostDb {
  public:
    static std::unique_ptr<HostDb> fromFixture(const std::string& name);  // tests/data/NAME.db
    static std::unique_ptr<HostDb> fromSql(const std::string& sql);

    const sqliteplus::StatementPtr& db() const { return statement_; }

    // The statements started since the last call, oldest first.
    std::vector<std::string> takeSent();

  private:
    HostDb() = default;
    void open(const std::string& path);

    testsupport::TempDir dir_;  // declared first: removed after the connection closes
    sqliteplus::SqliteConnection connection_{schema::importPlan()};
    sqliteplus::StatementPtr statement_;
    std::vector<std::string> sent_;
};

// A suite sharing one open edge.db; each test starts with no statement sent.
class EdgeHostTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { host_ = HostDb::fromFixture("edge"); }
    static void TearDownTestSuite() { host_.reset(); }
    void SetUp() override { host_->takeSent(); }
    const sqliteplus::StatementPtr& db() const { return host_->db(); }

    static inline std::unique_ptr<HostDb> host_;
};

// Every statement text of a parity file of the test data ("NAME.jsonl").
std::vector<std::string> parityStatements(const std::string& fixtureName);
