// The index sorter; see sqlite3_index_sort.h.
#include "db/sqlite3_index_sort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace sqliteplus::detail {
namespace {

using sqlite3_format::kFirstBlobType;
using sqlite3_format::kNullType;
using sqlite3_format::kOneType;
using sqlite3_format::kRealType;

template <typename T>
int threeWay(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// 0 NULL, 1 number, 2 text, 3 blob: the engine's order of kinds.
int kindRank(uint64_t type) {
    if (type == kNullType) return 0;
    if (type < kFirstBlobType) return 1;
    return type & 1 ? 2 : 3;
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
    const bool realA = ta == kRealType, realB = tb == kRealType;
    if (!realA && !realB) return threeWay(readInteger(ta, a), readInteger(tb, b));
    if (realA && realB) return threeWay(readReal(a), readReal(b));
    if (realB) return compareIntegerReal(readInteger(ta, a), readReal(b));
    return -compareIntegerReal(readInteger(tb, b), readReal(a));
}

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
        if (ta > kOneType || tb > kOneType || ta == kRealType || tb == kRealType)
            return std::nullopt;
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
    if (type > kOneType || type == kRealType) return false;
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

// Sorts `entries` by their records' leading field, stably, when every one
// is NULL or an integer, and says so; false, nothing moved, otherwise.
bool sortByLeadingKey(const unsigned char* base, std::span<RecordSpan> entries) {
    bool keyable = true;
    bool inOrder = true;
    uint64_t previous = 0;
    for (size_t i = 0; i < entries.size() && keyable; ++i) {
        uint64_t key = 0;
        keyable = leadingKey(base + entries[i].at, key);
        inOrder = inOrder && (i == 0 || previous <= key);
        previous = key;
    }
    if (!keyable) return false;
    if (!inOrder) {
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
    return true;
}

}  // namespace

void sortRecords(std::string_view records, std::span<RecordSpan> entries) {
    // Sorted first by the leading field when every record's is NULL or an
    // integer (a foreign key, mostly already in row order, when nothing
    // moves), then each run of equal leading fields by whole records: as
    // rows of numbers when they are all NULLs and integers, else by
    // compareRecords.  Without such leading fields, all is one run.
    const auto* base = reinterpret_cast<const unsigned char*>(records.data());
    const bool keyable = sortByLeadingKey(base, entries);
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

}  // namespace sqliteplus::detail
