// The SQLite 2 file writer; see writer.h for the layout it writes.
//
// A tree is built bottom-up from its entries in key order.  The leaves are
// filled in turn; the entry that does not fit any more goes one level up,
// as the separator between the leaf before it and the next.  The separators
// form the next level, packed the same way (each keeping the page before it
// as its left child, a page's last child becoming its right child), until a
// level fits on one page: the tree's root, written at the page reserved for
// it.  When the last entry of a level would be a separator with nothing
// after it, the entry before it is sent up instead, so no page is empty.
#include "db/sqlite2/writer.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "db/byte_order.h"
#include "db/sqlite2/reader.h"
#include "db/sqlite2/schema.h"
#include "db/sqlite2/snapshot.h"
#include "db/tie_order.h"
#include "files/replace_file.h"

namespace sqliteplus::sqlite2 {
namespace {

// Both the "does the whole level fit" test and the page filling in writeTree measure cells against
// this; writePage then lays them out right after the page header.
constexpr uint32_t kUsableSpace = kPageSize - kPageHeaderSize;
// rollbackJournal puts this value in the journal's header, and each page record ends with it plus
// the page's number, so a reader can recompute every record's sum from the header.
constexpr uint32_t kJournalChecksumInit = 0x5eed1234;

// The 4 bytes of a row id as a key: big-endian with the sign bit flipped, so
// that byte order is numeric order.
void appendRowidKey(std::string& out, int32_t rowid) {
    // Row id -1 becomes 7F FF FF FF, 0 becomes 80 00 00 00 and 1 becomes 80 00 00 01, so comparing
    // the bytes as unsigned puts negative ids first.
    appendBigEndian(out, static_cast<uint32_t>(rowid) ^ 0x80000000u, 4);
}

// The record of `fields`: N+1 little-endian offsets of 1, 2 or 3 bytes (by
// the record's size), then each non-NULL field's text and a NUL.
std::string record(const std::vector<const StoredValue*>& fields) {
    // A NULL adds nothing here while an empty text adds its NUL. That one byte is how the two are
    // told apart: a NULL field has equal offsets on both sides.
    size_t body = 0;
    for (const StoredValue* f : fields)
        if (*f) body += (*f)->size() + 1;
    const size_t n = fields.size() + 1;
    // The width counts the offsets themselves, not just the texts. With 5 fields n is 6: a body of
    // 249 bytes makes 255 and takes 1-byte offsets, a body of 250 makes 256 and takes 2-byte ones,
    // for a record of 262.
    const size_t width = body + n < 256 ? 1 : body + 2 * n < 65536 ? 2 : 3;
    const size_t size = body + width * n;
    if (size > kMaxPayload) throw WriterError(fmt::format("a row of {} bytes is too large", size));
    std::string out;
    out.reserve(size);
    auto offset = [&](size_t v) {
        for (size_t i = 0; i < width; ++i) out += static_cast<char>(v >> (8 * i));
    };
    // The first offset is the length of the offset table, which is where the first text starts,
    // and the last one is the record's size. For "ab", NULL and "" the offsets are 4, 7, 7, 8.
    size_t at = width * n;
    offset(at);
    for (const StoredValue* f : fields) {
        if (*f) at += (*f)->size() + 1;
        offset(at);
    }
    for (const StoredValue* f : fields)
        if (*f) out.append(**f).push_back('\0');
    return out;
}

// The key of one column's value in an index.
void appendColumnKey(std::string& out, const StoredValue& value, bool textColumn) {
    // Nothing is added to what groupKey returns, so it has to be the complete key of the column,
    // its closing NUL included.
    if (!value || !textColumn) {
        out += tie_order::groupKey(value);
        return;
    }
    // The closing NUL makes "ab" sort before "abc" whatever the next column holds. It only works
    // because tableCells refuses texts with a NUL inside, and a table's cells are made before
    // those of its indexes.
    out += 'c';
    out += *value;
    out += '\0';
}

// One B-tree entry as it sits on a page: the cell header (its left child and
// next-cell offset filled in when the page is laid out), the payload or its
// first part and the overflow page number.
struct Cell {
    std::string bytes;
    uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }
};

// Holds the whole file in one string that only grows, with pages numbered from 1. The constructor
// makes page 1, which stays blank until writeHeader. Growing may move the bytes, so pages are
// referred to by number and never by pointer. Cells must be made by the builder that writes them,
// since their overflow pages lie in its image.
class FileBuilder {
  public:
    FileBuilder() : image_(kPageSize, '\0') {}

