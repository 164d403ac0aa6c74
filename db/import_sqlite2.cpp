// Import of SQLite 2 host files into the SQLite 3 engine.
//
// The file is read whole by db/sqlite2 and copied into a new in-memory SQLite 3
// database.  The engine makes the schema (tables, indexes) from CREATE
// statements; the pages under it are written here, table by table, without
// an INSERT (db/sqlite3_copy.h): each row is decoded, given its column's
// affinity as an INSERT would (a text in a numeric column through the
// engine's own NUMERIC affinity) and written to its table's tree, and its
// index entries are kept, sorted once and written after the last table.  The
// engine then takes the whole file over (sqlite3_deserialize) and reads it
// in place; the views come last, as statements.  Columns keep their names and
// order; SQLite 2's numeric columns get NUMERIC affinity and its text columns
// TEXT affinity, so values compare as they did in SQLite 2; the INTEGER
// PRIMARY KEY stays the row id.  Rows keep SQLite 2's row id order, so every
// table is scanned in the order the host's engine scanned it (a table without
// INTEGER PRIMARY KEY gets new, ascending row ids; the host's are never
// shown).
//
// The reference import (CopyMethod::Reference, db/import.h) reads the same
// rows the same way and hands them to the engine instead: one INSERT a
// table, the texts as read (the engine gives each its affinity), then the
// same CREATE INDEX statements after the rows.  Everything else (which
// tables, indexes and views are kept, the diagnostics, the lists, the host
// indexes) is shared, so that the two copies differ only where the page
// writer would be wrong.
//
// The caller's statements read a few tables only through one index and a
// handful of columns; the plan names those indexes, searched column first.
// Such an index is built covering: a host index whose
// columns begin the wanted column list gets the rest of the list appended
// (it still serves every search it served before; only rows with equal
// leading columns come in another order, which none of the statements
// that use these tables depends on), and where the host has no index
// starting with the wanted leading column, one is made with the whole list.
// A covering index answers from its own entries, without a look-up in the
// table for every row found.
//
// A table or view whose definition this reader does not understand, or which
// SQLite 3 refuses, is skipped with a line on standard error ("SQLite 2
// import: table NAME skipped: REASON"); if it is one of the plan's required
// tables, the open fails instead.  So is an index that names a column its
// table lacks (a damaged schema: "SQLite 2 import: index NAME skipped: table
// TABLE has no column named COLUMN", as the host's engine words it), which
// the host's engine could not use either.  Damage in the file always fails
// the open.
//
// The plan's lists are gathered while their table's rows are written, from
// the values just read for the copy.
//
// Beside the copy, the import describes the indexes the file itself declares
// (never those it adds), in sqlite_master's order (db/host_indexes.h): an
// engine that answered the host's statements chose its plan from them.
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "db/host_indexes.h"
#include "db/import.h"
#include "db/sqlite2/reader.h"
#include "db/sqlite2/schema.h"
#include "db/sqlite3_copy.h"
#include "db/sqliteplus.h"
#include "db/statement_handle.h"

namespace sqliteplus::detail {
namespace {

using sqlite2::equalsNoCase;
using sqlite2::IndexDefinition;
using sqlite2::MasterEntry;
using sqlite2::quoteName;
using sqlite2::SchemaError;
using sqlite2::TableDefinition;

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;

using WantedIndex = ImportPlan::Index;

// The fewest bytes a row takes in an SQLite 2 file (a cell's header and its
// key), so that a file of N bytes holds fewer than N / kLeastRowBytes rows.
constexpr size_t kLeastRowBytes = 16;

// Bytes after the copy's pages for what is written after it: the views.
constexpr size_t kSpareBytes = 64 * 4096;

// The copy's settings: it is in memory, read by one thread, never saved.
constexpr const char* kCopySettings =
    "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA temp_store=MEMORY;"
    " PRAGMA cache_size=-65536; PRAGMA secure_delete=OFF; PRAGMA mmap_size=1099511627776";

// Runs `sql`; on failure returns SQLite's message.
std::optional<std::string> tryExec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK) return std::nullopt;
    std::string msg = err ? err : sqlite3_errmsg(db);
    sqlite3_free(err);
    return msg;
}

