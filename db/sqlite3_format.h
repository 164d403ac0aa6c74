// Internal to db/: the SQLite 3 file format, as far as the page writer
// (db/sqlite3_copy.h) writes it, laid out as the engine documents it.  The
// writer and its record encoder and sorter name these fields instead of
// bare offsets.  Every multi-byte integer of the format is big-endian
// (db/byte_order.h) unless it is a varint.
//
// The file is a sequence of pages of one size (a power of two, 512 to
// 65536), numbered from 1; page N starts at byte (N-1) * size.  Page 1 starts
// with the 100-byte file header and holds the root of the schema table
// (sqlite_master) after it.  The writer writes no free pages, no pointer
// map, no reserved bytes at the end of a page: every byte of a page is
// usable (U = the page size below).
//
// File header (the first 100 bytes of page 1):
//
//   | offset | size | field                       | the writer's value            |
//   |--------|------|-----------------------------|-------------------------------|
//   |      0 |   16 | "SQLite format 3\0"         |                               |
//   |     16 |    2 | page size (1 means 65536)   | 4096                          |
//   |     18 |    1 | file format write version   | 1 (legacy rollback journal)   |
//   |     19 |    1 | file format read version    | 1                             |
//   |     20 |    1 | reserved bytes per page     | 0                             |
//   |     21 |    1 | maximum embedded payload    | 64 (always)                   |
//   |     22 |    1 | minimum embedded payload    | 32 (always)                   |
//   |     23 |    1 | leaf payload fraction       | 32 (always)                   |
//   |     24 |    4 | file change counter         | 1                             |
//   |     28 |    4 | database size in pages      | the pages written             |
//   |     32 |    4 | first freelist trunk page   | 0 (none)                      |
//   |     36 |    4 | freelist pages              | 0                             |
//   |     40 |    4 | schema cookie               | 1                             |
//   |     44 |    4 | schema format               | 4                             |
//   |     48 |    4 | default page cache size     | 0                             |
//   |     52 |    4 | largest root page (vacuum)  | 0 (no auto-vacuum)            |
//   |     56 |    4 | text encoding               | 1 (UTF-8)                     |
//   |     60 |    4 | user version                | 0                             |
//   |     64 |    4 | incremental vacuum          | 0                             |
//   |     68 |    4 | application id              | 0                             |
//   |     72 |   20 | reserved, zero              |                               |
//   |     92 |    4 | version-valid-for number    | 1 (= the change counter)      |
//   |     96 |    4 | SQLITE_VERSION_NUMBER       | the engine's                  |
//
// Page header (at offset 0 of a page, 100 on page 1), then the cell pointer
// array: one 2-byte offset per cell, in key order.  The cells themselves lie
// at the end of the page (the cell content area), written from the end down.
//
//   | offset | size | field                                              |
//   |--------|------|----------------------------------------------------|
//   |      0 |    1 | page type (below)                                  |
//   |      1 |    2 | first freeblock (0: none)                          |
//   |      3 |    2 | number of cells                                    |
//   |      5 |    2 | start of the cell content area (0 means 65536)     |
//   |      7 |    1 | fragmented free bytes                              |
//   |      8 |    4 | right-most child (interior pages only)             |
//
//   | type | page            | header | a cell holds                                        |
//   |------|-----------------|--------|-----------------------------------------------------|
//   |    2 | index interior  |     12 | left child (4), payload size (varint), payload [*]  |
//   |    5 | table interior  |     12 | left child (4), row id (varint): the largest in it  |
//   |   10 | index leaf      |      8 | payload size (varint), payload [*]                  |
//   |   13 | table leaf      |      8 | payload size (varint), row id (varint), payload [*] |
//
// [*] A payload of P bytes stays whole on the page when P <= maxLocal
// (table leaf: U - 35; index cells: (U - 12) * 64 / 255 - 23).  A longer one
// keeps its first K bytes on the page, K = minLocal + (P - minLocal) % (U - 4)
// if that is at most maxLocal, else minLocal (minLocal = (U - 12) * 32 / 255
// - 23), followed by the 4-byte number of its first overflow page.  An
// overflow page holds the next page's number (4 bytes; 0 on the last) and
// then up to U - 4 bytes of the payload.  A cell takes at least 4 bytes of
// the page (the engine's count of a page's room).
//
// Table trees hold every row in a leaf, keyed by row id.  Index trees hold
// entries in interior pages too: an interior cell's payload is an entry
// that sorts after every entry of its left child and before those of the
// next.  An index entry is a record of the index's columns and then the row
// id, compared field by field (db/sqlite3_index_sort.h).
//
// A record (a table row's or an index entry's payload): a header, then the
// bodies of its fields in order.  The header is its own size (a varint,
// itself counted), then one serial type (a varint) per field:
//
//   | serial type  | body bytes   | value                                   |
//   |--------------|--------------|-----------------------------------------|
//   |            0 |            0 | NULL                                    |
//   |            1 |            1 | 8-bit signed integer                    |
//   |            2 |            2 | 16-bit signed integer                   |
//   |            3 |            3 | 24-bit signed integer                   |
//   |            4 |            4 | 32-bit signed integer                   |
//   |            5 |            6 | 48-bit signed integer                   |
//   |            6 |            8 | 64-bit signed integer                   |
//   |            7 |            8 | IEEE 754 double                         |
//   |            8 |            0 | the integer 0 (schema format 4)         |
//   |            9 |            0 | the integer 1 (schema format 4)         |
//   |       10, 11 |              | reserved                                |
//   | N >= 12 even | (N - 12) / 2 | a blob                                  |
//   | N >= 13 odd  | (N - 13) / 2 | a text, in the database's encoding      |
//
// A varint is 1 to 9 bytes, most significant group first: each of the first
// eight bytes gives 7 bits and has its high bit set when another byte
// follows; a ninth byte gives 8 bits.
#pragma once