    // The new page is the last one, so the count after growing is its number; the first call gives
    // 2. The page is all zeros, which the overflow chains rely on for their end mark.
    uint32_t allocate() {
        image_.append(kPageSize, '\0');
        return pageCount();
    }
    uint32_t pageCount() const { return static_cast<uint32_t>(image_.size() / kPageSize); }

    Cell cell(const std::string& key, const std::string& data);
    // Writes the tree of `cells` (in key order) with its root at `root`.
    void writeTree(uint32_t root, std::vector<Cell> cells);
    void writeHeader(uint32_t schemaCookie);

    // Moves the image out, so this has to be the last call on the builder.
    std::string take() { return std::move(image_); }

  private:
    // Page numbers start at 1: page 3 begins at 2 * kPageSize. Page 0 means "none" in the links
    // and must not be passed here.
    size_t at(uint32_t page) const { return size_t{page - 1} * kPageSize; }
    void writePage(uint32_t page, std::vector<Cell>& cells, size_t from, size_t to,
                   const std::vector<uint32_t>& children);

    std::string image_;
};

// Makes the entry and, when the payload is too long for the cell, allocates and fills its overflow
// pages at once. The child and next-cell fields stay zero until writePage sets them, because they
// depend on where the cell ends up.
Cell FileBuilder::cell(const std::string& key, const std::string& data) {
    const size_t payload = key.size() + data.size();
    if (payload > kMaxPayload)
        throw WriterError(fmt::format("an entry of {} bytes is too large", payload));
    Cell c;
    c.bytes.assign(kCellHeaderSize, '\0');
    // Each size is split: the low 16 bits go in a 2-byte field, the bits above them in a single
    // byte elsewhere. A key of 70000 bytes (0x11170) is stored as 0x1170 at offset 4 and 1 at
    // offset 8.
    putLittleEndian(c.bytes, 4, static_cast<uint32_t>(key.size()), 2);
    c.bytes[8] = static_cast<char>(key.size() >> 16);
    c.bytes[9] = static_cast<char>(data.size() >> 16);
    putLittleEndian(c.bytes, 10, static_cast<uint32_t>(data.size()), 2);
    std::string bytes = key + data;
    if (payload <= kMaxLocalPayload) {
        c.bytes += bytes;
        // Pads the cell to a multiple of four, so 30 bytes become 32. The sizes in the cell header
        // were set before this and leave the padding out, so it is not taken for data.
        c.bytes.resize((c.bytes.size() + 3) / 4 * 4, '\0');
        return c;
    }
    c.bytes.append(bytes, 0, kMaxLocalPayload);
    c.bytes.append(4, '\0');
    // `owner` and `link` say where the next overflow page's number belongs: first the end of the
    // cell, then the first 4 bytes of the overflow page just filled. `owner` points to the string
    // object and `link` is an offset, so both survive the image growing in allocate().
    size_t link = kCellHeaderSize + kMaxLocalPayload;  // where the next page's number goes
    std::string* owner = &c.bytes;
    for (size_t done = kMaxLocalPayload; done < payload; done += kOverflowData) {
        const uint32_t page = allocate();
        putLittleEndian(*owner, link, page, 4);
        const size_t n = std::min<size_t>(kOverflowData, payload - done);
        // The last page of the chain is never linked onwards, so its first 4 bytes keep the zero
        // from allocate(), which ends the chain. One byte more than kOverflowData past the local
        // part takes two pages, the second holding a single byte.
        image_.replace(at(page) + 4, n, bytes, done, n);
        owner = &image_;
        link = at(page);
    }
    return c;
}

// Writes cells [from, to) and uses children [from, to], one more than the cells. children[to] goes
// into the page header as the right child: it is the page left of the separator that was sent up,
// or the level's last page.
void FileBuilder::writePage(uint32_t page, std::vector<Cell>& cells, size_t from, size_t to,
                            const std::vector<uint32_t>& children) {
    const size_t base = at(page);
    uint32_t offset = kPageHeaderSize;
    for (size_t i = from; i < to; ++i) {
        Cell& c = cells[i];
        putLittleEndian(c.bytes, 0, children[i], 4);
        // The cells form a chain by offsets within the page, and 0 marks the last one.
        putLittleEndian(c.bytes, 6, i + 1 < to ? offset + c.size() : 0, 2);
        image_.replace(base + offset, c.size(), c.bytes);
        offset += c.size();
    }
    putLittleEndian(image_, base, children[to], 4);
    // A page without cells, the root of an empty table or index, has 0 as its first cell.
    putLittleEndian(image_, base + 4, from < to ? kPageHeaderSize : 0, 2);
    if (offset < kPageSize) {  // the rest of the page is one free block
        // The page header points to the free block, which starts with its own size and then 0 for
        // "no next block".
        putLittleEndian(image_, base + 6, offset, 2);
        putLittleEndian(image_, base + offset, kPageSize - offset, 2);
        putLittleEndian(image_, base + offset + 2, 0, 2);
    } else {
        putLittleEndian(image_, base + 6, 0, 2);
    }
}

// The root is written last, once a level fits on one page, yet at a number chosen beforehand. That
// lets sqlite2FileBytes hand out all roots before any tree exists. No cells at all is the plain
// case of a level that fits, and gives an empty root page.
void FileBuilder::writeTree(uint32_t root, std::vector<Cell> cells) {
    // children[i] is the left child of cells[i]; children.back() the right
    // child of the level's last page.
    std::vector<uint32_t> children(cells.size() + 1, 0);
    for (;;) {
        uint32_t total = 0;
        for (const Cell& c : cells) total += c.size();
        if (total <= kUsableSpace) {
            writePage(root, cells, 0, cells.size(), children);
            return;
        }
        std::vector<Cell> up;
        std::vector<uint32_t> pages;
        size_t i = 0;
        for (;;) {
            size_t j = i;
            // Takes cells until one does not fit; `j` is then that cell, the candidate separator,
            // or the end of the level.
            for (uint32_t used = 0; j < cells.size() && used + cells[j].size() <= kUsableSpace;)
                used += cells[j++].size();
            const uint32_t page = allocate();
            pages.push_back(page);
            if (j == cells.size()) {
                writePage(page, cells, i, j, children);
                break;
            }
            // Say cells 5 to 8 fill this page and cell 9, the last, does not fit. Sending 9 up
            // would leave nothing to its right, so 8 goes up instead, this page keeps 5 to 7 and
            // the last page gets 9. The page must have taken at least two cells for this to leave
            // it non-empty.
            if (j + 1 == cells.size()) --j;  // keep an entry for the last page
            writePage(page, cells, i, j, children);
            up.push_back(std::move(cells[j]));
            i = j + 1;
        }
        // pages[k] is the page before separator up[k], and the last page has no separator, so
        // `pages` is one longer than `up`, just as `children` must be for the next round. The
        // child fields in the moved cells are overwritten there.
        cells = std::move(up);
        children = std::move(pages);
    }
}

void FileBuilder::writeHeader(uint32_t schemaCookie) {
    // Page 1 already exists, so the fields are put in place. The free list is empty because the
    // builder never gives a page back.
    image_.replace(0, kHeaderText.size(), kHeaderText);
    putLittleEndian(image_, 48, kDatabaseMagic, 4);
    putLittleEndian(image_, 52, 0, 4);  // first free page
    putLittleEndian(image_, 56, 0, 4);  // free pages
    putLittleEndian(image_, 60, schemaCookie, 4);
    putLittleEndian(image_, 64, kMaxFileFormat, 4);  // 4, as SQLite 2.6 and later write
}

// A table while its file is being built. `rowids` runs parallel to `*rows`, in the caller's order.
// `rows` points into the caller's contents and is not owned; it stays null when no rows are given,
// and `rowids` is then empty, so nothing follows the null pointer.
struct Table {
    TableDefinition definition;
    const std::vector<StoredRow>* rows = nullptr;
    std::vector<int32_t> rowids;  // of `rows`, given or assigned
    uint32_t root = 0;
};

// A row's own id wins, then the text of its INTEGER PRIMARY KEY, then one more than the largest so
// far. Duplicates are not looked for here; tableCells finds them after sorting.
void assignRowids(Table& table) {
    const TableDefinition& def = table.definition;
    // 64 bits wide, so that one past 2147483647 is a number the range check below can refuse
    // instead of an overflow.
    int64_t largest = 0;
    for (const StoredRow& row : *table.rows) {
        int64_t rowid = largest + 1;
        if (row.rowid) {
            rowid = *row.rowid;
        } else if (def.rowidColumn >= 0 &&
                   static_cast<size_t>(def.rowidColumn) < row.values.size() &&
                   row.values[def.rowidColumn]) {
            const std::string& text = *row.values[def.rowidColumn];
            char* end = nullptr;
            errno = 0;
            // strtoll reports a value out of range only through errno, hence the reset before it.
            // It also takes "+7" or "007"; those pass here, but tableCells refuses them because
            // they are not the row id's own decimal text.
            rowid = std::strtoll(text.c_str(), &end, 10);
            if (text.empty() || *end || errno)
                throw WriterError(fmt::format(
                    "table {}: the INTEGER PRIMARY KEY {} is not an integer", def.name, text));
        }
        if (rowid < INT32_MIN || rowid > INT32_MAX)
            throw WriterError(
                fmt::format("table {}: the row id {} is beyond 32 bits", def.name, rowid));
        table.rowids.push_back(static_cast<int32_t>(rowid));
        // The first row sets the largest even when its id is negative: after -5 comes -4, not 1.
        if (table.rowids.size() == 1 || rowid > largest) largest = rowid;
    }
}

// One future row of sqlite_master, with its root page already allocated. `sql` is NULL for an
// automatic index. `columns` is not stored in the file; it only tells indexCells what to build the
// keys from.
struct MasterRow {
    std::string type, name, table;
    uint32_t root = 0;
    StoredValue sql;
    std::vector<std::string> columns;  // of an index
};

bool startsWithCreateIndex(const std::string& sql) {
    // CREATE [UNIQUE] INDEX: the second or third word.
    std::string words;
    for (char c : sql) words += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Returns the next run of letters and moves `at` past it. Anything else in the way, such as a
    // parenthesis or a comment, gives an empty word, so the text counts as no index and goes to
    // parseCreateTable.
    auto word = [&](size_t& at) {
        while (at < words.size() && std::isspace(static_cast<unsigned char>(words[at]))) ++at;
        const size_t from = at;
        while (at < words.size() && std::isalpha(static_cast<unsigned char>(words[at]))) ++at;
        return words.substr(from, at - from);
    };
    size_t at = 0;
    if (word(at) != "CREATE") return false;
    std::string w = word(at);
    if (w == "UNIQUE") w = word(at);
    return w == "INDEX";
}

// The pointer is into the vector, so it holds only while the vector does not reallocate.
Table* findTable(std::vector<Table>& tables, std::string_view name) {
    for (Table& t : tables)
        if (equalsNoCase(t.definition.name, name)) return &t;
    return nullptr;
}

int columnIndex(const TableDefinition& table, std::string_view column) {
    for (size_t i = 0; i < table.columns.size(); ++i)
        if (equalsNoCase(table.columns[i].name, column)) return static_cast<int>(i);
    return -1;
}

// The value of column `c` of `row`: the row id for the INTEGER PRIMARY KEY.
StoredValue valueOf(const TableDefinition& table, const StoredRow& row, int32_t rowid, int c) {
    // The row may hold NULL here, its id having been assigned, so an index on this column must
    // take the value from the row id.
    if (c == table.rowidColumn) return std::to_string(rowid);
    return static_cast<size_t>(c) < row.values.size() ? row.values[c] : std::nullopt;
}

// Sorts positions instead of the rows, which belong to the caller and have to stay in step with
// `rowids`. This is also where the rows are checked against the table, before indexCells uses
// them.
std::vector<Cell> tableCells(FileBuilder& file, const Table& table) {
    const TableDefinition& def = table.definition;
    std::vector<size_t> order(table.rowids.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return table.rowids[a] < table.rowids[b]; });
    // Fields are pointers to values, so the NULLs that stand in for missing or replaced ones need
    // an object that outlives the loop.
    static const StoredValue kNull;
    std::vector<Cell> cells;
    cells.reserve(order.size());
    std::vector<const StoredValue*> fields(def.columns.size());
    for (size_t k = 0; k < order.size(); ++k) {
        const StoredRow& row = (*table.rows)[order[k]];
        const int32_t rowid = table.rowids[order[k]];
        // After the sort equal ids are neighbours, so looking one back finds every duplicate.
        if (k > 0 && table.rowids[order[k - 1]] == rowid)
            throw WriterError(
                fmt::format("table {}: two rows have the row id {}", def.name, rowid));
        if (row.values.size() > def.columns.size())
            throw WriterError(fmt::format("table {}: a row of {} values for {} columns", def.name,
                                          row.values.size(), def.columns.size()));
        for (size_t c = 0; c < fields.size(); ++c) {
            fields[c] = c < row.values.size() ? &row.values[c] : &kNull;
            if (!*fields[c]) continue;
            if ((*fields[c])->find('\0') != std::string::npos)
                throw WriterError(fmt::format("table {}: a value holds a NUL byte", def.name));
            if (static_cast<int>(c) == def.rowidColumn) {
                if (*fields[c] != std::to_string(rowid))
                    throw WriterError(
                        fmt::format("table {}: the INTEGER PRIMARY KEY {} is not the row id {}",
                                    def.name, **fields[c], rowid));
                // The number is already the entry's key. The text was checked first, so a row
                // given id 5 with "6" in this column is an error rather than a silently lost
                // value.
                fields[c] = &kNull;
            }
        }
        std::string key;
        appendRowidKey(key, rowid);
        cells.push_back(file.cell(key, record(fields)));
    }
    return cells;
}