// The copy could not be made, for `why`.
[[noreturn]] void buildFailed(const std::string& why) {
    throw ConnectionException("Can't build the in-memory database: " + why);
}

void exec(sqlite3* db, const std::string& sql) {
    if (auto err = tryExec(db, sql)) buildFailed(*err);
}

// Whether `text` is an integer exactly as SQLite 3 would print it, so that
// storing it as that integer is what NUMERIC affinity would make of it.
// Inlined into the row copy, the import's hottest loop.
[[gnu::always_inline]] inline bool parseCanonicalInteger(std::string_view text, int64_t& out) {
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    const size_t digits = text.size() - i;
    if (digits == 0 || digits > 18) return false;                // 18 digits always fit
    if (text[i] == '0' && (digits > 1 || i == 1)) return false;  // leading zero or "-0"
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = text[0] == '-' ? -value : value;
    return true;
}

struct ImportedTable {
    std::string name;
    uint32_t rootPage;
    TableDefinition definition;
};

// One list of the plan (see ImportPlan), gathered while its table is copied.
struct ListBuilder {
    const ImportPlan::List* list = nullptr;
    std::string table;
    size_t key = 0;  // the columns' positions
    size_t value = 0;
    KeyedLists keys;
    // false once a key is stored in a form the copy may turn into an integer
    // that this gathering cannot place (say "007"): the list is left out.
    bool usable = true;

    // `row`: the fields as read (a plain decimal integer as an integer, any
    // other text as text); the row id column's is `rowid`.
    void gather(const RecordValue* row, int rowidColumn, int64_t rowid) {
        auto field = [&](size_t c) {
            return static_cast<int>(c) == rowidColumn
                       ? RecordValue{RecordValue::Integer, rowid, 0, {}}
                       : row[c];
        };
        const RecordValue k = field(key);
        if (!usable || k.kind == RecordValue::Null) return;
        if (k.kind != RecordValue::Integer) {
            usable = false;
            return;
        }
        const RecordValue v = field(value);
        keys.add(k.integer,
                 v.kind == RecordValue::Integer ? std::optional(v.integer) : std::nullopt);
    }
};

// What the copy stores for a field written as text in a numeric column:
// the engine's NUMERIC affinity decides (an integer, a real, or the text
// unchanged), asked through a statement of its own since its reading of
// numbers is its own.  Plain decimal integers never come here.
class NumericAffinity {
  public:
    explicit NumericAffinity(sqlite3* db) : stmt_(prepareStatement(db, "SELECT ?1")) {
        if (!stmt_) buildFailed(sqlite3_errmsg(db));
    }

    RecordValue operator()(std::string_view text) {
        RecordValue out{RecordValue::Text, 0, 0, text};
        sqlite3_stmt* stmt = stmt_.get();
        sqlite3_bind_text(stmt, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            sqlite3_value* value = sqlite3_value_dup(sqlite3_column_value(stmt, 0));
            if (!value) throw std::bad_alloc();
            const int type = sqlite3_value_numeric_type(value);
            if (type == SQLITE_INTEGER) {
                out = {RecordValue::Integer, sqlite3_value_int64(value), 0, {}};
            } else if (type == SQLITE_FLOAT) {
                // A column of NUMERIC affinity keeps a real that is a whole
                // number strictly inside the 64-bit range as an integer.
                const double r = sqlite3_value_double(value);
                out = {RecordValue::Real, 0, r, {}};
                if (r > -9223372036854775808.0 && r < 9223372036854775808.0) {
                    const auto i = static_cast<int64_t>(r);
                    if (static_cast<double>(i) == r && i != INT64_MIN && i != INT64_MAX)
                        out = {RecordValue::Integer, i, 0, {}};
                }
            }
            sqlite3_value_free(value);
        }
        sqlite3_reset(stmt);
        return out;
    }

  private:
    StatementHandle stmt_;
};

// An index of the copy being gathered: the table it indexes, its columns'
// positions, and its entries.
struct CopyIndex {
    std::string name;
    const ImportedTable* table = nullptr;
    std::vector<int> columns;
    IndexEntries entries;
    uint32_t root = 0;
};

