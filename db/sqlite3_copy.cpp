/*
 * Builds a whole SQLite 3 database image in one growing block of memory, appending pages and
 * leaving finished ones alone. Rows and sorted index entries fill a leaf kept outside the block;
 * when the next cell does not fit, the leaf is copied to a new page, and interior levels are built
 * from the page numbers once the input ends. Trees and overflow chains share one page counter, so
 * their pages can interleave. Finish the tables and indexes before the file, since the schema rows
 * carry their root pages.
 */
#include "db/sqlite3_copy.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "db/byte_order.h"
#include "db/sqlite2/reader.h"

namespace sqliteplus::detail {

using namespace sqlite3_format;

// --- Pages -----------------------------------------------------------------

CopyWriter::Node::Node(uint8_t type, uint32_t pageSize, uint32_t capacity)
    : type(type),
      pageSize(pageSize),
      capacity(capacity),
      data(std::make_unique_for_overwrite<unsigned char[]>(pageSize)),
      content(pageSize) {}

uint32_t CopyWriter::Node::headerSize() const {
    return type == kIndexInterior || type == kTableInterior ? kInteriorHeaderSize : kLeafHeaderSize;
}

// Adds up the header, the pointers with the new one, the cells already placed and the new cell. On
// an empty 4096-byte leaf with the whole page as capacity, 8 + 2 + 0 + size may reach 4096, so a
// cell of 4086 bytes still fits.
bool CopyWriter::Node::fits(size_t cellSize) const {
    return headerSize() + kCellPointerSize * (count + 1) + (pageSize - content) +
               std::max<size_t>(cellSize, kMinCellSize) <=
           capacity;
}

// Moves the content start down by at least 4 bytes but keeps the true size, which removeLast needs
// to return the cell without padding. Pointers are offsets from the start of the page, not from
// its header, so they stay right when write shifts the header on page 1.
unsigned char* CopyWriter::Node::reserve(size_t cellSize) {
    content -= static_cast<uint32_t>(std::max<size_t>(cellSize, kMinCellSize));
    putBigEndian(data.get() + headerSize() + kCellPointerSize * count, content, kCellPointerSize);
    ++count;
    lastSize = static_cast<uint32_t>(cellSize);
    return data.get() + content;
}

void CopyWriter::Node::add(std::string_view cell) {
    std::memcpy(reserve(cell.size()), cell.data(), cell.size());
}

void CopyWriter::Node::clear() {
    count = 0;
    content = pageSize;
    right = 0;
}

// Works once after an add: lastSize describes the newest cell, and nothing restores the size of
// the one before. The pointer left behind lies past count, so write does not copy it and the next
// cell overwrites it.
std::string CopyWriter::Node::removeLast() {
    std::string cell(reinterpret_cast<const char*>(data.get() + content), lastSize);
    content += std::max<uint32_t>(lastSize, kMinCellSize);
    --count;
    return cell;
}

CopyWriter::CopyWriter(uint32_t pageSize, size_t expectedBytes)
    : pageSize_(pageSize),
      tableMaxLocal_(sqlite3_format::tableMaxLocal(pageSize)),
      indexMaxLocal_(sqlite3_format::indexMaxLocal(pageSize)),
      minLocal_(sqlite3_format::minLocal(pageSize)) {
    const size_t room = CopyRoom::firstRoom(expectedBytes, size_t{16} * pageSize);
    grow(static_cast<uint32_t>(room / pageSize + 1));
    newPage();  // page 1, the schema table's root, written last
}

// `pages` is how many to add. The capacity is read back because the room may come out larger than
// asked; the division drops a partial last page.
void CopyWriter::grow(uint32_t pages) {
    memory_.grow(static_cast<size_t>(capacityPages_ + pages) * pageSize_);
    capacityPages_ = static_cast<uint32_t>(memory_.capacity() / pageSize_);
}

uint32_t CopyWriter::newPage() {
    if (pages_ == capacityPages_) grow(std::max<uint32_t>(16, capacityPages_));
    ++pages_;
    // Growing does not zero the block. These zeros end an overflow chain and fill the gap between
    // a page's pointers and its cells.
    std::memset(page(pages_), 0, pageSize_);
    return pages_;
}

unsigned char* CopyWriter::page(uint32_t number) {
    return memory_.data() + static_cast<size_t>(number - 1) * pageSize_;
}

uint32_t CopyWriter::write(const Node& node, uint32_t onPage) {
    const uint32_t number = onPage ? onPage : newPage();
    unsigned char* data = page(number);
    unsigned char* header = data + (number == 1 ? kFileHeaderSize : 0);
    const uint32_t top = node.headerSize() + kCellPointerSize * node.count;
    // The node's own header bytes were never set; the stores below fill every one of them.
    std::memcpy(header, node.data.get(), top);  // the cell pointers
    header[kPageType] = node.type;
    putBigEndian(header + kFirstFreeblock, 0, 2);  // none
    putBigEndian(header + kCellCount, node.count, 2);
    putBigEndian(header + kCellContent, node.content == 65536 ? 0 : node.content, 2);
    header[kFragmentedBytes] = 0;
    if (node.headerSize() == kInteriorHeaderSize)
        putBigEndian(header + kRightChild, node.right, kChildPointerSize);
    std::memcpy(data + node.content, node.data.get() + node.content, pageSize_ - node.content);
    return number;
}

void CopyWriter::appendPayload(std::string& cell, std::string_view payload, uint32_t maxLocal) {
    size_t local = payload.size();
    // With 4096-byte pages, a table payload of 5000 bytes keeps 489 + (5000 - 489) % 4092 = 908
    // here, and the other 4092 fill one overflow page exactly. One of 4062 would come out at 4062,
    // over the limit of 4061, so it keeps the least, 489.
    if (local > maxLocal) local = spilledLocal(payload.size(), pageSize_, maxLocal);
    cell.append(payload.substr(0, local));
    if (local == payload.size()) return;
    // The rest, page by page; each page names the next (0 on the last).
    std::string_view rest = payload.substr(local);
    uint32_t current = newPage();
    appendBigEndian(cell, current, kOverflowPointerSize);
    for (;;) {
        const size_t n = std::min<size_t>(rest.size(), pageSize_ - kOverflowPointerSize);
        std::memcpy(page(current) + kOverflowPointerSize, rest.data(), n);
        rest.remove_prefix(n);
        if (rest.empty()) break;
        // newPage may move the block, so the current page's address is looked up again after it.
        const uint32_t next = newPage();
        putBigEndian(page(current), next, kOverflowPointerSize);
        current = next;
    }
}

// --- Tables ----------------------------------------------------------------

CopyWriter::Table::Table(CopyWriter& writer, uint32_t capacity, uint32_t rootPage)
    : writer_(writer),
      capacity_(capacity),
      rootPage_(rootPage),
      leaf_(kTableLeaf, writer.pageSize_, capacity) {}

CopyWriter::Table CopyWriter::table() { return Table(*this, pageSize_, 0); }

// Must run before lastRowid_ takes the new row's id: a closed leaf is recorded with the largest id
// it holds, which is the last one added because rows ascend.
void CopyWriter::Table::makeRoom(size_t cellSize) {
    if (leaf_.count == 0 || leaf_.fits(cellSize)) return;
    children_.emplace_back(writer_.write(leaf_), lastRowid_);
    leaf_.clear();
}

void CopyWriter::Table::add(int64_t rowid, std::string_view record) {
    std::string& cell = cell_;
    cell.clear();
    appendVarint(cell, record.size());
    appendVarint(cell, static_cast<uint64_t>(rowid));
    // At most this long (a payload that spills may keep less on the page).
    const bool spills = record.size() > writer_.tableMaxLocal_;
    // The leaf's add does not test the fit again, so this bound must not fall short of the real
    // cell.
    makeRoom(cell.size() + std::min<size_t>(record.size(), writer_.tableMaxLocal_) +
             (spills ? 4 : 0));
    writer_.appendPayload(cell, record, writer_.tableMaxLocal_);
    leaf_.add(cell);
    lastRowid_ = rowid;
}

void CopyWriter::Table::add(int64_t rowid, std::span<const RecordValue> values) {
    const RecordSize size = measureRecord(values);
    if (size.total > writer_.tableMaxLocal_) {  // it spills: made whole first
        // The record goes into record_, not cell_, because the other overload clears cell_ while
        // it still has to read the record.
        record_.clear();
        appendRecord(record_, values);
        return add(rowid, record_);
    }
    const auto id = static_cast<uint64_t>(rowid);
    // Exact, not a bound: a 100-byte record with row id 300 takes 1 + 2 + 100 = 103 bytes. The
    // three writes below must fill just that much.
    const size_t cellSize =
        static_cast<size_t>(varintSize(size.total) + varintSize(id)) + size.total;
    makeRoom(cellSize);
    unsigned char* p = leaf_.reserve(cellSize);
    p += putVarint(p, size.total);
    p += putVarint(p, id);
    writeRecord(p, size, values);
    lastRowid_ = rowid;
}

uint32_t CopyWriter::Table::finish() {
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
            // Sharing out what is left keeps the nodes within one child of each other: at 273 to a
            // page, 547 children make nodes of 182, 182 and 183. Filling pages in turn would leave
            // a last node with one child and no cell.
            const size_t count = (level.size() - next) / (nodes - n);
            Node node(kTableInterior, writer_.pageSize_, capacity_);
            std::string cell;
            for (size_t i = next; i + 1 < next + count; ++i) {
                cell.clear();
                appendBigEndian(cell, level[i].first, kChildPointerSize);
                appendVarint(cell, static_cast<uint64_t>(level[i].second));
                node.add(cell);
            }
            node.right = level[next + count - 1].first;
            const uint32_t page = writer_.write(node, nodes == 1 ? rootPage_ : 0);
            // The right-most child's row id is in no cell of this node; it goes up as the node's
            // largest, for the parent's cell.
            up.emplace_back(page, level[next + count - 1].second);
            next += count;
        }
        if (nodes == 1) return up.front().first;
        level = std::move(up);
    }
}