std::vector<Cell> indexCells(FileBuilder& file, const Table& table,
                             const std::vector<std::string>& columnNames,
                             const std::string& indexName) {
    const TableDefinition& def = table.definition;
    std::vector<int> columns;
    for (const std::string& name : columnNames) {
        const int c = columnIndex(def, name);
        if (c < 0)
            throw WriterError(
                fmt::format("index {}: table {} has no column {}", indexName, def.name, name));
        columns.push_back(c);
    }
    // Each key ends with its row id, so rows with equal values still get distinct keys, ordered by
    // id.
    std::vector<std::string> keys;
    keys.reserve(table.rowids.size());
    for (size_t k = 0; k < table.rowids.size(); ++k) {
        std::string key;
        for (int c : columns)
            appendColumnKey(key, valueOf(def, (*table.rows)[k], table.rowids[k], c),
                            def.columns[c].text);
        appendRowidKey(key, table.rowids[k]);
        keys.push_back(std::move(key));
    }
    // std::string compares its chars as unsigned bytes, which is the order the flipped sign bit in
    // the row id needs.
    std::sort(keys.begin(), keys.end());
    std::vector<Cell> cells;
    cells.reserve(keys.size());
    for (const std::string& key : keys) cells.push_back(file.cell(key, {}));
    return cells;
}

}  // namespace

