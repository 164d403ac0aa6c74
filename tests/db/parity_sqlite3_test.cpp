// Every golden statement answers on SQLite 3 copies of the host's scripts as
// it did on the host's own engine: sum(), number texts, affinities.  Rows
// that tie on an ORDER BY compare as multisets: the engine orders them.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/parity.h"

namespace {

class ParityOnSqlite3 : public ::testing::TestWithParam<const char*> {};

TEST_P(ParityOnSqlite3, EveryStatementAnswersAsTheHostEngine) {
    testsupport::TempDir dir;
    auto file = testsupport::sqlite3Copy(dir, GetParam());
    sqliteplus::SqliteConnection connection;
    connection.open(file.string());
    int checked = 0;
    auto failures = testsupport::runParity(
        connection, testsupport::dataPath(std::string("parity/") + GetParam() + ".jsonl"),
        &checked);
    EXPECT_GT(checked, 100);
    for (const auto& f : failures) ADD_FAILURE() << f;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ParityOnSqlite3,
                         ::testing::Values("basic", "edge", "ties", "ties_loose"));

}  // namespace
