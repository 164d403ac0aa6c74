// The copy of a host file is written page by page (db/sqlite3_copy.h), not
// inserted row by row: the engine must find in it exactly what INSERTs of
// the same texts would have stored (types after affinity, row ids, index
// order) and a file it checks as sound, at every depth of tree.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "db/sqlite2/reader.h"
#include "db/sqlite2/writer.h"
#include "db/sqlite3_copy.h"
#include "sqlite2/rows.h"
#include "support/fixtures.h"
#include "support/straining_texts.h"

namespace {

namespace w = sqliteplus::sqlite2;
using sqliteplus::detail::CopyWriter;
using sqliteplus::detail::RecordValue;
using testsupport::Rows;

struct Db {
    sqlite3* db = nullptr;
    ~Db() { sqlite3_close_v2(db); }
};

Rows rowsOf(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db) << " in " << sql;
    Rows rows;
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        testsupport::Row row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto* text = sqlite3_column_text(stmt, i);
            row.push_back(text ? testsupport::Value(reinterpret_cast<const char*>(text))
                               : std::nullopt);
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rows;
}

// The texts that strain the writer, a longer Japanese one, and two of them
// again for equal keys in an index.
const std::vector<std::optional<std::string>> kFields = [] {
    auto fields = testsupport::kStrainingTexts;
    fields.insert(fields.end(), {"日本語", "1", "abc"});
    return fields;
}();

