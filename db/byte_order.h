// Internal to db/ (and its writers' tests): unsigned integers of 1 to 8
// bytes in memory, most significant byte first (big-endian: SQLite 3's
// pages and records, SQLite 2's row id keys and journals, an SQLite 2 file
// made on a big-endian machine) or least significant first (little-endian:
// an SQLite 2 file made on a little-endian machine, as the host's are, and
// the offsets of an SQLite 2 record).  Every reader and writer of either
// format takes its integers from here.
#pragma once

#include <cstdint>
#include <string>

namespace sqliteplus {

// The `bytes` bytes at `p` as a big-endian number.
inline uint64_t readBigEndian(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// The `bytes` bytes at `p` as a little-endian number.
inline uint64_t readLittleEndian(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

inline uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[1] << 8 | p[0]); }
inline uint32_t be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
inline uint32_t le32(const uint8_t* p) {
    return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// Writes the `bytes` low bytes of `v` at `p`, big-endian.  Unrolled: the
// page writer calls it for every field it writes.
[[gnu::always_inline]] inline void putBigEndian(uint8_t* p, uint64_t v, int bytes) {
    switch (bytes) {
        case 8:
            p[bytes - 8] = static_cast<uint8_t>(v >> 56);
            [[fallthrough]];
        case 7:
            p[bytes - 7] = static_cast<uint8_t>(v >> 48);
            [[fallthrough]];
        case 6:
            p[bytes - 6] = static_cast<uint8_t>(v >> 40);
            [[fallthrough]];
        case 5:
            p[bytes - 5] = static_cast<uint8_t>(v >> 32);
            [[fallthrough]];
        case 4:
            p[bytes - 4] = static_cast<uint8_t>(v >> 24);
            [[fallthrough]];
        case 3:
            p[bytes - 3] = static_cast<uint8_t>(v >> 16);
            [[fallthrough]];
        case 2:
            p[bytes - 2] = static_cast<uint8_t>(v >> 8);
            [[fallthrough]];
        case 1:
            p[bytes - 1] = static_cast<uint8_t>(v);
            [[fallthrough]];
        default:
            break;
    }
}

// Writes the `bytes` low bytes of `v` at `p`, little-endian.
inline void putLittleEndian(uint8_t* p, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The same, into the bytes of a string (at `at`, or appended).
inline void putBigEndian(std::string& out, size_t at, uint64_t v, int bytes) {
    putBigEndian(reinterpret_cast<uint8_t*>(out.data() + at), v, bytes);
}
inline void putLittleEndian(std::string& out, size_t at, uint64_t v, int bytes) {
    putLittleEndian(reinterpret_cast<uint8_t*>(out.data() + at), v, bytes);
}
inline void appendBigEndian(std::string& out, uint64_t v, int bytes) {
    out.resize(out.size() + static_cast<size_t>(bytes));
    putBigEndian(out, out.size() - static_cast<size_t>(bytes), v, bytes);
}
inline void appendLittleEndian(std::string& out, uint64_t v, int bytes) {
    out.resize(out.size() + static_cast<size_t>(bytes));
    putLittleEndian(out, out.size() - static_cast<size_t>(bytes), v, bytes);
}

}  // namespace sqliteplus
