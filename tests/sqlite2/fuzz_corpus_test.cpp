// Replays the kept fuzz corpus (tests/data/fuzz-corpus, inputs that the
// fuzzer found worth keeping, see scripts/fuzz reader) through the reader and
// the import: each input imports into a copy that the engine checks as
// sound, or fails with ConnectionException.  Both kept corpora of SQLite 2
// files (the reader's and the copy's, scripts/fuzz copy) are also imported
// both ways, page by page and through the engine's own statements: the two
// fail alike or give equal copies (as fuzz/copy_fuzzer.cpp checks).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "db/import.h"
#include "db/sqlite2/image.h"
#include "db/sqliteplus.h"
#include "model/schema.h"
#include "rows.h"
#include "support/copy_check.h"

namespace {

namespace fs = std::filesystem;

TEST(FuzzCorpusTest, EveryInputImportsOrFailsCleanly) {
    const fs::path dir = testsupport::dataPath("fuzz-corpus");
    size_t inputs = 0, imported = 0;
    testing::internal::CaptureStderr();  // the lines of the tables left out
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        ++inputs;
        try {
            sqlite3* db = sqliteplus::detail::importCopyOf(
                sqliteplus::sqlite2::FileImage::fromBytes(bytes.data(), bytes.size()),
                schema::importPlan());
            ASSERT_NE(db, nullptr);
            EXPECT_EQ(testsupport::integrityFaults(db), std::vector<std::string>{}) << entry.path();
            EXPECT_EQ(testsupport::indexLayoutFaults(db), std::vector<std::string>{})
                << entry.path();
            sqlite3_close_v2(db);
            ++imported;
        } catch (const sqliteplus::ConnectionException& e) {
            EXPECT_FALSE(e.message.empty()) << entry.path();
        } catch (const std::exception& e) {
            ADD_FAILURE() << entry.path() << ": " << e.what();
        }
    }
    testing::internal::GetCapturedStderr();
    EXPECT_GT(inputs, 10u);
    EXPECT_GT(imported, 0u);
    EXPECT_LT(imported, inputs);
}

TEST(FuzzCorpusTest, EveryInputGivesTheSameCopyBothWays) {
    using sqliteplus::detail::CopyMethod;
    size_t inputs = 0, imported = 0;
    testing::internal::CaptureStderr();
    for (const char* corpus : {"fuzz-corpus", "fuzz-copy-corpus"}) {
        const fs::path dir = testsupport::dataPath(corpus);
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
        for (const auto& entry : fs::directory_iterator(dir)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
            SCOPED_TRACE(entry.path().string());
            auto import = [&](CopyMethod method) -> sqlite3* {
                try {
                    return sqliteplus::detail::importCopyOf(
                        sqliteplus::sqlite2::FileImage::fromBytes(bytes.data(), bytes.size()),
                        schema::importPlan(), method);
                } catch (const sqliteplus::ConnectionException&) {
                    return nullptr;
                }
            };
            sqlite3* written = import(CopyMethod::Written);
            sqlite3* reference = import(CopyMethod::Reference);
            ++inputs;
            EXPECT_EQ(written != nullptr, reference != nullptr);
            if (written && reference) {
                ++imported;
                EXPECT_EQ(testsupport::integrityFaults(written), std::vector<std::string>{});
                EXPECT_EQ(testsupport::indexLayoutFaults(written), std::vector<std::string>{});
                EXPECT_EQ(testsupport::copyDifferences(written, reference),
                          std::vector<std::string>{});
            }
            sqlite3_close_v2(written);
            sqlite3_close_v2(reference);
        }
    }
    testing::internal::GetCapturedStderr();
    EXPECT_GT(inputs, 10u);
    EXPECT_GT(imported, 0u);
}

}  // namespace