// Works in a fixed order: the schema page, a root for every entry, the rows matched to their
// tables, the trees, then sqlite_master and the header. sqlite_master holds the root page numbers,
// so they must all be known before its cells are made.
std::string sqlite2FileBytes(const Sqlite2Contents& contents) {
    FileBuilder file;
    if (file.allocate() != kSchemaRoot) throw WriterError("the schema page is not page 2");
    std::vector<Table> tables;
    std::vector<MasterRow> master;
    // There is at most one table per text, so the vector never reallocates while it is being
    // filled.
    tables.reserve(contents.schema.size());
    for (const std::string& sql : contents.schema) {
        try {
            if (startsWithCreateIndex(sql)) {
                IndexDefinition def = parseCreateIndex(sql);
                if (!findTable(tables, def.table))
                    throw WriterError(
                        fmt::format("index {}: no table {} before it", def.name, def.table));
                // Initialisers in braces run left to right, and `def.columns` is moved from last.
                master.push_back(
                    {"index", def.name, def.table, file.allocate(), sql, std::move(def.columns)});
                continue;
            }
            TableDefinition def = parseCreateTable(sql);
            if (findTable(tables, def.name))
                throw WriterError(fmt::format("table {} is defined twice", def.name));
            Table& table = tables.emplace_back();
            table.root = file.allocate();
            master.push_back({"table", def.name, def.name, table.root, sql, {}});
            for (size_t k = 0; k < def.constraintIndexes.size(); ++k)
                master.push_back({"index", fmt::format("({} autoindex {})", def.name, k + 1),
                                  def.name, file.allocate(), std::nullopt,
                                  def.constraintIndexes[k]});
            // Moved only now, because the automatic indexes above still read the name and the
            // columns from `def`.
            table.definition = std::move(def);
        } catch (const SchemaError& e) {
            throw WriterError(fmt::format("cannot write \"{}\": {}", sql, e.what()));
        }
    }
    for (const auto& [name, rows] : contents.rows) {
        Table* table = findTable(tables, name);
        if (!table) throw WriterError(fmt::format("rows for table {}, which is not defined", name));
        // Names match without regard to case, so "T" and "t" are two keys of the map but one
        // table. An empty set of rows counts as a set too.
        if (table->rows) throw WriterError(fmt::format("two sets of rows for table {}", name));
        table->rows = &rows;
        assignRowids(*table);
    }

    // A table comes before its indexes in `master`, so its rows have passed tableCells by the time
    // their keys are built. The lookup cannot fail: each entry was added along with its table or
    // after finding it.
    for (const MasterRow& m : master) {
        Table& table = *findTable(tables, m.table);
        if (m.type == "table")
            file.writeTree(m.root, tableCells(file, table));
        else
            file.writeTree(m.root, indexCells(file, table, m.columns, m.name));
    }
    std::vector<Cell> schemaCells;
    int32_t rowid = 0;
    for (const MasterRow& m : master) {
        // The array keeps the values alive while record() reads them through pointers. The root
        // page is stored as decimal text, like any other value.
        const StoredValue fields[] = {m.type, m.name, m.table, std::to_string(m.root), m.sql};
        std::string key;
        appendRowidKey(key, ++rowid);
        schemaCells.push_back(
            file.cell(key, record({&fields[0], &fields[1], &fields[2], &fields[3], &fields[4]})));
    }
    file.writeTree(kSchemaRoot, std::move(schemaCells));
    // One more than the number of entries, so an empty schema still gets a cookie of 1 and not 0.
    file.writeHeader(static_cast<uint32_t>(master.size()) + 1);
    return file.take();
}

