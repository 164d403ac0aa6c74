// The start-up steps without the window: the database named by --database
// or by the host's registry in its Wine prefix, the settings loaded only
// after it opened, and the settings file's place.
#include "app/startup.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "app/paths.h"
#include "db/query.h"
#include "support/fixtures.h"
#include "support/host_file.h"
#include "support/wine_prefix.h"

namespace {

namespace fs = std::filesystem;
using testsupport::hostKey;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::WinePrefix;
using testsupport::writeFile;

// A host database below drive_c, built from the basic fixture.
fs::path makeHostDatabase(const WinePrefix& prefix, const std::string& relative) {
    fs::path path = prefix.makeFile(relative);
    testsupport::buildHostFile(readFile(testsupport::dataPath("basic.sql")), path);
    return path;
}

// Needs an open connection, so call it only after start() or openDatabase() has succeeded. The
// tests ask just for a count above 0, which shows that the fixture's table can be read without
// tying them to its number of rows.
int32_t userCount(app::AppContext& app) {
    return sqliteplus::getSqlInt(app.connection.createStatement(),
                                 "SELECT count(*) FROM user_info");
}

TEST(Startup, OpensTheRegistrysDatabaseThenLoadsAndSavesTheSettings) {
    WinePrefix prefix;
    makeHostDatabase(prefix, "users/Me/Orvalis/Study.db");
    // The registry spells the path in another letter case than the file made above, and it must be
    // found all the same, as on Windows. The text is escaped twice: four backslashes here are two
    // in user.reg and one in the path. The \x sequences are UTF-16 code units in the registry's
    // own notation, so \x82f1\x5358\x8a9e must be read as 英単語.
    prefix.writeUserReg(hostKey("config") +
                        "\"database-path\"=\"C:\\\\Users\\\\me\\\\ORVALIS\\\\study.db\"\n"
                        "\"last-section\"=\"\\x82f1\\x5358\\x8a9e/1\"\n" +
                        hostKey("settings\\\\1") + "\"user-name\"=\"\\x7530\\x4e2d\"\n");
    TempDir dir;
    const fs::path ini = dir / "option.ini";
    writeFile(ini, "[Tamo]\nclipboard-copytime-history0=1700000000\n");

    app::AppContext app(prefix.root().string());
    std::string error;
    // With nullopt for the option, the database can come only from the registry. ASSERT stops the
    // test here because the checks below query the connection.
    ASSERT_TRUE(app.start(std::nullopt, error, ini.string())) << error;
    EXPECT_TRUE(app.connection.isOpen());
    EXPECT_GT(userCount(app), 0);
    EXPECT_EQ(app.registry.getDefaultUserName(), "田中");
    EXPECT_EQ(app.registry.getLastSection(), "英単語/1");
    EXPECT_EQ(app.settings.filePath(), ini.string());
    EXPECT_EQ(app.settings.section(), "Tamo");
    EXPECT_TRUE(app.settings.includeUnlearned.value);
    EXPECT_EQ(app.settings.copyTimeHistory[0].value, 1700000000);
    EXPECT_EQ(app.settings.copyTimeHistory[1].value, -1);

    // Changes one value in memory and saves. The flag's key was not in the file and now appears as
    // 0, the loaded history 0 keeps its number, and history 9, which was missing as well, is
    // written as its default, -1.
    app.settings.includeUnlearned.value = false;
    ASSERT_TRUE(app.saveSettings());
    const std::string saved = readFile(ini);
    EXPECT_NE(saved.find("include-nonreply-questions-to-lowrate-count=0\n"), std::string::npos);
    EXPECT_NE(saved.find("clipboard-copytime-history0=1700000000\n"), std::string::npos);
    EXPECT_NE(saved.find("clipboard-copytime-history9=-1\n"), std::string::npos);
}

// The one update of the settings file, the window's and --record-copy's: the
// file read afresh, the change made on what it holds, the keys asked for
// written; nothing written when the file is not known or cannot be read.
TEST(SettingsUpdate, ReadsAfreshAndWritesTheKeysAskedFor) {
    TempDir dir;
    const fs::path ini = dir / "option.ini";
    const std::string flagKey = app::SettingsStore::kIncludeUnlearnedKey;
    // Counts the calls of the callback, so that the last part can tell a change that was never
    // asked for from one that was made and then not written.
    int changes = 0;
    // Entry 2 is computed from entry 1, so the result shows which state the callback saw. With the
    // freshly read 40 it becomes 41; with the values loaded earlier, where entry 1 was missing and
    // so -1, it would become 0.
    const auto record = [&changes](app::SettingsStore& store) {
        ++changes;
        store.copyTimeHistory[2].value = store.copyTimeHistory[1].value + 1;
    };
    {
        app::AppContext app(dir.path().string());  // no host registry
        // Nothing was loaded, so the context has no settings file yet. The update must fail with a
        // reason and must not create option.ini in the folder.
        EXPECT_FALSE(app.writeSettingsUpdate(record, app::SettingsKeys::All));
        EXPECT_FALSE(app.updateFailure().empty());
        EXPECT_FALSE(fs::exists(ini));
    }
    // CopyHistory leaves the flag's key out of the file, while All writes it even though the file
    // did not have it.
    const struct {
        app::SettingsKeys keys;
        bool flagWritten;
    } cases[] = {{app::SettingsKeys::CopyHistory, false}, {app::SettingsKeys::All, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flagWritten);
        writeFile(ini, "[Tamo]\nclipboard-copytime-history0=5\n");
        app::AppContext app(dir.path().string());
        ASSERT_TRUE(app.loadSettings(ini.string()));
        // Another program writes after this one loaded.
        writeFile(ini,
                  "[Tamo]\nclipboard-copytime-history0=5\nclipboard-copytime-history1=40\n"
                  "[Other]\nkept=yes\n");
        ASSERT_TRUE(app.writeSettingsUpdate(record, c.keys)) << app.updateFailure();
        const std::string saved = readFile(ini);
        EXPECT_NE(saved.find("clipboard-copytime-history1=40\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("clipboard-copytime-history2=41\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("[Other]\nkept=yes\n"), std::string::npos) << saved;
        // The flag is in neither text written above, so finding its key means that this update
        // wrote it.
        EXPECT_EQ(saved.find(flagKey) != std::string::npos, c.flagWritten) << saved;
    }
    // The file became a folder: not read, not changed, not written.
    app::AppContext app(dir.path().string());
    // Loading succeeds first, so the path is known and the failure below comes from reading the
    // file afresh, not from a missing path.
    ASSERT_TRUE(app.loadSettings(ini.string()));
    fs::remove(ini);
    fs::create_directory(ini);
    // The rounds above have already raised the counter, so it starts again from 0 for this check.
    changes = 0;
    EXPECT_FALSE(app.writeSettingsUpdate(record, app::SettingsKeys::All));
    EXPECT_EQ(changes, 0);
    EXPECT_NE(app.updateFailure().find(ini.string()), std::string::npos) << app.updateFailure();
    EXPECT_TRUE(fs::is_directory(ini));
}

// The registry names a database that does not exist, so opening can succeed only if the option is
// used. databasePath() must also hand the option back unchanged, not treat it as a Windows path.
TEST(Startup, DatabaseOptionWinsOverTheRegistry) {
    WinePrefix prefix;
    fs::path db = makeHostDatabase(prefix, "elsewhere/mine.db");
    prefix.writeUserReg(hostKey("config") + "\"database-path\"=\"C:\\\\missing.db\"\n");
    TempDir dir;
    app::AppContext app(prefix.root().string());
    EXPECT_EQ(app.databasePath(db.string()), db.string());
    std::string error;
    ASSERT_TRUE(app.openDatabase(db.string(), error)) << error;
    EXPECT_GT(userCount(app), 0);
}

// The starting state of one failing run. There is no field for the result, because each case must
// end the same way: one message, one diagnostic line and the settings file as it was.
struct FailureCase {
    const char* name;
    std::string userReg;                  // empty: no user.reg
    std::optional<std::string> database;  // the --database option
    std::optional<std::string> settings;  // option.ini before the run; nullopt: none
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class StartupFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StartupFailure, ReportsOnceAndLeavesTheSettingsAlone) {
    const FailureCase& c = GetParam();
    WinePrefix prefix;
    if (!c.userReg.empty()) prefix.writeUserReg(c.userReg);
    TempDir dir;
    const fs::path ini = dir / "option.ini";
    if (c.settings) writeFile(ini, *c.settings);

    app::AppContext app(prefix.root().string());
    std::string error;
    // Has to exist before start() runs, as the diagnostic goes to stderr during that call. The
    // text is taken right after it, ahead of the checks.
    testsupport::CaptureStream err(stderr);
    bool started = app.start(c.database, error, ini.string());
    const std::string diagnostic = err.text();
    EXPECT_FALSE(started);
    // The message for the user is the same for each cause; the diagnostic line on stderr is kept
    // apart from it.
    EXPECT_EQ(error, "Orvalis のデータベースを開けませんでした。");
    EXPECT_EQ(diagnostic.rfind("ConnectionException : ", 0), 0u) << diagnostic;
    EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 1);
    EXPECT_FALSE(app.saveSettings());
    // The path was passed to start(), yet the store has none: it is set only once the database is
    // open. That is also why saveSettings() just above returns false and cannot overwrite the
    // user's file with defaults.
    EXPECT_EQ(app.settings.filePath(), "");
    if (c.settings) {
        EXPECT_EQ(readFile(ini), *c.settings);
    } else {
        EXPECT_FALSE(fs::exists(ini));
    }
}

// The cases fail at different points: no registry at all, the key without database-path, a path to
// no file, a path with a name of 600 letters, and an option that names no file. Three of them have
// an option.ini that must stay byte for byte; the other two have none and must not gain one.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupFailure,
    ::testing::Values(
        FailureCase{"NoRegistry", "", std::nullopt, std::nullopt},
        FailureCase{"KeyWithoutPath", hostKey("config") + "\"last-section\"=\"x\"\n", std::nullopt,
                    "[Tamo]\nclipboard-copytime-history0=5\n"},
        FailureCase{"PathToNothing", hostKey("config") + "\"database-path\"=\"C:\\\\nothing.db\"\n",
                    std::nullopt, std::nullopt},
        FailureCase{
            "PathTooLong",
            hostKey("config") + "\"database-path\"=\"C:\\\\" + std::string(600, 'd') + "\"\n",
            std::nullopt, "; mine\n"},
        FailureCase{"OptionToNothing", "", std::string("/nonexistent/orv.db"), "[Tamo]\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets environment variables for the length of a scope and puts the former values back in the
// destructor, so one test's HOME or XDG_CONFIG_HOME does not reach the next. A null value removes
// the variable, which is not the same as setting it to "". The variables belong to the whole
// process, and each name should be given once per object, since the values are restored in the
// order they were saved.
class Environment {
  public:
    Environment(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (auto [name, value] : values) {
            const char* old = std::getenv(name);
            // Copied before the change, because the pointer from getenv may no longer be valid
            // after setenv or unsetenv. nullopt records that the variable was not set, so that the
            // destructor removes it again and does not leave it empty.
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
    }
    ~Environment() {
        for (auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(SettingsPath, BesideAWritableExecutableFolderElseInTheUsersConfiguration) {
    TempDir tmp;
    const std::string home = (tmp / "home").string();
    const std::string xdg = (tmp / "xdg").string();
    // Only the home folder is made. The xdg folder stays absent so that the checks below can tell
    // when something creates it.
    fs::create_directory(home);

    {
        Environment env{{"HOME", home.c_str()}, {"XDG_CONFIG_HOME", xdg.c_str()}};
        fs::create_directory(tmp / "portable");
        EXPECT_EQ(app::settingsFilePath((tmp / "portable").string()),
                  (tmp / "portable" / "option.ini").string());
        // A slash at the end of the folder must not be doubled in the result.
        EXPECT_EQ(app::settingsFilePath((tmp / "portable").string() + "/"),
                  (tmp / "portable" / "option.ini").string());
        EXPECT_FALSE(fs::exists(xdg)) << "nothing is created for a portable install";

        // A folder that cannot be written to (here: one that is not there).
        // Looking the file up creates nothing; its first save makes the
        // folder, private to the user.
        const std::string path = app::settingsFilePath((tmp / "gone").string());
        EXPECT_EQ(path, xdg + "/orvtamo/option.ini");
        EXPECT_FALSE(fs::exists(xdg));
        app::SettingsStore store;
        // The second argument is true here, unlike in the other tests, and the path's folder does
        // not exist yet. Loading must leave it so, and the save must create both xdg and orvtamo
        // in it.
        store.setFilePath(path, true);
        store.setSection(app::SettingsStore::kSection);
        store.loadAll();
        EXPECT_FALSE(fs::exists(xdg)) << "reading creates nothing";
        ASSERT_TRUE(store.saveAll()) << store.lastWriteError();
        EXPECT_TRUE(fs::is_regular_file(path));
        struct stat st {};
        ASSERT_EQ(::stat((xdg + "/orvtamo").c_str(), &st), 0);
        // The mask drops the file type bits and keeps the permissions; 0700 gives access to the
        // owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    // Unset, empty and relative values all count as not given, and the path falls back to .config
    // in the home folder. The cast is needed because a braced list in a range for must have one
    // element type, and a bare nullptr does not match the string literals.
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        Environment env{{"HOME", home.c_str()}, {"XDG_CONFIG_HOME", ignored}};
        EXPECT_EQ(app::settingsFilePath(""), home + "/.config/orvtamo/option.ini");
    }
    EXPECT_FALSE(fs::exists(home + "/.config"));
}

// An installed program (a bin folder beside the installed licence: the
// package, also unpacked elsewhere, or cmake --install) keeps its settings
// in the user's configuration even when its folder is writable (root); a
// bin folder without it is a portable copy.
TEST(SettingsPath, InstalledProgramNeverWritesBesideItself) {
    TempDir tmp;
    const std::string xdg = (tmp / "xdg").string();
    // The pointer from the temporary path is good until this declaration ends, which is enough, as
    // setenv copies the text into the environment.
    Environment env{{"HOME", (tmp / "home").c_str()}, {"XDG_CONFIG_HOME", xdg.c_str()}};
    for (const char* tree : {"usr", "opt/orvtamo"}) {
        const fs::path bin = tmp / tree / "bin";
        fs::create_directories(bin);
        EXPECT_FALSE(app::isInstalledDirectory(bin.string())) << tree;
        EXPECT_EQ(app::settingsFilePath(bin.string()), (bin / "option.ini").string()) << tree;
        fs::create_directories(tmp / tree / "share/doc/orvtamo");
        writeFile(tmp / tree / "share/doc/orvtamo/copyright", "GPL-3.0-or-later\n");
        // Asked with a slash at the end, where the check above had none; both forms must be
        // understood.
        EXPECT_TRUE(app::isInstalledDirectory(bin.string() + "/")) << tree;
        EXPECT_EQ(app::settingsFilePath(bin.string()), xdg + "/orvtamo/option.ini") << tree;
    }
}

TEST(SettingsPath, ExecutableFolderIsThisTestsFolder) {
    const std::string dir = app::executableDirectory();
    // back() on an empty string is undefined, so the test has to stop here if the folder is not
    // found.
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    // Holds only while the test program is built under the name app_tests. The names are joined
    // without a separator because the folder ends in a slash.
    EXPECT_TRUE(fs::exists(dir + "app_tests"));
    EXPECT_EQ(app::settingsFilePath(), dir + "option.ini");  // the build tree is writable
}

}  // namespace
