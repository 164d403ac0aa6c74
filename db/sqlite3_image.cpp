#include "db/sqlite3_image.h"

#include <sqlite3.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

#include "db/mapped_array.h"
#include "db/sqlite2/reader.h"

namespace sqliteplus::detail {
namespace {

// Asks the kernel to back the whole 2 MiB pages of a block with huge pages
// when first touched: each first touch of a small page costs a fault, which
// on some virtual machines is dearer than writing the page.  A hint; room
// never touched stays unbacked.
//
// A block that begins within the first small page of a huge one is taken to
// be a mapping of its own with the allocator's header before it, and that
// huge page is advised too.  The header is written already, as a small
// page, so the rest of that huge page would fault in page by page: it is
// made one huge page at once.
void adviseHugePages(const void* block, size_t bytes) {
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    constexpr int kCollapse = 25;  // MADV_COLLAPSE (Linux 6.1); refused before
    const auto start = reinterpret_cast<uintptr_t>(block);
    const bool headed = start % kHuge != 0 && start % kHuge < 4096;
    const auto begin = headed ? start & ~(kHuge - 1) : (start + kHuge - 1) & ~(kHuge - 1);
    const auto end = (start + bytes) & ~(kHuge - 1);
    if (end <= begin) return;
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    if (headed) ::madvise(reinterpret_cast<void*>(begin), kHuge, kCollapse);
}

constexpr uint8_t kIndexInterior = 2;
constexpr uint8_t kTableInterior = 5;
constexpr uint8_t kIndexLeaf = 10;
constexpr uint8_t kTableLeaf = 13;
constexpr uint32_t kFileHeader = 100;  // page 1 starts with the file's header

int varintSize(uint64_t v) {
    if (v < 0x80) return 1;
    if (v > 0x00ffffffffffffffULL) return 9;
    int n = 1;
    while (v >>= 7) ++n;
    return n;
}

// Writes a varint at `p`; returns its size.
int putVarint(unsigned char* p, uint64_t v) {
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

void appendVarint(std::string& out, uint64_t v) {
    unsigned char buf[9];
    out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(putVarint(buf, v)));
}

// Reads a varint at `p`; returns its size.
int readVarint(const unsigned char* p, uint64_t& v) {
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

// Writes the `bytes` low bytes of `v` at `p`, big-endian.
[[gnu::always_inline]] inline void putBigEndian(unsigned char* p, uint64_t v, int bytes) {
    switch (bytes) {
        case 8:
            p[bytes - 8] = static_cast<unsigned char>(v >> 56);
            [[fallthrough]];
        case 7:
            p[bytes - 7] = static_cast<unsigned char>(v >> 48);
            [[fallthrough]];
        case 6:
            p[bytes - 6] = static_cast<unsigned char>(v >> 40);
            [[fallthrough]];
        case 5:
            p[bytes - 5] = static_cast<unsigned char>(v >> 32);
            [[fallthrough]];
        case 4:
            p[bytes - 4] = static_cast<unsigned char>(v >> 24);
            [[fallthrough]];
        case 3:
            p[bytes - 3] = static_cast<unsigned char>(v >> 16);
            [[fallthrough]];
        case 2:
            p[bytes - 2] = static_cast<unsigned char>(v >> 8);
            [[fallthrough]];
        case 1:
            p[bytes - 1] = static_cast<unsigned char>(v);
            [[fallthrough]];
        default:
            break;
    }
}

void appendBigEndian(std::string& out, uint64_t v, int bytes) {
    unsigned char buf[8];
    putBigEndian(buf, v, bytes);
    out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(bytes));
}

// The `bytes` bytes at `p` as a big-endian number.
inline uint64_t readBigEndian(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// The serial type of an integer, and the bytes it takes.
[[gnu::always_inline]] inline uint32_t integerType(int64_t v, int& bytes) {
    if (v == 0 || v == 1) {  // schema format 4 writes them as bare types
        bytes = 0;
        return v == 0 ? 8 : 9;
    }
    const uint64_t u = v < 0 ? ~static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    if (u <= 0x7f) return bytes = 1, 1;
    if (u <= 0x7fff) return bytes = 2, 2;
    if (u <= 0x7fffff) return bytes = 3, 3;
    if (u <= 0x7fffffff) return bytes = 4, 4;
    if (u <= 0x7fffffffffff) return bytes = 6, 5;
    return bytes = 8, 6;
}

inline int64_t readInteger(uint64_t type, const unsigned char* p) {
    switch (type) {
        case 1:
            return static_cast<int8_t>(p[0]);
        case 2:
            return static_cast<int16_t>((p[0] << 8) | p[1]);
        case 3:
            return (static_cast<int8_t>(p[0]) * 65536) | (p[1] << 8) | p[2];
        case 4:
            return static_cast<int32_t>((uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
        case 5: {
            const uint32_t low = (uint32_t{p[2]} << 24) | (p[3] << 16) | (p[4] << 8) | p[5];
            return static_cast<int64_t>(static_cast<int16_t>((p[0] << 8) | p[1])) * 4294967296LL +
                   low;
        }
        case 6:
            return static_cast<int64_t>(readBigEndian(p, 8));
        case 9:
            return 1;
        default:
            return 0;  // 8
    }
}

// The bytes a field of serial `type` takes in a record's body.
inline uint64_t fieldSize(uint64_t type) {
    static constexpr uint8_t kSizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    return type < 10 ? kSizes[type] : (type - 12) / 2;
}

// The bytes of the record at `p`: its header and the fields it lists.
size_t recordSize(const unsigned char* p) {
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

// 0 NULL, 1 number, 2 text, 3 blob: the engine's order of kinds.
int kindRank(uint64_t type) {
    if (type == 0) return 0;
    if (type < 12) return 1;
    return type & 1 ? 2 : 3;
}

double readReal(const unsigned char* p) {
    const uint64_t bits = readBigEndian(p, 8);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

template <typename T>
int threeWay(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// An integer against a real, exactly (converting either to the other's type
// may round): the real's whole part decides, then its fraction.  A record
// never holds a NaN (the engine stores NULL for one).
int compareIntegerReal(int64_t i, double r) {
    if (r < -0x1p63) return 1;
    if (r >= 0x1p63) return -1;
    const double whole = std::trunc(r);  // within the 64-bit range: exact
    const auto w = static_cast<int64_t>(whole);
    if (i != w) return i < w ? -1 : 1;
    return threeWay(whole, r);
}

// Compares two numbers of any serial types, exactly.
int compareNumbers(uint64_t ta, const unsigned char* a, uint64_t tb, const unsigned char* b) {
    const bool realA = ta == 7, realB = tb == 7;
    if (!realA && !realB) return threeWay(readInteger(ta, a), readInteger(tb, b));
    if (realA && realB) return threeWay(readReal(a), readReal(b));
    if (realB) return compareIntegerReal(readInteger(ta, a), readReal(b));
    return -compareIntegerReal(readInteger(tb, b), readReal(a));
}

}  // namespace

namespace {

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
            return 7;
        case RecordValue::Text:
            bytes = v.text.size();
            return 13 + 2 * static_cast<uint64_t>(v.text.size());
        case RecordValue::Null:
            break;
    }
    bytes = 0;
    return 0;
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
RecordSize measureRecord(std::span<const RecordValue> values) {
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
void writeRecord(unsigned char* out, RecordSize size, std::span<const RecordValue> values) {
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

}  // namespace

void appendRecord(std::string& out, std::span<const RecordValue> values) {
    const RecordSize size = measureRecord(values);
    const size_t start = out.size();
    out.resize(start + size.total);
    writeRecord(reinterpret_cast<unsigned char*>(out.data() + start), size, values);
}

namespace {

// compareRecords for records of NULLs and integers with one-byte headers,
// the common case; nullopt for any other.
inline std::optional<int> compareIntegerRecords(const unsigned char* a, const unsigned char* b) {
    const unsigned headA = a[0], headB = b[0];
    if (headA >= 0x80 || headB >= 0x80) return std::nullopt;
    const unsigned char* bodyA = a + headA;
    const unsigned char* bodyB = b + headB;
    unsigned i = 1;
    for (; i < headA && i < headB; ++i) {
        const unsigned ta = a[i], tb = b[i];
        if (ta > 9 || tb > 9 || ta == 7 || tb == 7) return std::nullopt;
        if (ta == 0 || tb == 0) {
            if (ta != tb) return ta == 0 ? -1 : 1;
            continue;
        }
        const int64_t x = readInteger(ta, bodyA), y = readInteger(tb, bodyB);
        if (x != y) return x < y ? -1 : 1;
        bodyA += fieldSize(ta);
        bodyB += fieldSize(tb);
    }
    return threeWay(i < headA, i < headB);
}

}  // namespace

int compareRecords(const unsigned char* a, const unsigned char* b) {
    if (const auto fast = compareIntegerRecords(a, b)) return *fast;
    uint64_t sizeA, sizeB;
    const unsigned char* headA = a + readVarint(a, sizeA);
    const unsigned char* headB = b + readVarint(b, sizeB);
    const unsigned char* endA = a + sizeA;
    const unsigned char* endB = b + sizeB;
    const unsigned char* bodyA = endA;
    const unsigned char* bodyB = endB;
    while (headA < endA && headB < endB) {
        uint64_t ta, tb;
        headA += readVarint(headA, ta);
        headB += readVarint(headB, tb);
        const int rankA = kindRank(ta), rankB = kindRank(tb);
        if (rankA != rankB) return rankA < rankB ? -1 : 1;
        const uint64_t lenA = fieldSize(ta), lenB = fieldSize(tb);
        int c = 0;
        if (rankA == 1) {
            c = compareNumbers(ta, bodyA, tb, bodyB);
        } else if (rankA >= 2) {
            c = std::memcmp(bodyA, bodyB, std::min(lenA, lenB));
            if (c == 0) c = threeWay(lenA, lenB);
        }
        if (c) return c < 0 ? -1 : 1;
        bodyA += lenA;
        bodyB += lenB;
    }
    return threeWay(headA < endA, headB < endB);  // the shorter record first
}

namespace {

// An order-preserving number for an integer within ±2^62, above NULL's 0;
// false for one beyond.
[[gnu::always_inline]] inline bool integerKey(int64_t v, uint64_t& key) {
    constexpr int64_t kLimit = int64_t{1} << 62;
    if (v < -kLimit || v >= kLimit) return false;
    key = static_cast<uint64_t>(v + kLimit) + 1;
    return true;
}

// The order-preserving number of a field of serial `type` at `body` when it
// is NULL (0) or an integer (integerKey); false for anything else.
[[gnu::always_inline]] inline bool numberKey(uint64_t type, const unsigned char* body,
                                             uint64_t& key) {
    if (type == 0) {
        key = 0;
        return true;
    }
    if (type > 9 || type == 7) return false;
    return integerKey(readInteger(type, body), key);
}

// numberKey of the first field of a record.
bool leadingKey(const unsigned char* record, uint64_t& key) {
    uint64_t headerSize, type;
    const int n = readVarint(record, headerSize);
    if (static_cast<uint64_t>(n) >= headerSize) return false;
    readVarint(record + n, type);
    return numberKey(type, record + headerSize, key);
}

// numberKey of every field of a record with a one-byte header, appended to
// `out`; false, with `out` as it was, when a field has none.
bool appendFieldKeys(const unsigned char* record, std::vector<uint64_t>& out) {
    const unsigned head = record[0];
    if (head >= 0x80) return false;
    const size_t before = out.size();
    const unsigned char* body = record + head;
    for (unsigned i = 1; i < head; ++i) {
        uint64_t key = 0;
        if (!numberKey(record[i], body, key)) {
            out.resize(before);
            return false;
        }
        out.push_back(key);
        body += fieldSize(record[i]);
    }
    return true;
}

// Sorts `n` entries from `run`, rows of numbers of `width` fields at `rows`
// whose fields before `from` are equal, by their other fields.
void sortNumberRun(RecordSpan* run, size_t n, const uint64_t* rows, size_t width, size_t from,
                   std::vector<uint32_t>& order, std::vector<RecordSpan>& sorted) {
    if (n < 2) return;
    order.resize(n);
    for (uint32_t i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [rows, width, from](uint32_t a, uint32_t b) {
        const uint64_t* x = rows + a * width;
        const uint64_t* y = rows + b * width;
        for (size_t f = from; f < width; ++f)
            if (x[f] != y[f]) return x[f] < y[f];
        return false;
    });
    sorted.clear();
    for (const uint32_t i : order) sorted.push_back(run[i]);
    std::copy(sorted.begin(), sorted.end(), run);
}

}  // namespace

void sortRecords(std::string_view records, std::span<RecordSpan> entries) {
    // Sorted first by the leading field when every record's is NULL or an
    // integer (a foreign key, mostly already in row order, when nothing
    // moves), then each run of equal leading fields by whole records: as
    // rows of numbers when they are all NULLs and integers, else by
    // compareRecords.  Without such leading fields, all is one run.
    const auto* base = reinterpret_cast<const unsigned char*>(records.data());
    bool keyable = true;
    bool inOrder = true;
    uint64_t previous = 0;
    for (size_t i = 0; i < entries.size() && keyable; ++i) {
        uint64_t key = 0;
        keyable = leadingKey(base + entries[i].at, key);
        inOrder = inOrder && (i == 0 || previous <= key);
        previous = key;
    }
    if (keyable && !inOrder) {
        // Entries are in row order, so among equal keys row order is kept.
        struct Keyed {
            uint64_t key;
            RecordSpan span;
        };
        MappedArray<Keyed> keyed;
        keyed.extend(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            keyed[i].span = entries[i];
            leadingKey(base + entries[i].at, keyed[i].key);
        }
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
        for (size_t i = 0; i < entries.size(); ++i) entries[i] = keyed[i].span;
    }
    auto keyOf = [&](const RecordSpan& e) {
        uint64_t key = 0;
        if (keyable) leadingKey(base + e.at, key);
        return key;
    };
    auto whole = [base](const RecordSpan& a, const RecordSpan& b) {
        return compareRecords(base + a.at, base + b.at) < 0;
    };
    std::vector<uint64_t> fields;
    std::vector<uint32_t> order;
    std::vector<RecordSpan> sorted;
    for (auto run = entries.begin(); run != entries.end();) {
        const uint64_t key = keyOf(*run);
        auto end = run + 1;
        while (end != entries.end() && keyOf(*end) == key) ++end;
        const size_t n = static_cast<size_t>(end - run);
        if (n > 1) {
            // Every record of a run with the same number of fields, each a
            // number: compare rows of numbers.
            fields.clear();
            size_t width = 0;
            bool numeric = true;
            for (auto it = run; it != end && numeric; ++it) {
                const size_t before = fields.size();
                numeric = appendFieldKeys(base + it->at, fields);
                if (it == run) width = fields.size();
                numeric = numeric && fields.size() - before == width && width > 0;
            }
            if (numeric) {
                // The leading fields are equal in a run of a key.
                sortNumberRun(&*run, n, fields.data(), width, keyable ? 1 : 0, order, sorted);
            } else if (!std::is_sorted(run, end, whole)) {
                std::sort(run, end, whole);
            }
        }
        run = end;
    }
}

namespace {

// A record's size as IndexEntries keeps it: 0 for one too long to keep so,
// whose header gives it.
uint16_t keptSize(uint32_t size) { return size < 65536 ? static_cast<uint16_t>(size) : 0; }

}  // namespace

void IndexEntries::add(std::span<const RecordValue> values) {
    const RecordSize size = measureRecord(values);
    const RecordSpan record{static_cast<uint32_t>(records_.size()),
                            static_cast<uint32_t>(size.total)};
    writeRecord(reinterpret_cast<unsigned char*>(records_.extend(size.total)), size, values);
    if (!inRuns_) {
        entries_.push_back(record);
        return;
    }
    sizes_.push_back(keptSize(record.size));
    const size_t before = runKeys_.size();
    bool numbers = true;
    for (const RecordValue& v : values) {
        uint64_t key = 0;
        if (v.kind != RecordValue::Null &&
            !(v.kind == RecordValue::Integer && integerKey(v.integer, key))) {
            numbers = false;
            break;
        }
        runKeys_.push_back(key);
    }
    if (run_.empty()) width_ = values.size();
    if (!numbers || values.size() != width_ || (!run_.empty() && runKeys_[before] < runKeys_[0])) {
        inRuns_ = false;
        listRecords();
        return;
    }
    if (!run_.empty() && runKeys_[before] > runKeys_[0]) {
        sortRun();
        runKeys_.erase(runKeys_.begin(), runKeys_.begin() + static_cast<std::ptrdiff_t>(before));
        run_.clear();
        runFirst_ = sizes_.size() - 1;
    }
    run_.push_back(record);
}

void IndexEntries::sortRun() {
    const size_t n = run_.size();
    if (n < 2) return;
    const uint32_t begin = run_.front().at;  // the run's records lie together
    sortNumberRun(run_.data(), n, runKeys_.data(), width_, 1, order_, sorted_);
    // Written again, in their order.
    size_t bytes = 0;
    for (const RecordSpan& r : run_) bytes += r.size;
    runBytes_.resize(bytes);
    char* out = runBytes_.data();
    for (size_t k = 0; k < n; ++k) {
        std::memcpy(out, records_.data() + run_[k].at, run_[k].size);
        out += run_[k].size;
        sizes_[runFirst_ + k] = keptSize(run_[k].size);
    }
    std::memcpy(records_.data() + begin, runBytes_.data(), bytes);
}

void IndexEntries::listRecords() {
    const size_t n = sizes_.size();
    const auto* base = reinterpret_cast<const unsigned char*>(records_.data());
    entries_ = {};
    RecordSpan* out = entries_.extend(n);
    uint32_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t size = sizes_[i] ? sizes_[i] : static_cast<uint32_t>(recordSize(base + at));
        out[i] = {at, size};
        at += size;
    }
    sizes_ = {};
}

void IndexEntries::sort() {
    if (inRuns_) {
        sortRun();
        listRecords();
    } else {
        sortRecords(records(), {entries_.data(), entries_.size()});
    }
    run_ = {};
    runKeys_ = {};
    order_ = {};
    sorted_ = {};
    runBytes_ = {};
}

// --- Pages -----------------------------------------------------------------

ImageWriter::Node::Node(uint8_t type, uint32_t pageSize, uint32_t capacity)
    : type(type),
      pageSize(pageSize),
      capacity(capacity),
      data(std::make_unique_for_overwrite<unsigned char[]>(pageSize)),
      content(pageSize) {}

uint32_t ImageWriter::Node::headerSize() const {
    return type == kIndexInterior || type == kTableInterior ? 12 : 8;
}

bool ImageWriter::Node::fits(size_t cellSize) const {
    return headerSize() + 2 * (count + 1) + (pageSize - content) + std::max<size_t>(cellSize, 4) <=
           capacity;
}

unsigned char* ImageWriter::Node::reserve(size_t cellSize) {
    content -= static_cast<uint32_t>(std::max<size_t>(cellSize, 4));
    putBigEndian(data.get() + headerSize() + 2 * count, content, 2);
    ++count;
    lastSize = static_cast<uint32_t>(cellSize);
    return data.get() + content;
}

void ImageWriter::Node::add(std::string_view cell) {
    std::memcpy(reserve(cell.size()), cell.data(), cell.size());
}

void ImageWriter::Node::clear() {
    count = 0;
    content = pageSize;
    right = 0;
}

std::string ImageWriter::Node::removeLast() {
    std::string cell(reinterpret_cast<const char*>(data.get() + content), lastSize);
    content += std::max<uint32_t>(lastSize, 4);
    --count;
    return cell;
}

void ImageWriter::Bytes::Free::operator()(unsigned char* p) const { sqlite3_free(p); }

ImageWriter::ImageWriter(uint32_t pageSize, size_t expectedBytes)
    : pageSize_(pageSize),
      tableMaxLocal_(pageSize - 35),
      indexMaxLocal_((pageSize - 12) * 64 / 255 - 23),
      minLocal_((pageSize - 12) * 32 / 255 - 23) {
    // A large file's room is asked for above the largest size the C
    // library's allocator would ever serve from its heap (32 MiB in glibc):
    // it comes as a mapping of its own, given back whole when the copy
    // closes, where the heap would keep it (and raise the size it maps at,
    // so that every later large block stayed in the heap too).  Room never
    // touched costs no memory.
    constexpr size_t kOwnMapping = size_t{33} << 20;
    if (expectedBytes >= (size_t{1} << 20)) expectedBytes = std::max(expectedBytes, kOwnMapping);
    grow(static_cast<uint32_t>(std::max<size_t>(16, expectedBytes / pageSize + 1)));
    newPage();  // page 1, the schema table's root, written last
}

void ImageWriter::grow(uint32_t pages) {
    size_t bytes = static_cast<size_t>(capacityPages_ + pages) * pageSize_;
    // A large block is asked for as whole 2 MiB pages less the allocators'
    // own headers: the C library then maps exactly whole huge pages, which
    // the kernel places on a huge page's boundary, so that every page of the
    // copy can be a huge one (else up to 2 MiB of it, before the first
    // boundary, is in small pages that fault in one by one).
    constexpr size_t kHuge = size_t{2} << 20;
    constexpr size_t kHeaders = 64;
    if (bytes >= kHuge) bytes = (bytes + kHeaders + kHuge - 1) / kHuge * kHuge - kHeaders;
    auto* grown = static_cast<unsigned char*>(sqlite3_realloc64(bytes_.data.get(), bytes));
    if (!grown) throw std::bad_alloc();
    (void)bytes_.data.release();
    bytes_.data.reset(grown);
    capacityPages_ = static_cast<uint32_t>(bytes / pageSize_);
    adviseHugePages(grown, bytes);
}

uint32_t ImageWriter::newPage() {
    if (pages_ == capacityPages_) grow(std::max<uint32_t>(16, capacityPages_));
    ++pages_;
    std::memset(page(pages_), 0, pageSize_);
    return pages_;
}

unsigned char* ImageWriter::page(uint32_t number) {
    return bytes_.data.get() + static_cast<size_t>(number - 1) * pageSize_;
}

uint32_t ImageWriter::write(const Node& node, uint32_t onPage) {
    const uint32_t number = onPage ? onPage : newPage();
    unsigned char* data = page(number);
    unsigned char* header = data + (number == 1 ? kFileHeader : 0);
    const uint32_t top = node.headerSize() + 2 * node.count;
    std::memcpy(header, node.data.get(), top);  // the cell pointers
    header[0] = node.type;
    putBigEndian(header + 1, 0, 2);  // no free blocks
    putBigEndian(header + 3, node.count, 2);
    putBigEndian(header + 5, node.content == 65536 ? 0 : node.content, 2);
    header[7] = 0;  // no fragments
    if (node.headerSize() == 12) putBigEndian(header + 8, node.right, 4);
    std::memcpy(data + node.content, node.data.get() + node.content, pageSize_ - node.content);
    return number;
}

void ImageWriter::appendPayload(std::string& cell, std::string_view payload, uint32_t maxLocal) {
    size_t local = payload.size();
    if (local > maxLocal) {
        const size_t usable = pageSize_ - 4;
        const size_t surplus = minLocal_ + (payload.size() - minLocal_) % usable;
        local = surplus <= maxLocal ? surplus : minLocal_;
    }
    cell.append(payload.substr(0, local));
    if (local == payload.size()) return;
    // The rest, page by page; each page names the next (0 on the last).
    std::string_view rest = payload.substr(local);
    uint32_t current = newPage();
    appendBigEndian(cell, current, 4);
    for (;;) {
        const size_t n = std::min<size_t>(rest.size(), pageSize_ - 4);
        std::memcpy(page(current) + 4, rest.data(), n);
        rest.remove_prefix(n);
        if (rest.empty()) break;
        const uint32_t next = newPage();
        putBigEndian(page(current), next, 4);
        current = next;
    }
}

// --- Tables ----------------------------------------------------------------

ImageWriter::Table::Table(ImageWriter& writer, uint32_t capacity, uint32_t rootPage)
    : writer_(writer),
      capacity_(capacity),
      rootPage_(rootPage),
      leaf_(kTableLeaf, writer.pageSize_, capacity) {}

ImageWriter::Table ImageWriter::table() { return Table(*this, pageSize_, 0); }

void ImageWriter::Table::makeRoom(size_t cellSize) {
    if (leaf_.count == 0 || leaf_.fits(cellSize)) return;
    children_.emplace_back(writer_.write(leaf_), lastRowid_);
    leaf_.clear();
}

void ImageWriter::Table::add(int64_t rowid, std::string_view record) {
    std::string& cell = cell_;
    cell.clear();
    appendVarint(cell, record.size());
    appendVarint(cell, static_cast<uint64_t>(rowid));
    // At most this long (a payload that spills may keep less on the page).
    const bool spills = record.size() > writer_.tableMaxLocal_;
    makeRoom(cell.size() + std::min<size_t>(record.size(), writer_.tableMaxLocal_) +
             (spills ? 4 : 0));
    writer_.appendPayload(cell, record, writer_.tableMaxLocal_);
    leaf_.add(cell);
    lastRowid_ = rowid;
}

void ImageWriter::Table::add(int64_t rowid, std::span<const RecordValue> values) {
    const RecordSize size = measureRecord(values);
    if (size.total > writer_.tableMaxLocal_) {  // it spills: made whole first
        record_.clear();
        appendRecord(record_, values);
        return add(rowid, record_);
    }
    const auto id = static_cast<uint64_t>(rowid);
    const size_t cellSize =
        static_cast<size_t>(varintSize(size.total) + varintSize(id)) + size.total;
    makeRoom(cellSize);
    unsigned char* p = leaf_.reserve(cellSize);
    p += putVarint(p, size.total);
    p += putVarint(p, id);
    writeRecord(p, size, values);
    lastRowid_ = rowid;
}

uint32_t ImageWriter::Table::finish() {
    if (children_.empty()) return writer_.write(leaf_, rootPage_);
    children_.emplace_back(writer_.write(leaf_), lastRowid_);
    // Interior levels: the children spread evenly over as few pages as hold
    // them, each cell counted at its largest (a page number, a nine-byte row
    // id and its pointer); a page holds its cells and the right-most child.
    const size_t perPage = (capacity_ - 12) / (4 + 9 + 2) + 1;
    std::vector<std::pair<uint32_t, int64_t>> level = std::move(children_);
    for (;;) {
        const size_t nodes = (level.size() + perPage - 1) / perPage;
        std::vector<std::pair<uint32_t, int64_t>> up;
        size_t next = 0;
        for (size_t n = 0; n < nodes; ++n) {
            const size_t count = (level.size() - next) / (nodes - n);
            Node node(kTableInterior, writer_.pageSize_, capacity_);
            std::string cell;
            for (size_t i = next; i + 1 < next + count; ++i) {
                cell.clear();
                appendBigEndian(cell, level[i].first, 4);
                appendVarint(cell, static_cast<uint64_t>(level[i].second));
                node.add(cell);
            }
            node.right = level[next + count - 1].first;
            const uint32_t page = writer_.write(node, nodes == 1 ? rootPage_ : 0);
            up.emplace_back(page, level[next + count - 1].second);
            next += count;
        }
        if (nodes == 1) return up.front().first;
        level = std::move(up);
    }
}

// --- Indexes ---------------------------------------------------------------

uint32_t ImageWriter::index(std::string_view records, std::span<const RecordSpan> spans) {
    // Leaves take entries while they fit; the entry that does not becomes the
    // divider above them.  The last entry never does (the next leaf would be
    // empty): the leaf's own last entry goes up instead.
    std::string cell;
    auto payloadCell = [&](std::string_view entry) -> const std::string& {
        cell.clear();
        appendVarint(cell, entry.size());
        appendPayload(cell, entry, indexMaxLocal_);
        return cell;
    };
    auto bound = [&](std::string_view entry) {  // at most the cell's length
        const bool spills = entry.size() > indexMaxLocal_;
        return static_cast<size_t>(varintSize(entry.size())) +
               std::min<size_t>(entry.size(), indexMaxLocal_) + (spills ? 4 : 0);
    };
    std::vector<uint32_t> children;
    std::vector<std::string> dividers;
    Node leaf(kIndexLeaf, pageSize_, pageSize_);
    auto closeLeaf = [&] {
        children.push_back(write(leaf));
        leaf.clear();
    };
    auto addToLeaf = [&](std::string_view entry) {
        if (entry.size() > indexMaxLocal_) return leaf.add(payloadCell(entry));
        const int lengthBytes = varintSize(entry.size());
        unsigned char* p = leaf.reserve(static_cast<size_t>(lengthBytes) + entry.size());
        putVarint(p, entry.size());
        std::memcpy(p + lengthBytes, entry.data(), entry.size());
    };
    for (size_t j = 0; j < spans.size(); ++j) {
        const std::string_view entry = records.substr(spans[j].at, spans[j].size);
        if (leaf.count == 0 || leaf.fits(bound(entry))) {
            addToLeaf(entry);
        } else if (j + 1 == spans.size()) {
            std::string divider = leaf.removeLast();
            closeLeaf();
            dividers.push_back(std::move(divider));
            addToLeaf(entry);
        } else {
            closeLeaf();
            dividers.push_back(payloadCell(entry));
        }
    }
    if (children.empty()) return write(leaf);
    closeLeaf();
    // Interior levels alike: a cell is a child and the divider after it, and
    // a node's last child is its right-most.
    for (;;) {
        std::vector<uint32_t> upChildren;
        std::vector<std::string> upDividers;
        Node node(kIndexInterior, pageSize_, pageSize_);
        auto closeNode = [&](uint32_t right) {
            node.right = right;
            upChildren.push_back(write(node));
            node.clear();
        };
        const size_t cells = dividers.size();
        std::string cell;
        for (size_t i = 0; i < cells; ++i) {
            cell.clear();
            appendBigEndian(cell, children[i], 4);
            cell += dividers[i];
            if (node.count == 0 || node.fits(cell.size())) {
                node.add(cell);
            } else if (i + 1 == cells) {
                std::string last = node.removeLast();
                closeNode(static_cast<uint32_t>(
                    readBigEndian(reinterpret_cast<const unsigned char*>(last.data()), 4)));
                upDividers.push_back(last.substr(4));
                node.add(cell);
            } else {
                closeNode(children[i]);
                upDividers.push_back(std::move(dividers[i]));
            }
        }
        if (upChildren.empty()) {  // one node: the root
            node.right = children.back();
            return write(node);
        }
        closeNode(children.back());
        children = std::move(upChildren);
        dividers = std::move(upDividers);
    }
}

// --- The file --------------------------------------------------------------

ImageWriter::Bytes ImageWriter::finish(const std::vector<SchemaRow>& schema, size_t spareBytes) {
    // The schema table's root is page 1, after the file's header: every
    // page of its tree is filled as if it had that header too.
    Table master(*this, pageSize_ - kFileHeader, 1);
    std::string record;
    int64_t rowid = 0;
    for (const SchemaRow& row : schema) {
        RecordValue values[5];
        values[0] = {RecordValue::Text, 0, 0, row.type};
        values[1] = {RecordValue::Text, 0, 0, row.name};
        values[2] = {RecordValue::Text, 0, 0, row.tableName};
        values[3] = {RecordValue::Integer, row.rootPage, 0, {}};
        if (row.sql) values[4] = {RecordValue::Text, 0, 0, *row.sql};
        record.clear();
        appendRecord(record, values);
        master.add(++rowid, record);
    }
    master.finish();
    unsigned char* h = page(1);
    std::memcpy(h, "SQLite format 3", 16);
    putBigEndian(h + 16, pageSize_ == 65536 ? 1 : pageSize_, 2);
    h[18] = 1;  // legacy journal, read and write
    h[19] = 1;
    h[20] = 0;  // no reserved bytes
    h[21] = 64;
    h[22] = 32;
    h[23] = 32;
    putBigEndian(h + 24, 1, 4);  // change counter
    putBigEndian(h + 28, pages_, 4);
    putBigEndian(h + 40, 1, 4);  // schema cookie
    putBigEndian(h + 44, 4, 4);  // schema format
    putBigEndian(h + 56, 1, 4);  // UTF-8
    putBigEndian(h + 92, 1, 4);  // the page count is valid for change 1
    putBigEndian(h + 96, SQLITE_VERSION_NUMBER, 4);
    const size_t size = static_cast<size_t>(pages_) * pageSize_;
    const size_t capacity = size + spareBytes;
    auto* data = static_cast<unsigned char*>(sqlite3_realloc64(bytes_.data.get(), capacity));
    if (!data) throw std::bad_alloc();
    (void)bytes_.data.release();
    std::memset(data + size, 0, spareBytes);
    Bytes out;
    out.data.reset(data);
    out.size = static_cast<int64_t>(size);
    out.capacity = static_cast<int64_t>(capacity);
    pages_ = capacityPages_ = 0;
    return out;
}

}  // namespace sqliteplus::detail
