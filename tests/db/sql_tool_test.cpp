// orvtamo-sql as a user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "support/fixtures.h"

namespace {

struct Run {
    int status;
    std::string out;
};

Run run(const std::string& args, const std::string& input = "") {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "in", input);
    std::string cmd = std::string(ORV_BINARY_DIR) + "/cli/orvtamo-sql " + args + " < " +
                      (dir / "in").string() + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    int status = ::pclose(p);
    return {WEXITSTATUS(status), out};
}

TEST(SqlTool, PrintsRowsEscaped) {
    testsupport::TempDir dir;
    auto db = testsupport::sqlite3Copy(dir, "basic");
    auto r = run(db.string() + " \"SELECT uid, name, NULL, 'a' || char(9) || 'b\\\\' FROM user_info "
                               "WHERE uid = 1\"");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1\t山田太郎\t\\N\ta\\tb\\\\\n");
    r = run(db.string() + " \"SELECT * FROM nowhere\"");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "no such table: nowhere\n");
}

TEST(SqlTool, ReadsStatementsFromInput) {
    testsupport::TempDir dir;
    auto db = testsupport::sqlite3Copy(dir, "basic");
    auto r = run(db.string(), "SELECT count(*) FROM user_info\nSELECT x FROM nowhere\n\n"
                              "SELECT uid FROM user_info WHERE uid < 0\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "3\n-- 1 rows\n-- error: no such table: nowhere\n-- 0 rows\n");
}

TEST(SqlTool, ExplainsAnUnopenableDatabase) {
    auto r = run("/nonexistent/host.db \"SELECT 1\"");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Can't open /nonexistent/host.db: No such file or directory\n");
}

}  // namespace
