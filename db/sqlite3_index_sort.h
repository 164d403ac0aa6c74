// Internal to db/: an index's entries put into the engine's order before
// the page writer writes its tree (db/sqlite3_copy.h).  The engine compares
// two entries (records: db/sqlite3_record.h) field by field as the copy's
// indexes are declared, and PRAGMA index_xinfo checks they are: each column
// in BINARY collation, ascending, then the row id.  NULL sorts first, then
// numbers by value (an integer and a real exactly), then texts by their
// bytes, then blobs; of two records equal as far as the shorter goes, the
// shorter first.  No two entries are equal: each ends with its row id.
//
// The sort is shaped by the entries an import gathers, in row order: most
// are rows of NULLs and integers whose leading field (a foreign key) rarely
// decreases.  Those are sorted run by run from their values while they come
// (IndexEntries); any other index is sorted once, whole, when it ends
// (sortRecords).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/mapped_array.h"
#include "db/sqlite3_record.h"

namespace sqliteplus::detail {

// The engine's order of two records (as appendRecord writes them) whose
// fields compare in BINARY collation, ascending: NULL, then numbers by value,
// then text by its bytes.  Negative, zero or positive.
int compareRecords(const unsigned char* a, const unsigned char* b);

// Where a record lies in a buffer of records.
struct RecordSpan {
    uint32_t at = 0;
    uint32_t size = 0;
};

// Sorts the records `entries` of `records` into the engine's order
// (compareRecords), which must not hold two equal records.
void sortRecords(std::string_view records, std::span<RecordSpan> entries);

// An index's entries, gathered in row order and then sorted (sortRecords).
// The common case is sorted as it comes: while every entry is a row of
// NULLs and integers whose leading field never decreases (a foreign key in
// row order), each run of equal leading fields is sorted when it ends, from
// the values themselves, its records put in order where they lie; the list
// of where each record lies is made only when sorting ends.
class IndexEntries {
  public:
    // Adds the entry of `values` (the row id last), as a record.
    void add(std::span<const RecordValue> values);
    // Puts the entries into the engine's order.
    void sort();

    // The records, and (after sort) where each lies, in order.
    std::string_view records() const { return {records_.data(), records_.size()}; }
    std::span<const RecordSpan> entries() const { return {entries_.data(), entries_.size()}; }

  private:
    void sortRun();
    // Lists every record gathered, as it lies in records_.
    void listRecords();

    MappedArray<char> records_;
    MappedArray<RecordSpan> entries_;  // listed once the runs end
    // Every entry so far as above, each run but the last sorted.
    bool inRuns_ = true;
    size_t width_ = 0;               // fields per entry
    std::vector<uint16_t> sizes_;    // each record's, in order, while in runs
    std::vector<RecordSpan> run_;    // the last run's records
    size_t runFirst_ = 0;            // and the place of its first in sizes_
    std::vector<uint64_t> runKeys_;  // and their fields, entry by entry
    std::vector<uint32_t> order_;
    std::vector<RecordSpan> sorted_;
    std::string runBytes_;
};

}  // namespace sqliteplus::detail
