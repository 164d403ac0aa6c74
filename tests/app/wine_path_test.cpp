// Windows paths of the host mapped into the Wine prefix: drive links, and
// names matched without regard to letter case as Windows matches them.
#include <gtest/gtest.h>

#include "app/registry.h"
#include "support/wine_prefix.h"

namespace {

using testsupport::WinePrefix;
namespace fs = std::filesystem;

// One host path and the Unix path it must map to, in a prefix that holds just the listed files.
struct PathCase {
    const char* name;
    std::vector<std::string> files;  // below drive_c
    std::string hostPath;
    std::string
        expected;  // below drive_c; "=" + text: exactly that text; "@" + text: below dosdevices
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class WindowsPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(WindowsPath, MapsToTheFileWindowsWouldOpen) {
    const PathCase& c = GetParam();
    WinePrefix prefix;
    for (const auto& f : c.files) prefix.makeFile(f);
    app::HostRegistry registry(prefix.root().string());
    std::string expected;
    // The first character selects how the expectation is read. "=orv.db" means orv.db unchanged,
    // and "=" alone means an empty result.
    if (c.expected.rfind("=", 0) == 0) {
        expected = c.expected.substr(1);
    } else if (c.expected.rfind("@", 0) == 0) {
        // Built as plain text because the target need not exist: "@d:/x.db" becomes
        // dosdevices/d:/x.db below the prefix root.
        expected = (prefix.root() / "dosdevices").string() + "/" + c.expected.substr(1);
    } else {
        // canonical resolves symbolic links and throws if the file is missing, so such a case must
        // list its expected file in files.
        expected = fs::canonical(prefix.driveC() / c.expected).string();
    }
    EXPECT_EQ(registry.toUnixPath(c.hostPath), expected);
}

// In DotAndDotDot the folder x does not exist, yet the ".." after it cancels it, leaving a/b/c.db.
// In MissingFileKeepsTheRestAsWritten, USERS and Me take the case found on disk, while Gone and
// X.db match nothing and keep their own.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsPath,
    ::testing::Values(
        PathCase{"SameCase",
                 {"users/me/orv/data.db"},
                 "C:\\users\\me\\orv\\data.db",
                 "users/me/orv/data.db"},
        PathCase{"OtherCase",
                 {"users/me/Orvalis Data/study.db"},
                 "c:\\Users\\ME\\orvalis data\\STUDY.DB",
                 "users/me/Orvalis Data/study.db"},
        PathCase{"ForwardSlashesAndDoubledSeparators", {"a/b.db"}, "C:/A//B.DB", "a/b.db"},
        PathCase{"DotAndDotDot", {"a/b/c.db"}, "C:\\a\\x\\..\\.\\B\\c.db", "a/b/c.db"},
        PathCase{
            "ExactNameBeforeOtherCase", {"data/X.db", "data/x.db"}, "C:\\data\\x.db", "data/x.db"},
        PathCase{
            "JapaneseNames", {"ユーザー/学習.db"}, "C:\\ユーザー\\学習.db", "ユーザー/学習.db"},
        PathCase{"MissingFileKeepsTheRestAsWritten",
                 {"users/me/keep"},
                 "C:\\USERS\\Me\\Gone\\X.db",
                 "@c:/users/me/Gone/X.db"},
        PathCase{"DriveWithoutLink", {}, "D:\\x.db", "@d:/x.db"},
        PathCase{"UnixPathAsItIs", {}, "/home/me/orv.db", "=/home/me/orv.db"},
        PathCase{"RelativePathAsItIs", {}, "orv.db", "=orv.db"},
        PathCase{"EmptyPathStaysEmpty", {}, "", "="}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowsPath, RegistryDatabasePathIsMapped) {
    WinePrefix prefix;
    fs::path db = prefix.makeFile("Users/Me/ORV/Study.db");
    // Each name after the drive differs in case from the file made above, so the final check needs
    // the caseless match.
    prefix.writeUserReg(testsupport::hostKey("config") +
                        "\"database-path\"=\"C:\\\\users\\\\me\\\\orv\\\\study.DB\"\n");
    app::HostRegistry registry(prefix.root().string());
    ASSERT_TRUE(registry.openSoftwareKey(app::kHostVendor, app::kHostProduct, false));
    // getString returns the stored Windows path with its case untouched; the mapping to a Unix
    // path shows only in getDatabasePath.
    EXPECT_EQ(registry.getString(app::kConfigSubkey, app::kDatabasePathValue, ""),
              "C:\\users\\me\\orv\\study.DB");
    EXPECT_EQ(registry.getDatabasePath(), fs::canonical(db).string());
}

}  // namespace
