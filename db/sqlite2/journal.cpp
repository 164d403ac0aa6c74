// rollBackJournal: the in-memory replay of an SQLite 2 rollback journal.
// See journal.h for the layout and the rules.
#include "db/sqlite2/journal.h"

#include <fmt/format.h>

#include <cstring>

#include "db/sqlite2/reader.h"

namespace sqliteplus::sqlite2 {
namespace {

constexpr uint8_t kMagicPrefix[7] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63};
constexpr uint8_t kLastMagicByte[3] = {0xd4, 0xd5, 0xd6};  // formats 1, 2, 3
constexpr size_t kMagicSize = 8;

// Format 1 wrote its integers in the writing machine's order: the order of
// the database's own header integers (little-endian when page 1 does not
// tell).
bool databaseIsBigEndian(const FileImage& image) {
    return image.size() >= 52 && le32(image.data() + 48) != kDatabaseMagic &&
           be32(image.data() + 48) == kDatabaseMagic;
}

// Cuts or grows (with zeros) the image to `size` bytes.
void resize(FileImage& image, size_t size) {
    if (size <= image.size()) {
        image.shrink(size);
        return;
    }
    FileImage grown(size);
    if (image.size()) std::memcpy(grown.data(), image.data(), image.size());
    std::memset(grown.data() + image.size(), 0, size - image.size());
    image = std::move(grown);
}

}  // namespace

JournalReplay rollBackJournal(FileImage& image, std::string_view journal) {
    JournalReplay result;
    const auto* bytes = reinterpret_cast<const uint8_t*>(journal.data());
    const size_t size = journal.size();
    if (size < kMagicSize || std::memcmp(bytes, kMagicPrefix, sizeof kMagicPrefix) != 0)
        return result;
    int format = 0;
    for (int f = 1; f <= 3; ++f)
        if (bytes[7] == kLastMagicByte[f - 1]) format = f;
    if (format == 0) return result;

    const bool bigEndian = format >= 2 || databaseIsBigEndian(image);
    auto u32 = [&](size_t offset) {
        return bigEndian ? be32(bytes + offset) : le32(bytes + offset);
    };
    const size_t headerSize = format == 3 ? 20 : 12;
    const size_t recordSize = 4 + kPageSize + (format == 3 ? 4 : 0);
    if (size < headerSize) return result;

    const size_t recordsInFile = (size - headerSize) / recordSize;
    size_t records = recordsInFile;
    uint32_t checksumInit = 0;
    if (format == 3) {
        const uint32_t count = u32(8);
        if (count != 0xffffffff) records = count;
        checksumInit = u32(12);
    }
    const uint32_t originalPages = u32(format == 3 ? 16 : 8);

    // Pages beyond the file's end can only come from the journal; a size
    // that neither could fill is no size the host ever had.
    const size_t filePages = image.size() / kPageSize;
    if (originalPages > filePages + recordsInFile)
        malformed(
            fmt::format("the journal gives the database {} pages, more than its {} pages "
                        "and the journal's {} records hold",
                        originalPages, filePages, recordsInFile));

    result.hot = true;
    result.format = format;
    result.originalPages = originalPages;
    resize(image, size_t{originalPages} * kPageSize);

    for (size_t i = 0; i < records; ++i) {
        const size_t at = headerSize + i * recordSize;
        if (at + recordSize > size) break;  // a short record: the journal ends here
        const uint32_t pageNumber = u32(at);
        if (pageNumber == 0) break;
        if (pageNumber > originalPages) continue;
        if (format == 3 && u32(at + 4 + kPageSize) != checksumInit + pageNumber) break;
        std::memcpy(image.data() + size_t{pageNumber - 1} * kPageSize, bytes + at + 4, kPageSize);
        ++result.restored;
    }
    return result;
}

}  // namespace sqliteplus::sqlite2
