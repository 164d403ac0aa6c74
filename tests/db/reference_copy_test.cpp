// The copy written page by page (db/sqlite3_copy.h) against the one the
// engine builds itself (the reference import, db/import.h), for every golden
// host file and for files made to strain the writer: the same schema, rows,
// index entries in each index's order, diagnostics, host indexes and lists;
// both copies sound by the engine's own check, every index as the writer
// assumes (BINARY, ascending, its columns then the row id).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "db/import.h"
#include "db/sqlite2/snapshot.h"
#include "db/sqlite2/writer.h"
#include "model/schema.h"
#include "support/copy_check.h"
#include "support/fixtures.h"
#include "support/straining_texts.h"

namespace {

namespace fs = std::filesystem;
using sqliteplus::detail::CopyMethod;
namespace s2 = sqliteplus::sqlite2;

// One import of a host file, with what it said on standard error.
struct Copy {
    Copy(const fs::path& path, const sqliteplus::ImportPlan& plan, CopyMethod method) {
        testing::internal::CaptureStderr();
        try {
            db = sqliteplus::detail::importCopyOf(s2::readCommittedSnapshot(path.string()).image,
                                                  plan, hostIndexes, lists, method);
        } catch (const sqliteplus::ConnectionException& e) {
            failure = e.message;
        }
        diagnostics = testing::internal::GetCapturedStderr();
    }
    ~Copy() { sqlite3_close_v2(db); }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;

