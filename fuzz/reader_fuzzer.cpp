// libFuzzer target: the SQLite 2 reader and the import into SQLite 3 over
// arbitrary bytes.  Every input must either import into a copy the engine
// checks as sound (PRAGMA integrity_check) or fail with ConnectionException;
// the sanitizers catch everything else.  fuzz/copy_fuzzer.cpp also compares
// the copy with the engine's own.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "db/import.h"
#include "db/sqlite2/image.h"
#include "db/sqliteplus.h"
#include "model/schema.h"
#include "tests/support/copy_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        sqlite3* db = sqliteplus::detail::importCopyOf(
            sqliteplus::sqlite2::FileImage::fromBytes(data, size), schema::importPlan());
        const auto faults = testsupport::integrityFaults(db);
        sqlite3_close_v2(db);
        for (const std::string& fault : faults)
            std::fprintf(stderr, "reader_fuzzer: %s\n", fault.c_str());
        if (!faults.empty()) std::abort();
    } catch (const sqliteplus::ConnectionException&) {
    }
    return 0;
}
