// Damaged host files: each mutation of a golden file's bytes makes open fail
// with ConnectionException "database disk image is malformed: ..." naming
// the problem, and never crashes, loops or runs wild.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "db/byte_order.h"
#include "db/sqlite2/reader.h"
#include "db/sqliteplus.h"
#include "rows.h"

namespace {

namespace fs = std::filesystem;
// Page size that the offsets and cuts below assume. A fixture written with another size would
// break the finders, not just the cases.
constexpr uint32_t kPage = 1024;

// A host file's bytes with little-endian accessors (the fixtures were
// written on a little-endian machine) and a few finders.
struct Image {
    std::vector<uint8_t> bytes;

    explicit Image(const std::string& name) {
        std::ifstream in(testsupport::dataPath(name), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The division drops a partial last page, so cases add to a count of whole pages.
    uint32_t pages() const { return static_cast<uint32_t>(bytes.size() / kPage); }
    // Byte position in the file. Pages count from 1, so page 3 at offset 4 is 2 * 1024 + 4 = 2052.
    static size_t at(uint32_t page, uint32_t offset = 0) {
        return (page - 1) * size_t{kPage} + offset;
    }
    uint32_t u16(size_t pos) const { return sqliteplus::le16(&bytes[pos]); }
    uint32_t u32(size_t pos) const { return sqliteplus::le32(&bytes[pos]); }
    void put16(size_t pos, uint32_t v) { sqliteplus::putLittleEndian(&bytes[pos], v, 2); }
    void put32(size_t pos, uint32_t v) { sqliteplus::putLittleEndian(&bytes[pos], v, 4); }

    uint32_t root(const std::string& table) const {
        // The schema is parsed anew from the current bytes, so a case has to look up its root or
        // cell before it damages anything the reader needs on the way.
        sqliteplus::sqlite2::Reader reader(
            sqliteplus::sqlite2::FileImage::fromBytes(bytes.data(), bytes.size()));
        for (const auto& e : reader.readSchema())
            if (e.type == "table" && e.name == table) return e.rootPage;
        ADD_FAILURE() << "no table " << table;
        return 0;
    }
    // Position of the first cell of a table's root page.
    size_t firstCell(const std::string& table) const {
        uint32_t page = root(table);
        // A page starts with an 8-byte header: the right child's page number at 0, the offset of
        // the first cell within the page at 4.
        return at(page, u16(at(page, 4)));
    }
    // Position of the cell whose row id is `rowid` and whose data has at
    // least `minData` bytes.
    size_t cellOf(int32_t rowid, uint32_t minData) const {
        // Row id keys are stored big-endian with the sign bit flipped, which makes byte order
        // equal numeric order: row 115 is 0x80000073.
        const uint32_t key = static_cast<uint32_t>(rowid) ^ 0x80000000u;
        // Tries each aligned position of each page instead of walking the tree, so free space and
        // overflow pages are probed too. The size and key tests below have to weed out chance
        // matches.
        for (uint32_t p = 1; p <= pages(); ++p)
            for (uint32_t o = 8; o <= kPage - 16; o += 4) {
                size_t c = at(p, o);
                // Both sizes are split: the low 16 bits at 4 (key) and 10 (data), the high byte at
                // 8 and 9. A data size of 210000 is stored as high byte 3 and low part 13392,
                // since 3 * 65536 + 13392 = 210000.
                uint32_t keySize = u16(c + 4) | bytes[c + 8] << 16;
                uint32_t dataSize = u16(c + 10) | bytes[c + 9] << 16;
                if (keySize == 4 && dataSize >= minData && dataSize < minData * 2 &&
                    sqliteplus::be32(&bytes[c + 12]) == key)
                    return c;
            }
        ADD_FAILURE() << "no cell for row " << rowid;
        return 0;
    }
    // The first overflow page of the 70000-character (210000-byte)
    // description in overflow.db.
    size_t longChain() const { return at(u32(cellOf(115, 200000) + 12 + 236)); }
};

struct DamageCase {
    const char* name;
    const char* file;
    // Returns nothing, as ASSERT_* needs. A failed ASSERT_* leaves just this function, and the
    // test goes on with the image as it is.
    std::function<void(Image&)> damage;
    const char* says;  // part of the message
};

// Each name also becomes a test name and a file name, so it must be unique and hold only letters,
// digits and underscores.
const DamageCase kCases[] = {
    {"shorter_than_a_page", "basic.db", [](Image& i) { i.bytes.resize(500); }, "truncated"},
    {"cut_inside_a_page", "basic.db", [](Image& i) { i.bytes.resize(1500); },
     "truncated inside page 2"},
    {"cut_at_a_page_boundary", "overflow.db", [](Image& i) { i.bytes.resize(100 * kPage); },
     "larger than the file"},
    {"second_half_cut_off", "overflow.db",
     [](Image& i) { i.bytes.resize(i.pages() / 2 * size_t{kPage}); }, "beyond the end"},
    {"wrong_magic", "basic.db", [](Image& i) { i.put32(48, 0x12345678); }, "wrong magic number"},
    {"file_format_5", "basic.db", [](Image& i) { i.put32(64, 5); }, "unknown file format 5"},
    {"child_beyond_the_end", "overflow.db",
     [](Image& i) {
         uint32_t root = i.root("daily_question_log");
         ASSERT_NE(i.u32(Image::at(root)), 0u) << "the root should be an interior page";
         i.put32(Image::at(root), i.pages() + 7);
     },
     "beyond the end"},
    {"child_points_back_to_the_root", "overflow.db",
     [](Image& i) {
         uint32_t root = i.root("daily_question_log");
         // A cell begins with its left child's page number, so this overwrites the root's first
         // child link.
         i.put32(i.firstCell("daily_question_log"), root);
     },
     "reached twice"},
    {"right_child_is_its_own_page", "overflow.db",
     [](Image& i) {
         uint32_t root = i.root("question");
         ASSERT_NE(i.u32(Image::at(root)), 0u);
         uint32_t child = i.u32(Image::at(root));
         // The loop sits one level below the root: the child's header now names the child itself
         // as its right child.
         i.put32(Image::at(child), child);
     },
     "reached twice"},
    {"overflow_chain_loops", "overflow.db",
     [](Image& i) {
         size_t page = i.longChain();
         // An overflow page begins with the number of the next one. The byte position is turned
         // back into a page number: 5120 / 1024 + 1 = 6.
         i.put32(page, static_cast<uint32_t>(page / kPage + 1));
     },
     "reached twice"},
    {"overflow_chain_cut_short", "overflow.db", [](Image& i) { i.put32(i.longChain(), 0); },
     "overflow chain ends"},
    {"overflow_page_beyond_the_end", "overflow.db",
     [](Image& i) { i.put32(i.longChain(), i.pages() + 1); }, "beyond the end"},
    {"first_cell_inside_the_header", "basic.db",
     [](Image& i) { i.put16(Image::at(i.root("user_info"), 4), 4); }, "out of place"},
    {"cell_offset_not_aligned", "basic.db",
     [](Image& i) {
         size_t head = Image::at(i.root("user_info"), 4);
         // Cells lie on multiples of 4; adding 2 breaks just that.
         i.put16(head, i.u16(head) + 2);
     },
     "out of place"},
    {"cell_offset_at_the_page_end", "basic.db",
     [](Image& i) { i.put16(Image::at(i.root("user_info"), 4), 1020); }, "out of place"},
    {"cell_list_loops", "basic.db",
     [](Image& i) {
         size_t cell = i.firstCell("user_info");
         // Bytes 6 and 7 of a cell hold the offset of the next cell in the page. The remainder is
         // this cell's own offset, as pages start at multiples of 1024.
         i.put16(cell + 6, static_cast<uint32_t>(cell % kPage));
     },
     "comes back"},
    {"cell_runs_past_the_page", "basic.db",
     [](Image& i) {
         uint32_t root = i.root("user_info");
         // 1008 is aligned and leaves room for the 12-byte cell header, so the offset passes and
         // the size has to be caught: 12 + 4 + 100 = 116 bytes where 16 remain.
         i.put16(Image::at(root, 4), 1008);
         size_t cell = Image::at(root, 1008);
         i.put32(cell, 0);
         i.put16(cell + 4, 4);
         i.put16(cell + 6, 0);
         // Clears the high size bytes, so that the sizes are exactly 4 and 100 whatever lay here
         // before.
         i.bytes[cell + 8] = 0;
         i.bytes[cell + 9] = 0;
         i.put16(cell + 10, 100);
     },
     "runs past the page end"},
    {"payload_over_the_row_limit", "basic.db",
     [](Image& i) { i.bytes[i.firstCell("user_info") + 9] = 0x20; }, "row limit"},
    {"key_of_five_bytes", "basic.db", [](Image& i) { i.put16(i.firstCell("user_info") + 4, 5); },
     "key of 5 bytes"},
    {"record_offsets_run_backwards", "basic.db",
     [](Image& i) {
         // The record follows the 12-byte cell header and the 4-byte key. It opens with one-byte
         // column offsets, the first of which is also the header's size. If that is 5, the second
         // offset becomes 4 and lies before it.
         size_t data = i.firstCell("user_info") + 16;
         i.bytes[data + 1] = i.bytes[data] - 1;
     },
     "run backwards"},
    {"record_offsets_run_past_the_end", "basic.db",
     [](Image& i) {
         size_t data = i.firstCell("user_info") + 16;
         i.bytes[data + 2] = 250;
     },
     "past its end"},
    {"record_header_past_the_record", "basic.db",
     [](Image& i) { i.bytes[i.firstCell("user_info") + 16] = 255; }, "header size"},
};

class DamageTest : public testing::TestWithParam<DamageCase> {};

TEST_P(DamageTest, OpenFailsAndSaysWhy) {
    Image image(GetParam().file);
    GetParam().damage(image);
    // Named after the case, so that cases running at the same time do not share a file.
    const fs::path path =
        fs::path(ORV_BINARY_DIR) / (std::string("damaged-") + GetParam().name + ".db");
    {
        // The block closes the stream, which flushes the bytes to disk before open reads them.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.bytes.data()),
                  static_cast<std::streamsize>(image.bytes.size()));
    }
    sqliteplus::SqliteConnection db;
    try {
        db.open(path.string());
        ADD_FAILURE() << "opened a damaged file";
    } catch (const sqliteplus::ConnectionException& e) {
        // rfind from position 0 matches only at the start: the message must begin with this
        // prefix, while the case's own words may stand anywhere.
        EXPECT_EQ(e.message.rfind("database disk image is malformed: ", 0), 0u) << e.message;
        EXPECT_NE(e.message.find(GetParam().says), std::string::npos) << e.message;
    }
    // A failed open must leave the connection closed, not half set up.
    EXPECT_FALSE(db.isOpen());
    fs::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Mutations, DamageTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same file undamaged opens: the finders above point at live structures.
TEST(DamageTest, TheUndamagedFilesOpen) {
    // These are the files kCases names. A case on another file needs it listed here too, or its
    // failure to open would not show that the mutation caused it.
    for (const char* name : {"basic.db", "overflow.db"}) {
        sqliteplus::SqliteConnection db;
        EXPECT_NO_THROW(db.open(testsupport::dataPath(name))) << name;
    }
}

}  // namespace