class Importer {
  public:
    Importer(sqlite2::FileImage image, const ImportPlan& plan)
        : fileSize_(image.size()), reader_(std::move(image)), plan_(plan) {}

    sqlite3* run(std::vector<HostIndex>& hostIndexes, NamedLists& lists, CopyMethod method) {
        std::vector<MasterEntry> master = reader_.readSchema();
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(
            ":memory:", &raw,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX,
            nullptr);
        db_.reset(raw);
        if (rc != SQLITE_OK) buildFailed(raw ? sqlite3_errmsg(raw) : "out of memory");
        configureCopy(db());
        if (method == CopyMethod::Reference) exec(db(), kCopySettings);
        exec(db(), "BEGIN");
        for (const MasterEntry& e : master)
            if (e.type == "table") createTable(e);
        std::vector<CopiedTable> copied;
        for (const ImportedTable& t : tables_) copied.push_back({t.name, &t.definition});
        hostIndexes = describeSqlite2Indexes(master, copied);
        prepareLists();
        if (method == CopyMethod::Reference) {
            // The engine's own way: the rows inserted, then the indexes made.
            for (const ImportedTable& t : tables_) insertRows(t);
            reader_.release();
            createIndexes(master);
            exec(db(), "COMMIT");
        } else {
            createIndexes(master);
            exec(db(), "COMMIT");
            writePages();
            exec(db(), kCopySettings);
        }
        exec(db(), "BEGIN");
        for (const MasterEntry& e : master)
            if (e.type == "view") createView(e);
        exec(db(), "COMMIT");
        for (ListBuilder& b : lists_) {
            if (!b.usable) continue;
            b.keys.finish();
            lists[b.list->name] = std::move(b.keys);
        }
        return db_.release();
    }

  private:
    sqlite3* db() const { return db_.get(); }

    // The host's indexes (widened) and those the plan adds.
    void createIndexes(const std::vector<MasterEntry>& master) {
        for (const MasterEntry& e : master)
            if (e.type == "index") createHostIndex(e);
        createWantedIndexes();
    }

    // The schema is the engine's own; the pages under it are written here
    // (db/sqlite3_copy.h) and handed over whole.
    void writePages() {
        describeCopyIndexes();
        CopyWriter writer(4096, fileSize_);
        std::vector<uint32_t> tableRoots;
        {
            NumericAffinity numeric(db());
            for (const ImportedTable& t : tables_)
                tableRoots.push_back(loadRows(t, writer, numeric));
        }
        reader_.release();  // the file's bytes are no longer needed
        for (CopyIndex& ix : copyIndexes_) writeIndex(ix, writer);
        // Room for the views' rows in the schema table: the copy is read in
        // place (no second copy of its pages in the cache), so it cannot grow.
        CopyWriter::Bytes bytes = writer.finish(schemaRows(tableRoots), kSpareBytes);
        if (sqlite3_deserialize(db(), "main", bytes.data.release(), bytes.size, bytes.capacity,
                                SQLITE_DESERIALIZE_FREEONCLOSE) != SQLITE_OK)
            buildFailed(sqlite3_errmsg(db()));
    }

    // A required table stops the open; anything else is left out with a
    // diagnostic line.
    void skip(const char* kind, const std::string& name, const std::string& reason) const {
        const bool required =
            std::string_view(kind) == "table" &&
            std::any_of(plan_.requiredTables.begin(), plan_.requiredTables.end(),
                        [&](const std::string& t) { return equalsNoCase(name, t); });
        if (required) throw ConnectionException("Can't read table " + name + ": " + reason);
        std::fprintf(stderr, "SQLite 2 import: %s %s skipped: %s\n", kind, name.c_str(),
                     reason.c_str());
    }

