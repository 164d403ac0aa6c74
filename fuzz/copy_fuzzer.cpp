// libFuzzer target: the copy written page by page (db/sqlite3_copy.h)
// against the one the engine builds itself (the reference import,
// db/import.h), over arbitrary bytes imported as the program imports them.
// An input that one import refuses the other must refuse too; for one that
// imports, the written copy must pass the engine's integrity check, have
// every index as the writer assumes (BINARY, ascending, its columns then the
// row id) and equal the reference copy in its schema, its rows and every
// index's entries (tests/support/copy_check.h).  A difference aborts, with
// what differs on standard error (scripts/fuzz copy closes it while fuzzing;
// run the fuzzer on the artifact alone to read it).
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "db/import.h"
#include "db/sqlite2/image.h"
#include "db/sqliteplus.h"
#include "model/schema.h"
#include "tests/support/copy_check.h"

namespace {

using sqliteplus::detail::CopyMethod;

struct Copy {
    Copy(const uint8_t* data, size_t size, CopyMethod method) {
        try {
            db = sqliteplus::detail::importCopyOf(
                sqliteplus::sqlite2::FileImage::fromBytes(data, size), schema::importPlan(),
                method);
        } catch (const sqliteplus::ConnectionException& e) {
            failure = e.message;
        }
    }
    ~Copy() { sqlite3_close_v2(db); }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;

    sqlite3* db = nullptr;
    std::string failure;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Copy written(data, size, CopyMethod::Written);
    const Copy reference(data, size, CopyMethod::Reference);
    std::vector<std::string> faults;
    if (!written.db != !reference.db) {
        faults.push_back(written.db
                             ? "only the written copy imports; the reference: " + reference.failure
                             : "only the reference copy imports; the written: " + written.failure);
    } else if (written.db) {
        for (auto more :
             {testsupport::integrityFaults(written.db), testsupport::indexLayoutFaults(written.db),
              testsupport::integrityFaults(reference.db),
              testsupport::copyDifferences(written.db, reference.db)})
            faults.insert(faults.end(), more.begin(), more.end());
    }
    if (faults.empty()) return 0;
    for (const std::string& fault : faults)
        std::fprintf(stderr, "copy_fuzzer: %s\n", fault.c_str());
    std::abort();
}
