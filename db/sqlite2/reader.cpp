// The SQLite 2 file reader: page 1, the B-tree walk, overflow chains and
// records.  See reader.h for the layout and the checks.
#include "db/sqlite2/reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <bitset>
#include <cstring>

#include "db/sqliteplus.h"

namespace sqliteplus::sqlite2 {
namespace {

// A cell needs at least its 12-byte header and a 4-byte key, so no cell can start above 1008.
constexpr uint32_t kMaxCellOffset = kPageSize - 16;
constexpr uint32_t kMaxFreeBlockOffset = kPageSize - 4;  // a free block has a 4-byte header

// An offset inside a page: 0 (none) or a 4-aligned place after the page
// header with room for what starts there (`limit` is the highest offset).
void checkOffset(uint32_t offset, uint32_t pageNumber, const char* what,
                 uint32_t limit = kMaxCellOffset) {
    if (offset == 0) return;
    // The alignment rule also serves scanTable, which indexes a bitset of 256 bits by offset / 4;
    // the highest cell offset, 1008, gives bit 252.
    if (offset < kPageHeaderSize || offset > limit || offset % 4 != 0)
        malformed(fmt::format("page {}: {} offset {} is out of place", pageNumber, what, offset));
}

}  // namespace

void malformed(const std::string& what) {
    throw ConnectionException("database disk image is malformed: " + what);
}

namespace {

// The fields of a record whose offsets take `Width` bytes each.
template <uint32_t Width>
void splitFields(const uint8_t* data, uint32_t size, uint32_t pageNumber,
                 std::vector<std::string_view>& fields) {
    auto offsetAt = [&](uint32_t k) {
        return static_cast<uint32_t>(readLittleEndian(data + k * Width, Width));
    };
    if (size < Width)
        malformed(fmt::format("page {}: a record is shorter than its header", pageNumber));
    const uint32_t first = offsetAt(0);
    if (first < Width || first % Width != 0 || first > size)
        malformed(
            fmt::format("page {}: a record's header size {} is out of place", pageNumber, first));
    const uint32_t count = first / Width - 1;
    fields.resize(count);
    uint32_t start = first;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t end = offsetAt(k + 1);
        if (end < start || end > size)
            malformed(fmt::format("page {}: a record's field offsets run {}", pageNumber,
                                  end < start ? "backwards" : "past its end"));
        if (end == start) {
            fields[k] = {};
        } else {
            const char* text = reinterpret_cast<const char*>(data + start);
            fields[k] = {text, strnlen(text, end - start)};
        }
        start = end;
    }
}

}  // namespace

void Record::parse(const uint8_t* data, uint32_t size, uint32_t pageNumber) {
    // The width of the offsets is not stored but follows from the record's total size: 255 bytes
    // still use one-byte offsets, 256 bytes need two, and 65536 need three. The fields are views
    // into `data`, and the vector is reused from record to record.
    if (size == 0)
        fields_.clear();
    else if (size < 256)
        splitFields<1>(data, size, pageNumber, fields_);
    else if (size < 65536)
        splitFields<2>(data, size, pageNumber, fields_);
    else
        splitFields<3>(data, size, pageNumber, fields_);
}

Reader::Reader(FileImage image) : image_(std::move(image)) {
    const size_t size = image_.size();
    if (size < kPageSize)
        malformed(fmt::format("the file is truncated ({} bytes, less than one page)", size));
    // The message counts the incomplete page: 1500 bytes give 1500 / 1024 + 1 = page 2.
    if (size % kPageSize != 0)
        malformed(fmt::format("the file is truncated inside page {} ({} bytes)",
                              size / kPageSize + 1, size));
    if (size / kPageSize > UINT32_MAX) malformed("the file has too many pages");
    pageCount_ = static_cast<uint32_t>(size / kPageSize);
    const uint8_t* p1 = page(1);
    if (std::memcmp(p1, kHeaderText.data(), kHeaderText.size()) != 0)
        malformed("page 1 does not start with the SQLite 2 header text");
    // The byte order must be settled before the first call to u32() or u16(), so the magic is
    // tried in both orders with the fixed-order readers.
    if (le32(p1 + 48) == kDatabaseMagic)
        bigEndian_ = false;
    else if (be32(p1 + 48) == kDatabaseMagic)
        bigEndian_ = true;
    else
        malformed(fmt::format("page 1 has a wrong magic number 0x{:08x}", le32(p1 + 48)));
    fileFormat_ = u32(p1 + 64);
    if (fileFormat_ > kMaxFileFormat)
        malformed(fmt::format("unknown file format {} (at most {} is known)", fileFormat_,
                              kMaxFileFormat));
    if (pageCount_ < kSchemaRoot) malformed("the file is truncated (the schema page 2 is missing)");
    // Page numbers start at 1, so one more slot lets them index the vector directly; slot 0 stays
    // unused.
    visited_.assign(pageCount_ + 1, false);
    visited_[1] = true;  // the header page belongs to no tree
}