    void createTable(const MasterEntry& entry) {
        if (!entry.sql) return skip("table", entry.name, "it has no definition");
        TableDefinition def;
        try {
            def = sqlite2::parseCreateTable(*entry.sql);
        } catch (const SchemaError& e) {
            return skip("table", entry.name, e.what());
        }
        std::string create = "CREATE TABLE " + quoteName(entry.name) + " (";
        for (size_t i = 0; i < def.columns.size(); ++i) {
            if (i) create += ", ";
            create += quoteName(def.columns[i].name);
            if (static_cast<int>(i) == def.rowidColumn)
                create += " INTEGER PRIMARY KEY";
            else
                create += def.columns[i].text ? " TEXT" : " NUMERIC";
        }
        create += ")";
        if (auto err = tryExec(db(), create)) return skip("table", entry.name, *err);
        tables_.push_back({entry.name, entry.rootPage, std::move(def)});
    }

    // Reads a table's rows, in row id order, checks their row ids and
    // gathers its lists; calls `row(id, values, numericText)` for each with
    // its fields as read: NULL, a plain decimal integer of a numeric column
    // as an integer, anything else as text (`numericText`: some of it in a
    // numeric column).  Every field read keeps its text, an integer's too.
    template <typename RowSink>
    void readRows(const ImportedTable& table, RowSink&& row) {
        const TableDefinition& def = table.definition;
        std::vector<RecordValue> values(def.columns.size());
        std::vector<ListBuilder*> lists;
        for (ListBuilder& b : lists_)
            if (b.table == table.name) lists.push_back(&b);
        int64_t rowid = 0;
        bool first = true;
        const size_t columns = values.size();
        reader_.scanTable(table.rootPage, [&](int32_t key, const sqlite2::Record& rec) {
            // A table without an INTEGER PRIMARY KEY numbers its rows from 1.
            const int64_t id = def.rowidColumn >= 0 ? key : rowid + 1;
            if (!first && id <= rowid)
                sqlite2::malformed(
                    fmt::format("table {} holds {}", table.name,
                                id == rowid ? "a row id twice" : "its row ids out of order"));
            first = false;
            rowid = id;
            // The fields as read; the texts stay in the record's bytes, which
            // last until this call returns.
            bool numericText = false;
            for (size_t i = 0; i < columns; ++i) {
                RecordValue& v = values[i];
                v.kind = RecordValue::Null;  // the row id column's too: its value is the row id
                if (static_cast<int>(i) == def.rowidColumn) continue;
                const auto field = rec.field(i);
                if (!field) continue;
                v.text = *field;
                if (!def.columns[i].text && parseCanonicalInteger(*field, v.integer)) {
                    v.kind = RecordValue::Integer;
                } else {
                    v.kind = RecordValue::Text;
                    numericText = numericText || !def.columns[i].text;
                }
            }
            for (ListBuilder* b : lists) b->gather(values.data(), def.rowidColumn, key);
            row(id, values, numericText);
        });
    }

    // Writes a table's rows and gathers its indexes' entries; returns its
    // root page.  A field of text in a numeric column takes the column's
    // affinity, as an INSERT would give it.
    uint32_t loadRows(const ImportedTable& table, CopyWriter& writer, NumericAffinity& numeric) {
        const TableDefinition& def = table.definition;
        CopyWriter::Table tree = writer.table();
        std::vector<CopyIndex*> indexes;
        size_t widest = 0;
        for (CopyIndex& ix : copyIndexes_)
            if (ix.table == &table) {
                indexes.push_back(&ix);
                widest = std::max(widest, ix.columns.size());
            }
        std::vector<RecordValue> entry(widest + 1);
        const size_t columns = def.columns.size();
        readRows(table, [&](int64_t id, std::vector<RecordValue>& values, bool numericText) {
            if (numericText)
                for (size_t i = 0; i < columns; ++i)
                    if (values[i].kind == RecordValue::Text && !def.columns[i].text)
                        values[i] = numeric(values[i].text);
            tree.add(id, values);
            for (CopyIndex* ix : indexes) {
                const size_t n = ix->columns.size();
                for (size_t j = 0; j < n; ++j) {
                    const int c = ix->columns[j];
                    entry[j] = c == def.rowidColumn ? RecordValue{RecordValue::Integer, id, 0, {}}
                                                    : values[static_cast<size_t>(c)];
                }
                entry[n] = {RecordValue::Integer, id, 0, {}};
                ix->entries.add(std::span(std::as_const(entry).data(), n + 1));
            }
        });
        return tree.finish();
    }

