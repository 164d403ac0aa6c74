// Replays the kept corpora of two fuzzers.  user.reg (scripts/fuzz registry):
// every input must parse without a crash, the same way twice, into no more
// value data than the input could describe (each byte of text makes at
// most one UTF-16 unit).  Hot journals (scripts/fuzz journal): every input,
// rolled back over empty.db, must give an image no larger than the file
// and the journal together, which then imports into a copy the engine
// checks as sound, or fails with ConnectionException.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "app/wine_registry.h"
#include "db/import.h"
#include "db/sqlite2/journal.h"
#include "db/sqliteplus.h"
#include "model/schema.h"
#include "support/copy_check.h"
#include "support/fixtures.h"

namespace {

namespace fs = std::filesystem;

bool same(const app::WineRegistryKeys& a, const app::WineRegistryKeys& b) {
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i->first != j->first || i->second.size() != j->second.size()) return false;
        for (auto v = i->second.begin(), w = j->second.begin(); v != i->second.end(); ++v, ++w)
            if (v->first != w->first || v->second.type != w->second.type ||
                v->second.bytes != w->second.bytes)
                return false;
    }
    return true;
}

TEST(RegistryCorpus, EveryInputParsesWithinBounds) {
    const fs::path dir = testsupport::dataPath("fuzz-registry-corpus");
    ASSERT_TRUE(fs::is_directory(dir));
    size_t inputs = 0, parsed = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string text = testsupport::readFile(entry.path());
        SCOPED_TRACE(entry.path().filename().string());
        app::WineRegistryKeys keys, again;
        bool ok = app::parseWineRegistry(text, "", keys);
        EXPECT_EQ(app::parseWineRegistry(text, "", again), ok);
        EXPECT_TRUE(same(keys, again));
        size_t values = 0, bytes = 0;
        for (const auto& [path, key] : keys) {
            EXPECT_LE(path.size(), text.size());
            for (const auto& [name, value] : key) {
                ++values;
                bytes += value.bytes.size();
            }
        }
        EXPECT_LE(bytes, 2 * text.size() + 2 * values);
        ++inputs;
        parsed += ok;
    }
    EXPECT_GT(inputs, 0u);
    EXPECT_GT(parsed, 0u) << "no input of the corpus is a registry file";
}

TEST(JournalCorpus, EveryInputRollsBackWithinBounds) {
    const fs::path dir = testsupport::dataPath("fuzz-journal-corpus");
    ASSERT_TRUE(fs::is_directory(dir));
    const std::string host = testsupport::readFile(testsupport::dataPath("empty.db"));
    size_t inputs = 0, hot = 0, imported = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string journal = testsupport::readFile(entry.path());
        SCOPED_TRACE(entry.path().filename().string());
        auto image = sqliteplus::sqlite2::FileImage::fromBytes(
            reinterpret_cast<const uint8_t*>(host.data()), host.size());
        ++inputs;
        try {
            auto replay = sqliteplus::sqlite2::rollBackJournal(image, journal);
            hot += replay.hot;
            EXPECT_LE(image.size(), host.size() + journal.size());
            sqlite3* db = sqliteplus::detail::importCopyOf(std::move(image), schema::importPlan());
            EXPECT_EQ(testsupport::integrityFaults(db), std::vector<std::string>{});
            sqlite3_close_v2(db);
            ++imported;
        } catch (const sqliteplus::ConnectionException&) {
        }
    }
    EXPECT_GT(inputs, 0u);
    EXPECT_GT(hot, 0u) << "no input of the corpus is a hot journal";
    EXPECT_GT(imported, 0u) << "no input of the corpus gives a readable database";
}

}  // namespace