uint32_t Reader::u32(const uint8_t* p) const { return bigEndian_ ? be32(p) : le32(p); }

uint16_t Reader::u16(const uint8_t* p) const { return bigEndian_ ? be16(p) : le16(p); }

// Marks a page as used and must come before page(number), which does no range check. `from` is the
// page holding the link, or 0 for a root given by the caller; it only changes the error text.
void Reader::claim(uint32_t number, const char* role, uint32_t from) {
    if (number == 0 || number > pageCount_) {
        if (from == 0)
            malformed(fmt::format("{} page {} is beyond the end of the file ({} pages)", role,
                                  number, pageCount_));
        malformed(
            fmt::format("{} page {} named by page {} is beyond the end of the file ({} pages)",
                        role, number, from, pageCount_));
    }
    if (visited_[number]) {
        if (from == 0)
            malformed(
                fmt::format("{} page {} is already used elsewhere in the file", role, number));
        malformed(
            fmt::format("{} page {} named by page {} is reached twice (a cycle or a shared page)",
                        role, number, from));
    }
    // The marks are kept for the reader's whole life, so scanning the same root a second time
    // throws.
    visited_[number] = true;
}

// Returns the entry's key and data as one contiguous run. A small payload is returned in place on
// its page; a larger one is assembled in scratch_, which the next large payload overwrites. The
// caller must have checked that the local part, and the overflow link if there is one, fit on the
// page.
const uint8_t* Reader::payload(uint32_t pageNumber, const uint8_t* cell, uint32_t size) {
    if (size <= kMaxLocalPayload) return cell + kCellHeaderSize;
    uint32_t remaining = size - kMaxLocalPayload;
    // Bounds the allocation by the file's size before a damaged length can ask for more. With 3
    // pages, 3060 remaining bytes would need 3 full overflow pages, but the page with the cell
    // already takes one, so the entry is refused.
    if (remaining / kOverflowData >= pageCount_)
        malformed(
            fmt::format("page {}: an entry of {} bytes is larger than the file", pageNumber, size));
    scratch_.resize(size);
    std::memcpy(scratch_.data(), cell + kCellHeaderSize, kMaxLocalPayload);
    uint8_t* out = scratch_.data() + kMaxLocalPayload;
    uint32_t from = pageNumber;
    // The first overflow link sits right after the 236 local bytes; the later ones are the first 4
    // bytes of each overflow page.
    uint32_t next = u32(cell + kCellHeaderSize + kMaxLocalPayload);
    while (remaining > 0) {
        if (next == 0)
            malformed(
                fmt::format("page {}: overflow chain ends {} bytes early", pageNumber, remaining));
        claim(next, "overflow", from);
        const uint8_t* p = page(next);
        // A payload of 1300 bytes leaves 1064 after the local part: 1020 from the first overflow
        // page and 44 from the second. The loop stops on the byte count, so the link in the last
        // page is not followed.
        uint32_t n = std::min(remaining, kOverflowData);
        std::memcpy(out, p + 4, n);
        out += n;
        remaining -= n;
        from = next;
        next = u32(p);
    }
    return scratch_.data();
}