TEST(PageWriter, HoldsWhatInsertsOfTheSameTextsHold) {
    testsupport::TempDir dir;
    w::Sqlite2Contents contents;
    contents.schema = {"CREATE TABLE t (id INTEGER PRIMARY KEY, n NUMERIC, s VARCHAR(10))",
                       "CREATE INDEX t_ns ON t (n, s)", "CREATE INDEX t_s ON t (s)",
                       "CREATE TABLE u (a, b TEXT)", "CREATE INDEX u_ba ON u (b, a)"};
    int32_t id = -3;  // negative row ids too
    for (const auto& n : kFields)
        for (const auto& s : {kFields[static_cast<size_t>(id + 3) % kFields.size()],
                              std::optional<std::string>("k")}) {
            contents.rows["t"].push_back({id, {std::to_string(id), n, s}});
            contents.rows["u"].push_back({std::nullopt, {n, s}});
            id += 7;
        }
    const std::string file = (dir / "odd.db").string();
    w::writeSqlite2File(file, contents);

    // What INSERTs into tables of the copy's declared types give.
    Db oracle;
    ASSERT_EQ(sqlite3_open(":memory:", &oracle.db), SQLITE_OK);
    rowsOf(oracle.db, "CREATE TABLE t (id INTEGER PRIMARY KEY, n NUMERIC, s TEXT)");
    rowsOf(oracle.db, "CREATE TABLE u (a NUMERIC, b TEXT)");
    rowsOf(oracle.db, "CREATE INDEX t_ns ON t (n, s)");
    rowsOf(oracle.db, "CREATE INDEX t_s ON t (s)");
    rowsOf(oracle.db, "CREATE INDEX u_ba ON u (b, a)");
    for (const char* table : {"t", "u"}) {
        sqlite3_stmt* insert = nullptr;
        const std::string sql = std::string("INSERT INTO ") + table +
                                (table[0] == 't' ? " VALUES (?, ?, ?)" : " VALUES (?, ?)");
        ASSERT_EQ(sqlite3_prepare_v2(oracle.db, sql.c_str(), -1, &insert, nullptr), SQLITE_OK);
        for (const w::StoredRow& row : contents.rows[table]) {
            for (size_t i = 0; i < row.values.size(); ++i) {
                const int slot = static_cast<int>(i) + 1;
                if (table[0] == 't' && i == 0)
                    sqlite3_bind_int64(insert, slot, *row.rowid);
                else if (row.values[i])
                    sqlite3_bind_text(insert, slot, row.values[i]->c_str(), -1, SQLITE_TRANSIENT);
                else
                    sqlite3_bind_null(insert, slot);
            }
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
    }

    sqliteplus::SqliteConnection copy;
    copy.open(file);
    EXPECT_EQ(testsupport::queryRows(copy, "PRAGMA integrity_check"), (Rows{{"ok"}}));
    // A value shown by its type, length and ends (the long texts in full
    // would drown a failure's message).
    auto v = [](const char* c) {
        return fmt::format(
            "typeof({0}), length({0}), quote(substr({0}, 1, 24)), quote(substr({0}, -3))", c);
    };
    for (const std::string& sql :
         {fmt::format("SELECT rowid, id, {}, {} FROM t ORDER BY rowid", v("n"), v("s")),
          fmt::format("SELECT rowid, {}, {} FROM u ORDER BY rowid", v("a"), v("b")),
          // each index in its own order, read from the index alone
          fmt::format("SELECT {}, {}, id FROM t INDEXED BY t_ns ORDER BY n, s", v("n"), v("s")),
          fmt::format("SELECT {}, id FROM t INDEXED BY t_s ORDER BY s", v("s")),
          fmt::format("SELECT {}, {}, rowid FROM u INDEXED BY u_ba ORDER BY b, a", v("b"), v("a")),
          std::string("SELECT count(*) FROM t WHERE n = 1"),
          std::string("SELECT id FROM t WHERE s = 'abc' ORDER BY id")}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(testsupport::queryRows(copy, sql), rowsOf(oracle.db, sql));
    }
}

// Trees of several levels (tables, indexes, and the schema table rooted on
// page 1) and overflow chains, on the smallest pages the engine allows.
TEST(PageWriter, DeepTreesOnSmallPagesAreSound) {
    CopyWriter writer(512);
    std::vector<CopyWriter::SchemaRow> schema;
    std::string record;
    std::vector<std::string> entries;
    CopyWriter::Table table = writer.table();
    const int rows = 3000;
    for (int64_t i = 1; i <= rows; ++i) {
        // A text of a length that varies (a few spill), and a number that
        // repeats, so that the index has runs of equal first fields.
        const std::string text(static_cast<size_t>(i * 37 % (i % 100 == 0 ? 1500 : 60)),
                               static_cast<char>('a' + i % 26));
        const RecordValue values[] = {{RecordValue::Integer, i % 17, 0, {}},
                                      {RecordValue::Text, 0, 0, text}};
        record.clear();
        sqliteplus::detail::appendRecord(record, values);
        table.add(i * 3, record);
        const RecordValue entry[] = {{RecordValue::Text, 0, 0, text},
                                     {RecordValue::Integer, i % 17, 0, {}},
                                     {RecordValue::Integer, i * 3, 0, {}}};
        record.clear();
        sqliteplus::detail::appendRecord(record, entry);
        entries.push_back(record);
    }
    schema.push_back({"table", "t", "t", table.finish(), "CREATE TABLE t (n NUMERIC, s TEXT)"});
    std::string all;
    std::vector<sqliteplus::detail::RecordSpan> spans;
    for (const std::string& e : entries) {
        spans.push_back({static_cast<uint32_t>(all.size()), static_cast<uint32_t>(e.size())});
        all += e;
    }
    sqliteplus::detail::sortRecords(all, spans);
    schema.push_back(
        {"index", "t_sn", "t", writer.index(all, spans), "CREATE INDEX t_sn ON t (s, n)"});
    for (int k = 0; k < 40; ++k) {  // a schema table deeper than page 1
        CopyWriter::Table empty = writer.table();
        const std::string name = "empty_table_with_a_long_name_" + std::to_string(k);
        schema.push_back({"table", name, name, empty.finish(),
                          "CREATE TABLE " + name + " (a_column_with_a_long_name NUMERIC)"});
    }
    CopyWriter::Bytes bytes = writer.finish(schema);

    Db db;
    ASSERT_EQ(sqlite3_open(":memory:", &db.db), SQLITE_OK);
    ASSERT_EQ(sqlite3_deserialize(db.db, "main", bytes.data.release(), bytes.size, bytes.size,
                                  SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE),
              SQLITE_OK);
    EXPECT_EQ(rowsOf(db.db, "PRAGMA integrity_check"), (Rows{{"ok"}}));
    EXPECT_EQ(rowsOf(db.db, "SELECT count(*), sum(rowid), sum(n), sum(length(s)) FROM t"),
              rowsOf(db.db,
                     "SELECT count(*), sum(rowid), sum(n), sum(length(s)) FROM t "
                     "INDEXED BY t_sn WHERE s IS NOT NULL"));
    EXPECT_EQ(rowsOf(db.db, "SELECT count(*) FROM sqlite_master"), (Rows{{"42"}}));
    EXPECT_EQ(rowsOf(db.db, "SELECT count(*) FROM t")[0][0], std::to_string(rows));
    // The index's order is the engine's: the same rows as a sort of the table.
    EXPECT_EQ(rowsOf(db.db, "SELECT rowid FROM t INDEXED BY t_sn ORDER BY s, n"),
              rowsOf(db.db, "SELECT rowid FROM t NOT INDEXED ORDER BY s, n, rowid"));
    // It still takes writes (a schema change rewrites page 1).
    EXPECT_TRUE(rowsOf(db.db, "CREATE VIEW v AS SELECT n FROM t").empty());
    EXPECT_EQ(rowsOf(db.db, "SELECT count(*) FROM v")[0][0], std::to_string(rows));
}

// Index entries sorted into the engine's order (compareRecords) whatever
// their shape: rows of numbers whose leading field runs in row order (sorted
// run by run as they come), and those that turn out otherwise part way, once
// some runs are sorted already.
TEST(PageWriter, SortsIndexEntriesIntoTheEnginesOrder) {
    using sqliteplus::detail::RecordSpan;
    auto integer = [](int64_t v) { return RecordValue{RecordValue::Integer, v, 0, {}}; };
    const RecordValue null{};
    const RecordValue text{RecordValue::Text, 0, 0, "t"};
    const RecordValue real{RecordValue::Real, 0, -0.5, {}};
    const RecordValue huge = integer(int64_t{1} << 62);
    struct Case {
        const char* name;
        // Entry i of 400 is (i² / 1000, 9 - i % 10, i), in runs of 32 entries
        // down to 1; less `keyDrop` on the leading field of the last 20, and
        // with `odd` as the second field of every third from `from` on.
        int64_t keyDrop;
        std::optional<RecordValue> odd;
        int64_t from;
    };
    const Case cases[] = {
        {"numbers in runs", 0, std::nullopt, 0},
        {"NULLs among the numbers", 0, null, 200},
        {"the leading field falls back", 100, std::nullopt, 0},
        {"a text after sorted runs", 0, text, 390},
        {"a real after sorted runs", 0, real, 150},
        {"an integer too large for a key", 0, huge, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sqliteplus::detail::IndexEntries index;
        std::vector<std::string> expected;
        const int64_t n = 400;
        for (int64_t i = 0; i < n; ++i) {
            RecordValue fields[] = {integer(i * i / 1000 - (i >= n - 20 ? c.keyDrop : 0)),
                                    integer(9 - i % 10), integer(i)};
            if (c.odd && i >= c.from && i % 3 == 0) fields[1] = *c.odd;
            index.add(fields);
            sqliteplus::detail::appendRecord(expected.emplace_back(), fields);
        }
        std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
            return sqliteplus::detail::compareRecords(
                       reinterpret_cast<const unsigned char*>(a.data()),
                       reinterpret_cast<const unsigned char*>(b.data())) < 0;
        });
        index.sort();
        std::vector<std::string> got;
        for (const RecordSpan& e : index.entries())
            got.emplace_back(index.records().substr(e.at, e.size));
        EXPECT_EQ(got, expected);
    }
}