namespace {

void replaceFile(const std::string& path, const std::string& bytes) {
    std::string error;
    if (!files::replaceFileContents(path, bytes, &error)) throw WriterError(error);
}

}  // namespace

void writeSqlite2File(const std::string& path, const Sqlite2Contents& contents) {
    // The bytes are complete before the file is touched, so contents that cannot be stored leave
    // the old file as it was.
    replaceFile(path, sqlite2FileBytes(contents));
}

Sqlite2Contents readSqlite2Contents(const std::string& path) {
    Reader reader(readCommittedSnapshot(path).image);
    Sqlite2Contents contents;
    std::vector<std::pair<uint32_t, TableDefinition>> tables;
    for (const MasterEntry& e : reader.readSchema()) {
        if (!e.sql) continue;  // an automatic index
        // Refused rather than skipped: the file is later written again from these contents, and a
        // view or trigger left out would be gone from it.
        if (e.type != "table" && e.type != "index")
            throw WriterError(fmt::format("cannot write a {} ({}) again", e.type, e.name));
        contents.schema.push_back(*e.sql);
        if (e.type == "table") try {
                tables.emplace_back(e.rootPage, parseCreateTable(*e.sql));
            } catch (const SchemaError& error) {
                throw WriterError(fmt::format("table {}: {}", e.name, error.what()));
            }
    }
    for (const auto& [root, table] : tables) {
        // A named reference, not the binding: the lambda below captures it.
        const TableDefinition& def = table;
        // Makes the entry even when the table has no rows; appendRows finds a table by it.
        std::vector<StoredRow>& rows = contents.rows[def.name];
        reader.scanTable(root, [&](int32_t rowid, const Record& r) {
            // The id is kept explicitly, so a rewritten row has the same one. The INTEGER PRIMARY
            // KEY field is read as NULL, and valueOf fills it in again for index keys.
            StoredRow row{rowid, {}};
            row.values.reserve(def.columns.size());
            for (size_t c = 0; c < def.columns.size(); ++c) {
                auto field = r.field(c);
                row.values.push_back(field ? StoredValue(std::string(*field)) : std::nullopt);
            }
            rows.push_back(std::move(row));
        });
    }
    return contents;
}

