// Internal to db/: a read-only reader of SQLite 2 database files.
//
// The file is a sequence of 1024-byte pages.  Page 1 holds a text header, a
// magic integer (which also gives the byte order of every header integer of
// the file) and the file format.  Each table is a B-tree whose entries sit in
// interior pages as well as in leaves; an entry's key is the row id (4 bytes,
// big-endian, sign bit flipped) and its data one record: the offsets of the
// fields, then the fields as NUL-terminated texts (an empty field is NULL).
// The schema table `sqlite_master` is the tree rooted at page 2.
//
// The reader works on the file's bytes in memory and never writes.  Every
// structure is checked before it is used: offsets inside their page, page
// numbers inside the file, no page visited twice (which catches cycles in
// child and overflow links and pages shared by two trees), payloads within
// the 1 MiB row limit of SQLite 2.8, record offsets that neither run
// backwards nor past the record.  A failed check throws ConnectionException
// "database disk image is malformed: <what>".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/byte_order.h"
#include "db/sqlite2/image.h"

namespace sqliteplus::sqlite2 {

inline constexpr uint32_t kPageSize = 1024;
inline constexpr uint32_t kMaxPayload = 1024 * 1024;  // SQLite 2.8's row limit
inline constexpr uint32_t kMaxFileFormat = 4;
// The magic integer at offset 48 of page 1, in the byte order of the file.
inline constexpr uint32_t kDatabaseMagic = 0xdae37528;
// The text page 1 starts with, its NUL included.
inline constexpr std::string_view kHeaderText{"** This file contains an SQLite 2.1 database **\0",
                                              48};
inline constexpr uint32_t kPageHeaderSize = 8;
inline constexpr uint32_t kCellHeaderSize = 12;
// A payload longer than this keeps its first kMaxLocalPayload bytes on the
// page and the rest on overflow pages, kOverflowData bytes a page.
inline constexpr uint32_t kMaxLocalPayload = 236;
inline constexpr uint32_t kOverflowData = kPageSize - 4;
inline constexpr uint32_t kSchemaRoot = 2;  // the root page of sqlite_master

// Throws ConnectionException "database disk image is malformed: <what>".
[[noreturn]] void malformed(const std::string& what);

// One table record: its fields, each NULL or a text.
class Record {
  public:
    size_t fieldCount() const { return fields_.size(); }
    // Field `i`, or nullopt when it is NULL or the record has fewer fields.
    std::optional<std::string_view> field(size_t i) const {
        if (i >= fields_.size() || !fields_[i].data()) return std::nullopt;
        return fields_[i];
    }

    // Splits `data` (which must outlive the record's use) into fields.
    void parse(const uint8_t* data, uint32_t size, uint32_t page);

  private:
    std::vector<std::string_view> fields_;  // a null data() marks SQL NULL
};

// One row of sqlite_master.
struct MasterEntry {
    std::string type;  // table, index, view, trigger
    std::string name;
    std::string tableName;
    uint32_t rootPage = 0;
    std::optional<std::string> sql;
};

class Reader {
  public:
    // Takes the file's bytes and checks page 1.
    explicit Reader(FileImage image);

    uint32_t pageCount() const { return pageCount_; }
    uint32_t fileFormat() const { return fileFormat_; }
    bool bigEndian() const { return bigEndian_; }

    // The rows of sqlite_master in key order.
    std::vector<MasterEntry> readSchema();

    // Calls `visit(rowid, record)` for every entry of the table B-tree rooted
    // at `rootPage`, in row id order.  The record is valid during the call.
    // Each page of the file is read at most once over the reader's life: a
    // tree that reaches a page already read (by itself or another tree) is
    // damaged.
    void scanTable(uint32_t rootPage, const std::function<void(int32_t, const Record&)>& visit);

    // Frees the file's bytes; nothing can be read after.
    void release() { image_ = FileImage(); }

  private:
    const uint8_t* page(uint32_t number) const { return image_.data() + (number - 1) * kPageSize; }
    uint32_t u32(const uint8_t* p) const;
    uint16_t u16(const uint8_t* p) const;
    void claim(uint32_t number, const char* role, uint32_t from);
    const uint8_t* payload(uint32_t pageNumber, const uint8_t* cell, uint32_t size);

    FileImage image_;
    uint32_t pageCount_ = 0;
    uint32_t fileFormat_ = 0;
    bool bigEndian_ = false;
    std::vector<bool> visited_;
    std::vector<uint8_t> scratch_;  // payloads that continue on overflow pages
    Record record_;
};

}  // namespace sqliteplus::sqlite2
