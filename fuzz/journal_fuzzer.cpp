// libFuzzer target: a hot journal of arbitrary bytes rolled back over a
// golden host file, then the import of what results.  Every input must
// either import into a copy the engine checks as sound (PRAGMA
// integrity_check) or fail with ConnectionException; the sanitizers catch
// everything else.  The host file (ORV_FUZZ_HOST_FILE) is read once.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "db/import.h"
#include "db/sqlite2/journal.h"
#include "db/sqliteplus.h"
#include "model/schema.h"
#include "tests/support/copy_check.h"

namespace {

const std::vector<uint8_t>& hostFile() {
    static const std::vector<uint8_t> bytes = [] {
        std::ifstream in(ORV_FUZZ_HOST_FILE, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t>& host = hostFile();
    auto image = sqliteplus::sqlite2::FileImage::fromBytes(host.data(), host.size());
    try {
        sqliteplus::sqlite2::rollBackJournal(
            image, std::string_view(reinterpret_cast<const char*>(data), size));
        sqlite3* db = sqliteplus::detail::importCopyOf(std::move(image), schema::importPlan());
        const auto faults = testsupport::integrityFaults(db);
        sqlite3_close_v2(db);
        for (const std::string& fault : faults)
            std::fprintf(stderr, "journal_fuzzer: %s\n", fault.c_str());
        if (!faults.empty()) std::abort();
    } catch (const sqliteplus::ConnectionException&) {
    }
    return 0;
}