void appendRows(const std::string& path, const std::string& table,
                const std::vector<StoredRow>& rows) {
    Sqlite2Contents contents = readSqlite2Contents(path);
    auto it = std::find_if(contents.rows.begin(), contents.rows.end(),
                           [&](const auto& entry) { return equalsNoCase(entry.first, table); });
    if (it == contents.rows.end())
        throw WriterError(fmt::format("{} has no table {}", path, table));
    // The old rows come first with their ids, in key order, so a new row without one continues
    // from the largest: after 1, 2 and 9 it gets 10.
    it->second.insert(it->second.end(), rows.begin(), rows.end());
    writeSqlite2File(path, contents);
}

std::string rollbackJournal(const std::string& before, const std::string& after) {
    static const char kMagic[8] = {'\xd9', '\xd5', '\x05', '\xf9', '\x20', '\xa1', '\x63', '\xd6'};
    const uint32_t pages = static_cast<uint32_t>(before.size() / kPageSize);
    std::string records;
    for (uint32_t p = 1; p <= pages; ++p) {
        const size_t from = size_t{p - 1} * kPageSize;
        // A page that `after` no longer has in full is always recorded. With 5 pages before and 4
        // after, of which only page 2 changed, the records are for pages 2 and 5. Pages that
        // `after` adds get none; the old page count in the header says where the file ended.
        if (from + kPageSize <= after.size() &&
            before.compare(from, kPageSize, after, from, kPageSize) == 0)
            continue;
        appendBigEndian(records, p, 4);
        records.append(before, from, kPageSize);
        appendBigEndian(records, kJournalChecksumInit + p, 4);
    }
    std::string out(kMagic, sizeof kMagic);
    // A record is the page number, the page and the checksum, kPageSize + 8 bytes, so the division
    // gives the exact count.
    appendBigEndian(out, static_cast<uint32_t>(records.size() / (kPageSize + 8)), 4);
    appendBigEndian(out, kJournalChecksumInit, 4);
    appendBigEndian(out, pages, 4);
    return out + records;
}

