// The record encoder's one out-of-line entry; see sqlite3_record.h.
#include "db/sqlite3_record.h"

namespace sqliteplus::detail {

void appendRecord(std::string& out, std::span<const RecordValue> values) {
    const RecordSize size = measureRecord(values);
    const size_t start = out.size();
    out.resize(start + size.total);
    writeRecord(reinterpret_cast<unsigned char*>(out.data() + start), size, values);
}

}  // namespace sqliteplus::detail