// An integer against a real, where converting either to the other's type
// rounds (beyond 2^53, at the ends of the 64-bit range): the order is the
// engine's exact one, whatever long double is on this machine.
TEST(PageWriter, OrdersIntegersAndRealsExactly) {
    constexpr int64_t kMax = INT64_MAX, kMin = INT64_MIN;
    const std::pair<int64_t, double> cases[] = {
        {(int64_t{1} << 53) + 1, 0x1p53},
        {(int64_t{1} << 53) - 1, 0x1p53},
        {kMax, 0x1p63},
        {kMax - 1023, 0x1p63 - 1024},
        {kMin, -0x1p63},
        {kMin + 1, -0x1p63},
        {3, 3.5},
        {-3, -3.5},
        {-3, -2.5},
        {0, -0.0},
        {7, 7.0},
        {kMax, 1e300},
        {kMin, -1e300},
        {-1, -0x1p-1074},
    };
    Db db;
    ASSERT_EQ(sqlite3_open(":memory:", &db.db), SQLITE_OK);
    sqlite3_stmt* engine = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.db, "SELECT (?1 > ?2) - (?1 < ?2)", -1, &engine, nullptr),
              SQLITE_OK);
    for (const auto& [i, r] : cases) {
        SCOPED_TRACE(fmt::format("{} against {:a}", i, r));
        std::string a, b;
        sqliteplus::detail::appendRecord(a,
                                         std::vector{RecordValue{RecordValue::Integer, i, 0, {}}});
        sqliteplus::detail::appendRecord(b, std::vector{RecordValue{RecordValue::Real, 0, r, {}}});
        const auto* x = reinterpret_cast<const unsigned char*>(a.data());
        const auto* y = reinterpret_cast<const unsigned char*>(b.data());
        sqlite3_bind_int64(engine, 1, i);
        sqlite3_bind_double(engine, 2, r);
        ASSERT_EQ(sqlite3_step(engine), SQLITE_ROW);
        const int expected = sqlite3_column_int(engine, 0);
        sqlite3_reset(engine);
        EXPECT_EQ(sqliteplus::detail::compareRecords(x, y), expected);
        EXPECT_EQ(sqliteplus::detail::compareRecords(y, x), -expected);
    }
    sqlite3_finalize(engine);
}

}  // namespace