// Long because the walk and the checks of each entry it meets (offsets,
// sizes, a cell list that loops) are one loop over one stack of frames: every
// check runs where the frame it guards is at hand, and the fuzzers keep it so.
void Reader::scanTable(uint32_t rootPage,
                       const std::function<void(int32_t, const Record&)>& visit) {
    // An in-order walk with an explicit stack: for each cell of a page, the
    // subtree of its left child, then the cell; after the last cell, the
    // subtree of the right child.
    struct Frame {
        uint32_t page;
        uint32_t cell;   // offset of the current cell, 0 after the last
        bool childDone;  // the current cell's left subtree (or, after the last cell,
                         // the right subtree) has been walked
        std::bitset<kPageSize / 4> seen;  // cell offsets met on this page
    };
    std::vector<Frame> stack;
    // Claims the page before reading it and checks the two header offsets. push_back may move the
    // stack, so a reference to a frame must not be used after this call.
    auto enter = [&](uint32_t number, uint32_t from) {
        claim(number, from == 0 ? "root" : "child", from);
        const uint8_t* p = page(number);
        uint32_t first = u16(p + 4);
        checkOffset(first, number, "first cell");
        checkOffset(u16(p + 6), number, "free block", kMaxFreeBlockOffset);
        stack.push_back(Frame{number, first, false, {}});
    };
    enter(rootPage, 0);
    while (!stack.empty()) {
        Frame& top = stack.back();
        const uint8_t* p = page(top.page);
        // A page without cells starts here directly. Otherwise this is reached twice when there is
        // a right child: first to enter it, then, with childDone set, to leave the page.
        if (top.cell == 0) {
            uint32_t right = u32(p);
            if (!top.childDone && right != 0) {
                top.childDone = true;
                enter(right, top.page);
            } else {
                stack.pop_back();
            }
            continue;
        }
        // The bit is set only when the cell itself is handled, so coming back from its left
        // subtree passes this test, while a `next` link to an earlier cell fails it and cannot
        // loop forever.
        if (top.seen[top.cell / 4])
            malformed(
                fmt::format("page {}: the cell list comes back to offset {}", top.page, top.cell));
        const uint8_t* cell = p + top.cell;
        if (!top.childDone) {
            uint32_t left = u32(cell);
            // Set before enter(), since the frame may have moved afterwards. The next time this
            // frame is on top, the cell itself is handled.
            top.childDone = true;
            if (left != 0) {
                enter(left, top.page);
                continue;
            }
        }
        const uint32_t pageNumber = top.page;
        const uint32_t offset = top.cell;
        top.seen[offset / 4] = true;
        // Sizes are 24 bits wide: the low 16 in the header's byte order, the high 8 in a byte of
        // their own.
        const uint32_t keySize = u16(cell + 4) + (uint32_t{cell[8]} << 16);
        const uint32_t dataSize = u16(cell + 10) + (uint32_t{cell[9]} << 16);
        const uint32_t next = u16(cell + 6);
        checkOffset(next, pageNumber, "next cell");
        // Each part is limited before they are added, so the sum stays at 2 MiB or less and cannot
        // overflow.
        if (keySize > kMaxPayload || dataSize > kMaxPayload)
            malformed(fmt::format("page {}: an entry of {} bytes exceeds the row limit", pageNumber,
                                  uint64_t{keySize} + dataSize));
        const uint32_t size = keySize + dataSize;
        const uint32_t cellSize =
            kCellHeaderSize + std::min(size, kMaxLocalPayload) + (size > kMaxLocalPayload ? 4 : 0);
        // A payload over 236 bytes takes 12 + 236 + 4 = 252 bytes on the page, so such a cell can
        // start no higher than 772.
        if (offset + cellSize > kPageSize)
            malformed(fmt::format("page {}: the cell at offset {} runs past the page end",
                                  pageNumber, offset));
        if (keySize != 4)
            malformed(
                fmt::format("page {}: a table entry has a key of {} bytes", pageNumber, keySize));
        // The frame moves on to the next cell before the row is delivered.
        top.cell = next;
        top.childDone = false;
        // `top` may dangle from here on: payload() does not touch the stack,
        // but keep the frame's fields copied above.
        const uint8_t* bytes = payload(pageNumber, cell, size);
        // Flipping the sign bit makes the keys sort as unsigned bytes in signed order: 0x80000001
        // is row 1 and 0x7fffffff is row -1.
        const auto rowid = static_cast<int32_t>(be32(bytes) ^ 0x80000000u);
        record_.parse(bytes + 4, dataSize, pageNumber);
        // record_ and scratch_ belong to the reader, so `visit` must copy what it keeps and must
        // not start another scan on the same reader while it uses the record.
        visit(rowid, record_);
    }
}

// Works once per reader, because the scan claims page 2. Missing or NULL texts become empty
// strings, while `sql` stays nullopt.
std::vector<MasterEntry> Reader::readSchema() {
    std::vector<MasterEntry> entries;
    scanTable(kSchemaRoot, [&](int32_t, const Record& r) {
        MasterEntry e;
        e.type = std::string(r.field(0).value_or(""));
        e.name = std::string(r.field(1).value_or(""));
        e.tableName = std::string(r.field(2).value_or(""));
        std::string_view root = r.field(3).value_or("");
        uint64_t value = 0;
        for (char c : root) {
            // The limit is tested before multiplying, so value is at most 4294967295 here and ten
            // times that fits easily in 64 bits. A character that is not a digit turns the whole
            // number into 0.
            if (c < '0' || c > '9' || value > UINT32_MAX) {
                value = 0;
                break;
            }
            value = value * 10 + static_cast<uint64_t>(c - '0');
        }
        // Catches a last digit that passes the limit, as in 4294967296. An empty text also gives
        // 0, which scanTable would refuse as a root.
        e.rootPage = value > UINT32_MAX ? 0 : static_cast<uint32_t>(value);
        if (auto sql = r.field(4)) e.sql = std::string(*sql);
        entries.push_back(std::move(e));
    });
    return entries;
}

}  // namespace sqliteplus::sqlite2