    // The reference copy's rows: one INSERT of the texts as read, the row id
    // column's bound to the row id; the engine gives each its affinity.
    void insertRows(const ImportedTable& table) {
        const TableDefinition& def = table.definition;
        std::string sql = "INSERT INTO " + quoteName(table.name) + " VALUES (";
        for (size_t i = 0; i < def.columns.size(); ++i) sql += i ? ", ?" : "?";
        StatementHandle insert = prepareStatement(db(), sql + ")");
        if (!insert) buildFailed(sqlite3_errmsg(db()));
        sqlite3_stmt* stmt = insert.get();
        readRows(table, [&](int64_t id, const std::vector<RecordValue>& values, bool) {
            for (size_t i = 0; i < values.size(); ++i) {
                const int slot = static_cast<int>(i) + 1;
                const RecordValue& v = values[i];
                if (static_cast<int>(i) == def.rowidColumn)
                    sqlite3_bind_int64(stmt, slot, id);
                else if (v.kind == RecordValue::Null)
                    sqlite3_bind_null(stmt, slot);
                else
                    sqlite3_bind_text(stmt, slot, v.text.data(), static_cast<int>(v.text.size()),
                                      SQLITE_STATIC);
            }
            if (sqlite3_step(stmt) != SQLITE_DONE) buildFailed(sqlite3_errmsg(db()));
            sqlite3_reset(stmt);
        });
    }

