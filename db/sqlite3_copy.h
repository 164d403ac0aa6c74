// Internal to db/: a whole SQLite 3 database written page by page, for the
// import's copy.  The engine would spend most of an import keeping its
// B-trees balanced and its indexes in order one row at a time; here each
// table is written from its rows, already in row id order, and each index
// from its entries sorted once, and the engine takes the finished bytes over
// (sqlite3_deserialize) as if it had written them itself.
//
// The bytes follow the file format as the engine documents it, drawn in
// db/sqlite3_format.h: the 100-byte header, the schema table on page 1,
// table B-trees with every row in a leaf and index B-trees with entries in
// interior pages too, payloads too long for a page in overflow chains.  No
// free pages, no pointer map, UTF-8 text, schema format 4.  The writer has
// four parts, one a file:
//
//   | part                                   | file                        |
//   |----------------------------------------|-----------------------------|
//   | records: values encoded, read back     | db/sqlite3_record.h         |
//   | index order: entries sorted            | db/sqlite3_index_sort.h     |
//   | trees: pages filled, levels built      | this file                   |
//   | the file's room in memory              | db/sqlite3_copy_room.h   |
//
// What the engine itself builds from the same rows (the reference import,
// db/import.h) is what this copy is checked against: by the tests
// (tests/db/reference_copy_test.cpp, the golden suites run on both) and
// by fuzz/copy_fuzzer.cpp.
//
// The gain: opening the five-year bench database (17 MB) takes about a
// quarter of the reference import's time (medians of five, pinned to one
// core, in one run: 35 to 40 ms against 146 to 150 ms):
//
//   taskset -c 6 build/bench/open_bench --benchmark_filter=OpenLargeDb
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// (one command line).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite3_copy_room.h"
#include "db/sqlite3_index_sort.h"
#include "db/sqlite3_record.h"

namespace sqliteplus::sqlite2 {
struct MasterEntry;
}

namespace sqliteplus::detail {

class CopyWriter {
    // A page being filled, laid out as it is written: its header and the
    // pointers to its cells from the top (as on any page but the first), its
    // cells from the bottom up.  A cell shorter than 4 bytes takes 4 on the
    // page, as the engine counts it.
    struct Node {
        Node(uint8_t type, uint32_t pageSize, uint32_t capacity);
        uint8_t type;
        uint32_t pageSize;
        uint32_t capacity;  // bytes of the page it may use
        std::unique_ptr<unsigned char[]> data;
        uint32_t count = 0;     // cells
        uint32_t content = 0;   // where the cells begin
        uint32_t lastSize = 0;  // the last cell's bytes
        uint32_t right = 0;     // interior: the right-most child

        uint32_t headerSize() const;
        bool fits(size_t cellSize) const;
        // Room for one more cell of `cellSize` bytes, which the caller
        // writes; it must fit.
        unsigned char* reserve(size_t cellSize);
        void add(std::string_view cell);
        void clear();  // empty again
        std::string removeLast();
    };

  public:
    // One row of the schema table: the same in both formats.
    using SchemaRow = sqlite2::MasterEntry;

    // A table's B-tree, fed its rows in ascending row id order.
    class Table {
      public:
        // `record` is the row's record (appendRecord).
        void add(int64_t rowid, std::string_view record);
        // The row's record is written from its `values` straight onto the
        // page.
        void add(int64_t rowid, std::span<const RecordValue> values);
        // Writes what is left; returns the root page.
        uint32_t finish();

      private:
        friend class CopyWriter;
        Table(CopyWriter& writer, uint32_t capacity, uint32_t rootPage);
        CopyWriter& writer_;
        const uint32_t capacity_;
        const uint32_t rootPage_;  // 0: any
        Node leaf_;
        std::vector<std::pair<uint32_t, int64_t>> children_;  // page, largest row id
        int64_t lastRowid_ = 0;
        std::string cell_;    // the cell being made, when its payload spills
        std::string record_;  // the record of such a row
        // Writes the leaf out first if a cell of `cellSize` bytes does not
        // fit on it.
        void makeRoom(size_t cellSize);
    };

    // The file's `size` bytes, then zeroed room up to `capacity`; freed
    // with sqlite3_free.
    struct Bytes {
        CopyRoom::Block data;
        int64_t size = 0;
        int64_t capacity = 0;
    };

    // `expectedBytes`: about how large the file will be (room for that much
    // is taken at once; it grows past it if need be).
    explicit CopyWriter(uint32_t pageSize = 4096, size_t expectedBytes = 0);

    Table table();

    // Writes an index B-tree of `entries` of `records` (each ending with its
    // row id), given in the engine's order; returns the root page.
    uint32_t index(std::string_view records, std::span<const RecordSpan> entries);

    // Writes the schema table (with the root pages given) and the header,
    // and hands over the whole file with `spareBytes` of zeroed room after it
    // (for what the engine writes later, when it may not grow the file).
    Bytes finish(const std::vector<SchemaRow>& schema, size_t spareBytes = 0);

  private:
    uint32_t newPage();
    void grow(uint32_t pages);
    // Writes `node` on a new page, or on `onPage` (page 1 after the header).
    uint32_t write(const Node& node, uint32_t onPage = 0);
    unsigned char* page(uint32_t number);
    // The interior levels of an index over its written nodes `children`
    // and the `dividers` between them (one fewer), up to the root.
    uint32_t indexInterior(std::vector<uint32_t> children, std::vector<std::string> dividers);
    // The cell bytes of a payload after its header fields: its local part
    // and, when it does not fit, the first page of the overflow chain written
    // for the rest.
    void appendPayload(std::string& cell, std::string_view payload, uint32_t maxLocal);

    const uint32_t pageSize_;
    const uint32_t tableMaxLocal_;
    const uint32_t indexMaxLocal_;
    const uint32_t minLocal_;
    CopyRoom memory_;
    uint32_t pages_ = 0;
    uint32_t capacityPages_ = 0;
};

}  // namespace sqliteplus::detail