    sqlite3* db = nullptr;
    std::string failure;
    std::string diagnostics;
    std::vector<sqliteplus::HostIndex> hostIndexes;
    sqliteplus::NamedLists lists;
};

std::vector<std::string> hostIndexNames(const Copy& copy) {
    std::vector<std::string> names;
    for (const auto& ix : copy.hostIndexes) {
        std::string name = ix.table + "." + ix.name + "(";
        for (const auto& c : ix.columns) name += c.name + (c.text ? " text," : ",");
        names.push_back(name + ")");
    }
    return names;
}

// Every list of `copy`, key by key, as text.
std::string listsOf(const Copy& copy) {
    std::string out;
    for (const auto& [name, keys] : copy.lists) {
        out += name + ":";
        for (int64_t key = -2; key < 5000; ++key)
            if (const auto values = keys.find(key)) {
                out += " " + std::to_string(key) + "=";
                for (int64_t v : *values) out += std::to_string(v) + ",";
            }
        out += "\n";
    }
    return out;
}

// Both copies of `path`, for no plan and for the program's, compared.
void expectSameCopies(const fs::path& path) {
    for (const sqliteplus::ImportPlan& plan : {sqliteplus::ImportPlan{}, schema::importPlan()}) {
        SCOPED_TRACE(path.filename().string() +
                     (plan.indexes.empty() ? ", no plan" : ", the program's plan"));
        const Copy written(path, plan, CopyMethod::Written);
        const Copy reference(path, plan, CopyMethod::Reference);
        ASSERT_EQ(written.failure, "");
        ASSERT_EQ(reference.failure, "");
        EXPECT_EQ(written.diagnostics, reference.diagnostics);
        EXPECT_EQ(hostIndexNames(written), hostIndexNames(reference));
        EXPECT_EQ(listsOf(written), listsOf(reference));
        for (sqlite3* db : {written.db, reference.db}) {
            EXPECT_EQ(testsupport::integrityFaults(db), std::vector<std::string>{});
            EXPECT_EQ(testsupport::indexLayoutFaults(db), std::vector<std::string>{});
        }
        EXPECT_EQ(testsupport::copyDifferences(written.db, reference.db),
                  std::vector<std::string>{});
    }
}

TEST(ReferenceCopy, EveryGoldenFileGivesTheSameCopy) {
    std::vector<fs::path> files{testsupport::dataPath("hot/hot.db")};
    for (const auto& entry : fs::directory_iterator(testsupport::dataPath("")))
        if (entry.path().extension() == ".db") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    EXPECT_GE(files.size(), 9u);
    for (const fs::path& file : files) expectSameCopies(file);
}

const std::vector<s2::StoredValue>& kFields = testsupport::kStrainingTexts;

TEST(ReferenceCopy, FilesThatStrainTheWriterGiveTheSameCopy) {
    testsupport::TempDir dir;
    s2::Sqlite2Contents odd;
    odd.schema = {"CREATE TABLE t (id INTEGER PRIMARY KEY, n NUMERIC, s VARCHAR(10), x)",
                  "CREATE INDEX t_ns ON t (n, s)",
                  "CREATE INDEX t_s ON t (s)",
                  "CREATE INDEX t_xid ON t (x, id)",
                  "CREATE INDEX t_id ON t (id)",
                  "CREATE TABLE u (a, b TEXT)",
                  "CREATE UNIQUE INDEX u_ba ON u (b, a)",
                  "CREATE TABLE empty (a, b)",
                  "CREATE INDEX empty_a ON empty (a)"};
    int32_t id = -3;  // negative row ids too
    for (size_t i = 0; i < kFields.size(); ++i)
        for (size_t j = 0; j < kFields.size(); j += 3) {
            odd.rows["t"].push_back(
                {id, {std::nullopt, kFields[i], kFields[j], kFields[(i + j) % 7]}});
            odd.rows["u"].push_back({std::nullopt, {kFields[j], kFields[i]}});
            id += 7;
        }
    s2::writeSqlite2File((dir / "odd.db").string(), odd);
    expectSameCopies(dir / "odd.db");

    // Many rows: trees of several levels, index entries sorted in runs.
    s2::Sqlite2Contents many;
    many.schema = {"CREATE TABLE m (id INTEGER PRIMARY KEY, k INTEGER, v, t TEXT)",
                   "CREATE INDEX m_k ON m (k)", "CREATE INDEX m_vk ON m (v, k)",
                   "CREATE INDEX m_t ON m (t)"};
    for (int32_t r = 1; r <= 20000; ++r)
        many.rows["m"].push_back(
            {r * 3,
             {std::nullopt, std::to_string(r / 40),
              r % 5 ? std::to_string((r * 7919) % 1000) : std::to_string(r % 11) + ".5",
              std::string(static_cast<size_t>(r % 30), 'a' + r % 26)}});
    s2::writeSqlite2File((dir / "many.db").string(), many);
    expectSameCopies(dir / "many.db");
}

// Index texts that say DESC, as the host's engine accepts them: its indexes
// are ascending whatever they say, and so are the copy's, so that a
// statement's ORDER BY ... DESC (read backwards through the index, or
// sorted) gives the rows in the order the statement asks.
TEST(ReferenceCopy, IndexTextsThatSayDescending) {
    testsupport::TempDir dir;
    s2::Sqlite2Contents contents;
    contents.schema = {"CREATE TABLE t (id INTEGER PRIMARY KEY, a INTEGER, b VARCHAR(8))",
                       "CREATE INDEX t_a ON t (a DESC)", "CREATE INDEX t_ba ON t (b DESC, a ASC)"};
    struct Row {
        int id, a;
        std::string b;
    };
    std::vector<Row> rows;
    for (int i = 1; i <= 300; ++i) {
        rows.push_back({i, (i * 37) % 301, std::string(1, static_cast<char>('a' + i % 7))});
        contents.rows["t"].push_back(
            {i, {std::nullopt, std::to_string(rows.back().a), rows.back().b}});
    }
    const fs::path path = dir / "desc.db";
    s2::writeSqlite2File(path.string(), contents);
    expectSameCopies(path);

    // The row ids of the rows `keep` takes, in the order `before` gives.
    auto expected = [&](auto before, auto keep) {
        std::vector<Row> sorted;
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(sorted), keep);
        std::sort(sorted.begin(), sorted.end(), before);
        std::vector<std::vector<std::string>> out;
        for (const Row& r : sorted) out.push_back({std::to_string(r.id)});
        return out;
    };
    const auto all = [](const Row&) { return true; };
    const auto aOver = [](int n) { return [n](const Row& r) { return r.a > n; }; };
    const auto byADown = [](const Row& x, const Row& y) { return x.a > y.a; };
    const auto byBDownAUp = [](const Row& x, const Row& y) {
        return x.b != y.b ? x.b > y.b : x.a < y.a;
    };
    const auto byBDownADown = [](const Row& x, const Row& y) {
        return x.b != y.b ? x.b > y.b : x.a > y.a;
    };
    struct Case {
        const char* sql;
        std::vector<std::vector<std::string>> rows;
    };
    const Case cases[] = {
        {"SELECT id FROM t ORDER BY a DESC", expected(byADown, all)},
        {"SELECT id FROM t WHERE a > 200 ORDER BY a DESC", expected(byADown, aOver(200))},
        {"SELECT id FROM t INDEXED BY t_a WHERE a > 100 ORDER BY a DESC",
         expected(byADown, aOver(100))},
        {"SELECT id FROM t ORDER BY b DESC, a", expected(byBDownAUp, all)},
        {"SELECT id FROM t INDEXED BY t_ba ORDER BY b DESC, a DESC", expected(byBDownADown, all)},
        {"SELECT id FROM t WHERE b >= 'c' ORDER BY b DESC, a",
         expected(byBDownAUp, [](const Row& r) { return r.b >= "c"; })},
    };
    for (const CopyMethod method : {CopyMethod::Written, CopyMethod::Reference}) {
        const Copy copy(path, {}, method);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.sql);
            EXPECT_EQ(testsupport::copycheck::texts(copy.db, c.sql), c.rows);
        }
    }
}

// A damaged schema: memory_rate's definition in edge.db names its first
// column uXd, while its index still names uid; both copies leave the index
// out alike.
TEST(ReferenceCopy, ADamagedSchemaGivesTheSameCopy) {
    testsupport::TempDir dir;
    std::string bytes = testsupport::readFile(testsupport::dataPath("edge.db"));
    bytes[21936] = 'X';
    testsupport::writeFile(dir / "damaged.db", bytes);
    expectSameCopies(dir / "damaged.db");
}

}  // namespace