// --- Indexes ---------------------------------------------------------------

uint32_t CopyWriter::index(std::string_view records, std::span<const RecordSpan> spans) {
    // Leaves take entries while they fit; the entry that does not becomes the
    // divider above them.  The last entry never does (the next leaf would be
    // empty): the leaf's own last entry goes up instead.
    std::string cell;
    // Writes overflow pages when the entry spills, so call it once for an entry, when its place is
    // settled. The result is a shared buffer, good until the next call.
    auto payloadCell = [&](std::string_view entry) -> const std::string& {
        cell.clear();
        appendVarint(cell, entry.size());
        appendPayload(cell, entry, indexMaxLocal_);
        return cell;
    };
    // Sizes an entry without writing anything. With 4096-byte pages a 3000-byte entry counts as 2
    // + 1002 + 4 = 1008, though its cell keeps 489 bytes and takes 495.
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
            // The cell goes up whole, with any overflow pointer, so its chain is not written
            // twice. If four entries fill a leaf and a fifth is the last, the leaf keeps 1 to 3,
            // entry 4 divides and 5 starts the new leaf.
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
    // The last leaf has no divider after it, which leaves one divider fewer than children, as
    // indexInterior needs.
    closeLeaf();
    return indexInterior(std::move(children), std::move(dividers));
}