#include <cstdint>
#include <string>

namespace sqliteplus::sqlite3_format {

// File header fields (offsets in page 1).
inline constexpr uint32_t kMagic = 0;
inline constexpr char kMagicText[] = "SQLite format 3";  // with its NUL: 16 bytes
inline constexpr uint32_t kPageSize = 16;
inline constexpr uint32_t kWriteVersion = 18;
inline constexpr uint32_t kReadVersion = 19;
inline constexpr uint32_t kReservedBytes = 20;
inline constexpr uint32_t kMaxPayloadFraction = 21;
inline constexpr uint32_t kMinPayloadFraction = 22;
inline constexpr uint32_t kLeafPayloadFraction = 23;
inline constexpr uint32_t kChangeCounter = 24;
inline constexpr uint32_t kPageCount = 28;
inline constexpr uint32_t kSchemaCookie = 40;
inline constexpr uint32_t kSchemaFormat = 44;
inline constexpr uint32_t kTextEncoding = 56;
inline constexpr uint32_t kVersionValidFor = 92;
inline constexpr uint32_t kSqliteVersion = 96;
inline constexpr uint32_t kFileHeaderSize = 100;

inline constexpr uint8_t kLegacyJournal = 1;  // the write and read versions
inline constexpr uint8_t kPayloadFractions[] = {64, 32, 32};
inline constexpr uint32_t kSchemaFormat4 = 4;
inline constexpr uint32_t kUtf8 = 1;

// Page header fields (offsets from the page header's start).
inline constexpr uint32_t kPageType = 0;
inline constexpr uint32_t kFirstFreeblock = 1;
inline constexpr uint32_t kCellCount = 3;
inline constexpr uint32_t kCellContent = 5;
inline constexpr uint32_t kFragmentedBytes = 7;
inline constexpr uint32_t kRightChild = 8;
inline constexpr uint32_t kLeafHeaderSize = 8;
inline constexpr uint32_t kInteriorHeaderSize = 12;
inline constexpr uint32_t kCellPointerSize = 2;
inline constexpr uint32_t kMinCellSize = 4;

// Page types.
inline constexpr uint8_t kIndexInterior = 2;
inline constexpr uint8_t kTableInterior = 5;
inline constexpr uint8_t kIndexLeaf = 10;
inline constexpr uint8_t kTableLeaf = 13;

inline constexpr uint32_t kChildPointerSize = 4;  // a left child, a right-most child
inline constexpr uint32_t kOverflowPointerSize = 4;
inline constexpr uint32_t kMaxVarintSize = 9;

// A payload's room on a page of `usable` bytes.
inline constexpr uint32_t tableMaxLocal(uint32_t usable) { return usable - 35; }
inline constexpr uint32_t indexMaxLocal(uint32_t usable) { return (usable - 12) * 64 / 255 - 23; }
inline constexpr uint32_t minLocal(uint32_t usable) { return (usable - 12) * 32 / 255 - 23; }
// The bytes of a payload of `size` kept on the page when it does not fit.
inline constexpr uint32_t spilledLocal(uint64_t size, uint32_t usable, uint32_t maxLocal) {
    const uint32_t least = minLocal(usable);
    const auto surplus = static_cast<uint32_t>(least + (size - least) % (usable - 4));
    return surplus <= maxLocal ? surplus : least;
}

// Serial types.
inline constexpr uint64_t kNullType = 0;
inline constexpr uint64_t kRealType = 7;
inline constexpr uint64_t kZeroType = 8;
inline constexpr uint64_t kOneType = 9;
inline constexpr uint64_t kFirstBlobType = 12;
inline constexpr uint64_t kFirstTextType = 13;

// The bytes a field of serial `type` takes in a record's body.
inline uint64_t fieldSize(uint64_t type) {
    static constexpr uint8_t kSizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    return type < 10 ? kSizes[type] : (type - 12) / 2;
}

// The bytes the varint of `v` takes.
inline int varintSize(uint64_t v) {
    if (v < 0x80) return 1;
    if (v > 0x00ffffffffffffffULL) return 9;
    int n = 1;
    while (v >>= 7) ++n;
    return n;
}

// Writes the varint of `v` at `p`; returns its size.
inline int putVarint(unsigned char* p, uint64_t v) {
    if (v < 0x80) {
        *p = static_cast<unsigned char>(v);
        return 1;
    }
    if (v > 0x00ffffffffffffffULL) {  // nine bytes: the last holds eight bits
        p[8] = static_cast<unsigned char>(v);
        v >>= 8;
        for (int i = 7; i >= 0; --i) {
            p[i] = static_cast<unsigned char>((v & 0x7f) | 0x80);
            v >>= 7;
        }
        return 9;
    }
    const int n = varintSize(v);
    for (int i = n - 1; i >= 0; --i) {
        p[i] = static_cast<unsigned char>((v & 0x7f) | (i == n - 1 ? 0 : 0x80));
        v >>= 7;
    }
    return n;
}

inline void appendVarint(std::string& out, uint64_t v) {
    unsigned char buf[kMaxVarintSize];
    out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(putVarint(buf, v)));
}

// Reads the varint at `p` into `v`; returns its size.
inline int readVarint(const unsigned char* p, uint64_t& v) {
    if (p[0] < 0x80) {
        v = p[0];
        return 1;
    }
    v = 0;
    for (int i = 0; i < 8; ++i) {
        v = (v << 7) | (p[i] & 0x7f);
        if (!(p[i] & 0x80)) return i + 1;
    }
    v = (v << 8) | p[8];
    return 9;
}

}  // namespace sqliteplus::sqlite3_format