    // The copy's indexes (the host's, widened, and those added), each with
    // the positions of its columns in its table, as the engine reads them
    // from its own schema.  The pages written for them hold the columns'
    // values in BINARY order, ascending, then the row id: the engine's own
    // description of each index must say exactly that.
    void describeCopyIndexes() {
        StatementHandle list = prepareStatement(
            db(), "SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' ORDER BY rowid");
        if (!list) buildFailed(sqlite3_errmsg(db()));
        while (sqlite3_step(list.get()) == SQLITE_ROW) {
            CopyIndex ix;
            ix.name = reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0));
            ix.table = findTable(reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 1)));
            // The PRAGMA itself, not its table-valued form: the engine keeps
            // that table tied to the schema that sqlite3_deserialize replaces.
            StatementHandle info =
                prepareStatement(db(), "PRAGMA index_xinfo(" + quoteName(ix.name) + ")");
            if (!info || !ix.table) buildFailed("index " + ix.name);
            bool asWritten = true;
            size_t rowids = 0;
            // seqno, cid, name, desc, coll, key
            while (sqlite3_step(info.get()) == SQLITE_ROW) {
                const int column = sqlite3_column_int(info.get(), 1);
                const bool descending = sqlite3_column_int(info.get(), 3) != 0;
                const auto* collation =
                    reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 4));
                const bool key = sqlite3_column_int(info.get(), 5) != 0;
                asWritten = asWritten && !descending && collation &&
                            std::string_view(collation) == "BINARY";
                if (key) {
                    asWritten = asWritten && column >= 0 && rowids == 0;
                    ix.columns.push_back(column);
                } else {
                    asWritten = asWritten && column == -1;
                    ++rowids;
                }
            }
            if (!asWritten || rowids != 1 || ix.columns.empty())
                buildFailed("index " + ix.name + " is not in the order the copy writes");
            copyIndexes_.push_back(std::move(ix));
        }
    }

    // Sorts an index's entries into the engine's order and writes its tree.
    static void writeIndex(CopyIndex& ix, CopyWriter& writer) {
        ix.entries.sort();
        ix.root = writer.index(ix.entries.records(), ix.entries.entries());
        ix.entries = {};
    }

    // The schema table's rows as the engine wrote them, with the roots of
    // the pages written here.
    std::vector<CopyWriter::SchemaRow> schemaRows(const std::vector<uint32_t>& tableRoots) const {
        StatementHandle stmt = prepareStatement(
            db(), "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid");
        if (!stmt) buildFailed(sqlite3_errmsg(db()));
        std::vector<CopyWriter::SchemaRow> rows;
        auto text = [&](int column) {
            return std::string(
                reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), column)));
        };
        while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
            CopyWriter::SchemaRow& row = rows.emplace_back();
            row.type = text(0);
            row.name = text(1);
            row.tableName = text(2);
            if (sqlite3_column_type(stmt.get(), 3) != SQLITE_NULL) row.sql = text(3);
            if (row.type == "table") {
                for (size_t t = 0; t < tables_.size(); ++t)
                    if (tables_[t].name == row.name) row.rootPage = tableRoots[t];
            } else {
                for (const CopyIndex& ix : copyIndexes_)
                    if (ix.name == row.name) row.rootPage = ix.root;
            }
            if (row.rootPage == 0) buildFailed(row.name);
        }
        return rows;
    }

    // A builder for each list of the plan whose table and columns were
    // copied, both columns numeric (a text column's values are never
    // integers in the copy).
    void prepareLists() {
        for (const ImportPlan::List& list : plan_.lists) {
            const ImportedTable* table = findTable(list.table);
            if (!table) continue;
            const int key = columnIndex(*table, list.key);
            const int value = columnIndex(*table, list.value);
            if (key < 0 || value < 0 || table->definition.columns[key].text ||
                table->definition.columns[value].text)
                continue;
            ListBuilder& b = lists_.emplace_back();
            b.keys.reserve(fileSize_ / kLeastRowBytes);
            b.list = &list;
            b.table = table->name;
            b.key = static_cast<size_t>(key);
            b.value = static_cast<size_t>(value);
        }
    }

    const ImportedTable* findTable(std::string_view name) const {
        for (const auto& t : tables_)
            if (equalsNoCase(t.name, name)) return &t;
        return nullptr;
    }

    void createHostIndex(const MasterEntry& entry) {
        if (!entry.sql) return;  // made by a PRIMARY KEY or UNIQUE constraint
        IndexDefinition def;
        try {
            def = sqlite2::parseCreateIndex(*entry.sql);
        } catch (const SchemaError& e) {
            return skip("index", entry.name, e.what());
        }
        const ImportedTable* table = findTable(entry.tableName);
        if (!table) return;  // its table was skipped
        // A damaged schema may name a column its table lacks: the host's
        // engine could not use such an index either.
        for (const std::string& column : def.columns)
            if (!findColumn(*table, column))
                return skip("index", entry.name,
                            fmt::format("table {} has no column named {}", table->name, column));
        // The copy enforces nothing: a UNIQUE index becomes a plain one.
        std::vector<std::string> columns = def.columns;
        if (const WantedIndex* wanted = extensionOf(*table, columns))
            for (size_t i = columns.size(); i < wanted->columns.size(); ++i)
                columns.push_back(wanted->columns[i]);
        std::string sql =
            "CREATE INDEX " + quoteName(entry.name) + " ON " + quoteName(entry.tableName) + " (";
        for (size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + quoteName(columns[i]);
        sql += ")";
        if (auto err = tryExec(db(), sql)) return skip("index", entry.name, *err);
        indexes_.push_back(std::move(def));
        indexes_.back().table = entry.tableName;
    }

    // The column of `table` named `name`, or nullptr.
    // The position of a column in `table`, or -1.
    static int columnIndex(const ImportedTable& table, std::string_view name) {
        const auto& columns = table.definition.columns;
        for (size_t i = 0; i < columns.size(); ++i)
            if (equalsNoCase(columns[i].name, name)) return static_cast<int>(i);
        return -1;
    }

    static const sqlite2::Column* findColumn(const ImportedTable& table, std::string_view name) {
        for (const auto& c : table.definition.columns)
            if (equalsNoCase(c.name, name)) return &c;
        return nullptr;
    }

    // Whether every wanted column exists in `table` and the first is not its
    // row id (the table itself is ordered by that).
    static bool applies(const WantedIndex& wanted, const ImportedTable& table) {
        if (!equalsNoCase(wanted.table, table.name)) return false;
        if (wanted.columns.empty()) return false;
        for (const std::string& name : wanted.columns)
            if (!findColumn(table, name)) return false;
        const int rowid = table.definition.rowidColumn;
        return rowid < 0 || !equalsNoCase(table.definition.columns[static_cast<size_t>(rowid)].name,
                                          wanted.columns[0]);
    }

    // The wanted index that a host index on `columns` of `table` is widened
    // to: the one whose column list starts with exactly these columns and
    // is longer; nullptr when there is none.
    const WantedIndex* extensionOf(const ImportedTable& table,
                                   const std::vector<std::string>& columns) const {
        for (const WantedIndex& w : plan_.indexes) {
            if (w.columns.size() <= columns.size() || !applies(w, table)) continue;
            bool prefix = true;
            for (size_t i = 0; i < columns.size() && prefix; ++i)
                prefix = equalsNoCase(columns[i], w.columns[i]);
            if (prefix) return &w;
        }
        return nullptr;
    }

    void createWantedIndexes() {
        for (const WantedIndex& w : plan_.indexes) {
            const ImportedTable* table = findTable(w.table);
            if (!table || !applies(w, *table)) continue;
            bool covered = std::any_of(indexes_.begin(), indexes_.end(), [&](const auto& ix) {
                return equalsNoCase(ix.table, w.table) && !ix.columns.empty() &&
                       equalsNoCase(ix.columns[0], w.columns[0]);
            });
            if (covered) continue;
            std::string name = fmt::format("orvtamo_{}_{}", w.table, w.columns[0]);
            std::vector<std::string> columns;
            std::string sql =
                "CREATE INDEX " + quoteName(name) + " ON " + quoteName(table->name) + " (";
            for (const std::string& c : w.columns) {
                columns.push_back(findColumn(*table, c)->name);
                sql += (columns.size() > 1 ? ", " : "") + quoteName(columns.back());
            }
            sql += ")";
            if (tryExec(db(), sql)) continue;  // the host used the name for something else
            indexes_.push_back({name, table->name, std::move(columns)});
        }
    }

    // A view is the one definition whose text runs as the host wrote it, so
    // it must be exactly one CREATE VIEW statement: a text that goes on after
    // it (an ATTACH, say, which would create a file) is refused.
    void createView(const MasterEntry& entry) {
        if (!entry.sql) return skip("view", entry.name, "it has no definition");
        if (!sqlite2::isCreateView(*entry.sql))
            return skip("view", entry.name, "its definition is not a CREATE VIEW statement");
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db(), entry.sql->c_str(), -1, &raw, &tail) != SQLITE_OK)
            return skip("view", entry.name, sqlite3_errmsg(db()));
        StatementHandle stmt(raw);
        for (; tail && *tail; ++tail)
            if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
                return skip("view", entry.name, "its definition holds more than one statement");
        if (sqlite3_step(raw) != SQLITE_DONE) skip("view", entry.name, sqlite3_errmsg(db()));
    }

    size_t fileSize_;
    sqlite2::Reader reader_;
    const ImportPlan& plan_;
    DatabaseHandle db_;
    std::vector<ImportedTable> tables_;
    std::vector<ListBuilder> lists_;
    std::vector<IndexDefinition> indexes_;
    std::vector<CopyIndex> copyIndexes_;
};

}  // namespace

void configureCopy(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
}

CopyMethod defaultCopyMethod() {
    static const CopyMethod method = [] {
        const char* value = std::getenv("ORV_REFERENCE_IMPORT");
        return value && std::string_view(value) == "1" ? CopyMethod::Reference
                                                       : CopyMethod::Written;
    }();
    return method;
}

sqlite3* importCopyOf(sqlite2::FileImage image, const ImportPlan& plan,
                      std::vector<HostIndex>& hostIndexes, NamedLists& lists, CopyMethod method) {
    return Importer(std::move(image), plan).run(hostIndexes, lists, method);
}

sqlite3* importCopyOf(sqlite2::FileImage image, const ImportPlan& plan, CopyMethod method) {
    std::vector<HostIndex> hostIndexes;
    NamedLists lists;
    return importCopyOf(std::move(image), plan, hostIndexes, lists, method);
}

}  // namespace sqliteplus::detail