// Interior levels as the leaves: a cell is a child and the divider after it,
// and a node's last child is its right-most.
uint32_t CopyWriter::indexInterior(std::vector<uint32_t> children,
                                   std::vector<std::string> dividers) {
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
            appendBigEndian(cell, children[i], kChildPointerSize);
            cell += dividers[i];
            if (node.count == 0 || node.fits(cell.size())) {
                node.add(cell);
            } else if (i + 1 == cells) {
                // The removed cell is split: its child becomes this node's right-most and its
                // divider goes up. With room for three cells and dividers 0 to 3, divider 2 goes
                // up and divider 3 starts the new node; sending 3 up would leave that node without
                // a cell.
                std::string last = node.removeLast();
                closeNode(static_cast<uint32_t>(readBigEndian(
                    reinterpret_cast<const unsigned char*>(last.data()), kChildPointerSize)));
                upDividers.push_back(last.substr(kChildPointerSize));
                node.add(cell);
            } else {
                // Divider i stands between children i and i + 1, so child i ends this node and
                // child i + 1 starts the next.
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

CopyWriter::Bytes CopyWriter::finish(const std::vector<SchemaRow>& schema, size_t spareBytes) {
    // The schema table's root is page 1, after the file's header: every
    // page of its tree is filled as if it had that header too.
    Table master(*this, pageSize_ - kFileHeaderSize, 1);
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
    // Comes before the header is filled in: it can still add pages, which changes the page count
    // and may move page 1 in memory.
    master.finish();
    // The file header; the fields not set are 0 (page 1 was zeroed).
    unsigned char* h = page(1);
    std::memcpy(h + kMagic, kMagicText, sizeof kMagicText);
    putBigEndian(h + kPageSize, pageSize_ == 65536 ? 1 : pageSize_, 2);
    h[kWriteVersion] = kLegacyJournal;
    h[kReadVersion] = kLegacyJournal;
    h[kReservedBytes] = 0;
    std::memcpy(h + kMaxPayloadFraction, kPayloadFractions, sizeof kPayloadFractions);
    putBigEndian(h + kChangeCounter, 1, 4);
    putBigEndian(h + kPageCount, pages_, 4);
    putBigEndian(h + kSchemaCookie, 1, 4);
    putBigEndian(h + kSchemaFormat, kSchemaFormat4, 4);
    putBigEndian(h + kTextEncoding, kUtf8, 4);
    putBigEndian(h + kVersionValidFor, 1, 4);  // the page count is valid for change 1
    putBigEndian(h + kSqliteVersion, SQLITE_VERSION_NUMBER, 4);
    const size_t size = static_cast<size_t>(pages_) * pageSize_;
    Bytes out;
    out.data = memory_.release(size, spareBytes);
    out.size = static_cast<int64_t>(size);
    out.capacity = static_cast<int64_t>(size + spareBytes);
    // The room is gone, page 1 included, so a writer makes one file.
    pages_ = capacityPages_ = 0;
    return out;
}

}  // namespace sqliteplus::detail
