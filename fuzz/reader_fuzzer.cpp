// libFuzzer target: the SQLite 2 reader and the import into SQLite 3 over
// arbitrary bytes.  Every input must either import or fail with
// ConnectionException; the sanitizers catch everything else.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>

#include "db/import.h"
#include "db/sqlite2/image.h"
#include "db/sqliteplus.h"
#include "model/schema.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        sqlite3* db = sqliteplus::detail::importSqlite2Image(
            sqliteplus::sqlite2::FileImage::copyOf(data, size), schema::importPlan());
        sqlite3_close_v2(db);
    } catch (const sqliteplus::ConnectionException&) {
    }
    return 0;
}
