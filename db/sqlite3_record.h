// Internal to db/: the records of the copy's pages (db/sqlite3_format.h
// draws their layout): a row's or an index entry's values encoded as the
// engine itself would encode them, each in the shortest form it would
// choose, and read back.  The encoder runs for every row and index entry of
// an import, written straight onto the page being filled: it lives here,
// inline, so that the page writer and the index sorter compile it into
// their loops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "db/byte_order.h"
#include "db/sqlite3_format.h"

namespace sqliteplus::detail {

// One value as a record holds it, after its column's affinity.
struct RecordValue {
    enum Kind : uint8_t { Null, Integer, Real, Text };
    Kind kind = Null;
    int64_t integer = 0;
    double real = 0;
    std::string_view text;
};

// Appends the record of `values` to `out`, each value in the shortest form
// the engine itself would choose.
void appendRecord(std::string& out, std::span<const RecordValue> values);

using sqlite3_format::appendVarint;
using sqlite3_format::fieldSize;
using sqlite3_format::putVarint;
using sqlite3_format::readVarint;
using sqlite3_format::varintSize;

// The serial type of an integer, and the bytes it takes.
[[gnu::always_inline]] inline uint64_t integerType(int64_t v, int& bytes) {
    if (v == 0 || v == 1) {  // schema format 4 writes them as bare types
        bytes = 0;
        return v == 0 ? sqlite3_format::kZeroType : sqlite3_format::kOneType;
    }
    const uint64_t u = v < 0 ? ~static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    if (u <= 0x7f) return bytes = 1, 1;
    if (u <= 0x7fff) return bytes = 2, 2;
    if (u <= 0x7fffff) return bytes = 3, 3;
    if (u <= 0x7fffffff) return bytes = 4, 4;
    if (u <= 0x7fffffffffff) return bytes = 6, 5;
    return bytes = 8, 6;
}

// The serial type of `v`, and the bytes its body takes.
[[gnu::always_inline]] inline uint64_t serialType(const RecordValue& v, size_t& bytes) {
    switch (v.kind) {
        case RecordValue::Integer: {
            int n = 0;
            const uint64_t type = integerType(v.integer, n);
            bytes = static_cast<size_t>(n);
            return type;
        }
        case RecordValue::Real:
            bytes = 8;
            return sqlite3_format::kRealType;
        case RecordValue::Text:
            bytes = v.text.size();
            return sqlite3_format::kFirstTextType + 2 * static_cast<uint64_t>(v.text.size());
        case RecordValue::Null:
            break;
    }
    bytes = 0;
    return sqlite3_format::kNullType;
}

// Writes the body of `v` (of `bytes` bytes) at `p`.
[[gnu::always_inline]] inline void putBody(unsigned char* p, const RecordValue& v, size_t bytes) {
    if (v.kind == RecordValue::Integer) {
        putBigEndian(p, static_cast<uint64_t>(v.integer), static_cast<int>(bytes));
    } else if (v.kind == RecordValue::Real) {
        uint64_t bits;
        std::memcpy(&bits, &v.real, sizeof bits);
        putBigEndian(p, bits, 8);
    } else if (v.kind == RecordValue::Text && bytes) {
        std::memcpy(p, v.text.data(), bytes);
    }
}

// The size of a record's header holding `types` bytes of serial types,
// its own varint counted.
inline uint64_t headerSize(uint64_t types) {
    return types + 1 < 0x80 ? types + 1 : types + static_cast<uint64_t>(varintSize(types + 2));
}

// The bytes of a record: its header's (its own size included) and the
// whole record's.
struct RecordSize {
    size_t header = 0;
    size_t total = 0;
};

// The size of the record of `values`.
inline RecordSize measureRecord(std::span<const RecordValue> values) {
    uint64_t typeBytes = 0;
    uint64_t bodyBytes = 0;
    for (const RecordValue& v : values) {
        size_t bytes = 0;
        const uint64_t type = serialType(v, bytes);
        typeBytes += type < 0x80 ? 1 : static_cast<uint64_t>(varintSize(type));
        bodyBytes += bytes;
    }
    const uint64_t header = headerSize(typeBytes);
    return {static_cast<size_t>(header), static_cast<size_t>(header + bodyBytes)};
}

// Writes the record of `values`, of the `size` measureRecord gave, at `out`.
inline void writeRecord(unsigned char* out, RecordSize size, std::span<const RecordValue> values) {
    unsigned char* h = out + putVarint(out, size.header);
    unsigned char* b = out + size.header;
    for (const RecordValue& v : values) {
        size_t bytes = 0;
        const uint64_t type = serialType(v, bytes);
        if (type < 0x80)
            *h++ = static_cast<unsigned char>(type);  // all but long texts
        else
            h += putVarint(h, type);
        putBody(b, v, bytes);
        b += bytes;
    }
}

// The integer of serial `type` (1 to 6, 8, 9) at `p`.
inline int64_t readInteger(uint64_t type, const unsigned char* p) {
    switch (type) {
        case 1:
            return static_cast<int8_t>(p[0]);
        case 2:
            return static_cast<int16_t>(be16(p));
        case 3:
            return (static_cast<int8_t>(p[0]) * 65536) | (p[1] << 8) | p[2];
        case 4:
            return static_cast<int32_t>(be32(p));
        case 5:
            return static_cast<int64_t>(static_cast<int16_t>(be16(p))) * 4294967296LL + be32(p + 2);
        case 6:
            return static_cast<int64_t>(readBigEndian(p, 8));
        case 9:
            return 1;
        default:
            return 0;  // 8
    }
}

// The double at `p`.
inline double readReal(const unsigned char* p) {
    const uint64_t bits = readBigEndian(p, 8);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The bytes of the record at `p`: its header and the fields it lists.
inline size_t recordSize(const unsigned char* p) {
    uint64_t header = 0;
    const unsigned char* h = p + readVarint(p, header);
    const unsigned char* end = p + header;
    uint64_t body = 0;
    while (h < end) {
        uint64_t type = *h;
        if (type < 0x80)
            ++h;
        else
            h += readVarint(h, type);
        body += fieldSize(type);
    }
    return static_cast<size_t>(header + body);
}

}  // namespace sqliteplus::detail