void writeInterruptedTransaction(const std::string& path, const std::string& before,
                                 const std::string& after, size_t pagesWritten) {
    // The journal goes first, so the old pages are on record before any of them is overwritten.
    replaceFile(path + "-journal", rollbackJournal(before, after));
    // Opened without truncating or replacing: the pages not written have to stay as they are.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) throw WriterError(fmt::format("cannot write {}: {}", path, std::strerror(errno)));
    bool ok = true;
    bool all = true;
    size_t written = 0;
    for (size_t from = 0; from < after.size() && ok; from += kPageSize) {
        if (from + kPageSize <= before.size() &&
            before.compare(from, kPageSize, after, from, kPageSize) == 0)
            continue;
        // Tested only when another changed page turns up. With 3 changed pages, a limit of 3 ends
        // the loop with `all` still true and the size is set; a limit of 2 stops before the third
        // and leaves the size alone.
        if (written == pagesWritten) {
            all = false;
            break;
        }
        ok = ::pwrite(fd, after.data() + from, kPageSize, static_cast<off_t>(from)) ==
             static_cast<ssize_t>(kPageSize);
        ++written;
    }
    if (ok && all) ok = ::ftruncate(fd, static_cast<off_t>(after.size())) == 0;
    // Saved because close() may set errno itself. The close comes first in the test below, so the
    // descriptor is released on failure too.
    const int err = errno;
    if (::close(fd) != 0 || !ok)
        throw WriterError(
            fmt::format("cannot write {}: {}", path, std::strerror(ok ? errno : err)));
}

}  // namespace sqliteplus::sqlite2
