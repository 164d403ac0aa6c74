// The host program's values read from Wine's user.reg: the format's
// escapes and value notations, letter case, the size limit, damaged files,
// and that the file is only ever read.
#include "app/registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "support/fixtures.h"
#include "support/wine_prefix.h"

namespace {

using app::HostRegistry;
using testsupport::hostKey;
using testsupport::WinePrefix;

// One row of the table: what the file holds, which value is asked for, and what the lookup must
// give.
struct ValueCase {
    const char* name;
    std::string userReg;  // after the file's header; empty: no user.reg at all
    const char* subkey;
    const char* valueName;
    bool found;
    // Expected text in UTF-8. It is compared only when found is true; the other rows leave it
    // empty, because the test then expects the caller's default instead.
    std::string text;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in its
// messages instead of the struct's raw bytes, so it has to stay in the same namespace as
// ValueCase.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class RegistryValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(RegistryValue, ReadsWhatTheHostStored) {
    const ValueCase& c = GetParam();
    WinePrefix prefix;
    if (!c.userReg.empty()) prefix.writeUserReg(c.userReg);
    HostRegistry registry(prefix.root().string());
    // The last argument lets the open succeed although the key, or the whole file, is absent. With
    // false, rows such as NoUserReg and KeyAbsent would stop at this assertion and never reach
    // readString.
    ASSERT_TRUE(registry.openSoftwareKey(app::kHostVendor, app::kHostProduct, true));
    // Neither the default nor any row's text, so a lookup that returns false but leaves the output
    // untouched is caught: a miss has to overwrite it with the default.
    std::string out = "stale";
    EXPECT_EQ(registry.readString(c.subkey, c.valueName, "(default)", out), c.found);
    EXPECT_EQ(out, c.found ? c.text : "(default)");
}

// Joins n copies of the unit, giving an empty string for n = 0. A unit may be a whole escape: 511
// copies of \x6f22 are 3066 characters in the file but 511 once decoded.
std::string repeat(const std::string& unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += unit;
    return out;
}

const std::string kConfig = hostKey("config");
// The four backslashes are two in the file, where a doubled backslash stands for one. The rows
// therefore look this key up as settings\1, written with two in the source.
const std::string kUser = hostKey("settings\\\\1");

// A hex escape takes up to four digits, so \x00312 is \x0031 ("1") followed by a plain "2". The
// octal \101 is "A", and an unknown escape such as \q gives the letter itself. The hex(1) bytes
// are UTF-16 with the low byte first: 41,00 is "A", and the final 00,00 ends the text. The length
// limit counts UTF-16 units, not bytes: 511 kanji pass at 1533 bytes of UTF-8, while 510 letters
// plus a surrogate pair make 512 units and fail. A damaged later line for a name also hides its
// earlier good value.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryValue,
    ::testing::Values(
        ValueCase{"PlainString", kConfig + "\"database-path\"=\"C:\\\\orv\\\\data.db\"\n", "config",
                  "database-path", true, "C:\\orv\\data.db"},
        ValueCase{"NamesIgnoreLetterCase",
                  "\n[software\\\\QUENBY presents\\\\orv7\\\\Config] 1\n\"Database-PATH\"=\"x\"\n",
                  "CONFIG", "database-path", true, "x"},
        ValueCase{"JapaneseAsHexEscapes",
                  kUser + "\"user-name\"=\"\\x7530\\x4e2d\\x592a\\x90ce\"\n", "settings\\1",
                  "user-name", true, "田中太郎"},
        ValueCase{"HexEscapeTakesAtMostFourDigits",
                  kUser + "\"user-name\"=\"\\x5c71\\x7530\\x00312\"\n", "settings\\1", "user-name",
                  true, "山田12"},
        ValueCase{"ShortHexEscape", kUser + "\"user-name\"=\"Ren\\x00e9e Caf\\xe9\"\n",
                  "settings\\1", "user-name", true, "Renée Café"},
        ValueCase{"SurrogatePair", kUser + "\"user-name\"=\"\\xd83d\\xde00\"\n", "settings\\1",
                  "user-name", true, "\xF0\x9F\x98\x80"},
        ValueCase{"RawUtf8", kUser + "\"user-name\"=\"鈴木\"\n", "settings\\1", "user-name", true,
                  "鈴木"},
        ValueCase{"OtherEscapes", kConfig + "\"last-section\"=\"a\\\\b\\\"c\\nd\\te\\101\\q\"\n",
                  "config", "last-section", true, "a\\b\"c\nd\teAq"},
        ValueCase{"EndsAtTheFirstNul", kConfig + "\"last-section\"=\"ab\\0cd\"\n", "config",
                  "last-section", true, "ab"},
        ValueCase{"ExpandString", kConfig + "\"database-path\"=str(2):\"%USERPROFILE%\\\\a.db\"\n",
                  "config", "database-path", true, "%USERPROFILE%\\a.db"},
        ValueCase{"StringInHexNotation",
                  kConfig + "\"last-section\"=hex(1):41,00,42,00,\\\n  43,00,00,00\n", "config",
                  "last-section", true, "ABC"},
        ValueCase{"DwordIsNotAString", kConfig + "\"last-section\"=dword:00000010\n", "config",
                  "last-section", false, ""},
        ValueCase{"MultiStringIsNotAString", kConfig + "\"last-section\"=str(7):\"a\\0b\\0\"\n",
                  "config", "last-section", false, ""},
        ValueCase{"UnnamedValue", kConfig + "@=\"unnamed\"\n", "config", "", true, "unnamed"},
        ValueCase{"LaterValueWins",
                  kConfig + "\"last-section\"=\"old\"\n" + kConfig + "\"last-section\"=\"new\"\n",
                  "config", "last-section", true, "new"},
        ValueCase{
            "CrLfLineEnds",
            "\r\n[Software\\\\Quenby Presents\\\\ORV7\\\\config] 1\r\n\"last-section\"=\"5\"\r\n",
            "config", "last-section", true, "5"},
        ValueCase{"LongestValue", kConfig + "\"database-path\"=\"" + repeat("a", 511) + "\"\n",
                  "config", "database-path", true, repeat("a", 511)},
        ValueCase{"LongestJapaneseValue",
                  kConfig + "\"database-path\"=\"" + repeat("\\x6f22", 511) + "\"\n", "config",
                  "database-path", true, repeat("漢", 511)},
        ValueCase{"OneUnitTooLong", kConfig + "\"database-path\"=\"" + repeat("a", 512) + "\"\n",
                  "config", "database-path", false, ""},
        ValueCase{"SurrogatesCountAsTwoUnits",
                  kConfig + "\"database-path\"=\"" + repeat("a", 510) + "\\xd83d\\xde00\"\n",
                  "config", "database-path", false, ""},
        ValueCase{"SixHundredCharacters",
                  kConfig + "\"database-path\"=\"" + repeat("b", 600) + "\"\n", "config",
                  "database-path", false, ""},
        ValueCase{"NoUserReg", "", "config", "database-path", false, ""},
        ValueCase{"KeyAbsent",
                  "\n[Software\\\\Other\\\\ORV7\\\\config] 1\n\"database-path\"=\"x\"\n", "config",
                  "database-path", false, ""},
        ValueCase{"ValueAbsent", kConfig + "\"database\"=\"x\"\n", "config", "database-path", false,
                  ""},
        ValueCase{"SubkeyOfOtherName", kConfig + "\"user-name\"=\"x\"\n", "settings\\1",
                  "user-name", false, ""},
        ValueCase{"DeeperKeyIsNotTheSubkey",
                  hostKey("config\\\\deeper") + "\"database-path\"=\"x\"\n", "config",
                  "database-path", false, ""},
        ValueCase{"UnterminatedValue",
                  kConfig + "\"last-section\"=\"ok\"\n\"last-section\"=\"broken\n", "config",
                  "last-section", false, ""},
        ValueCase{"UnterminatedKeyLoses",
                  "\n[Software\\\\Quenby Presents\\\\ORV7\\\\config\n\"last-section\"=\"x\"\n",
                  "config", "last-section", false, ""},
        ValueCase{"GarbageLinesAreSkipped",
                  kConfig + "garbage line\n\"broken name=\"x\"\n\"last-section\" = \"kept\"\n=\n",
                  "config", "last-section", true, "kept"},
        ValueCase{"ValueBeforeAnyKeyIsIgnored", "\"last-section\"=\"x\"\n", "config",
                  "last-section", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Three contents without the expected header: another format's header above an otherwise proper
// key, binary garbage, and nothing at all. The first shows that the header decides, since the path
// below it must not be read.
TEST(HostRegistry, NotARegistryFileReadsAsEmpty) {
    WinePrefix prefix;
    for (const std::string& text :
         {std::string("REGEDIT4\n") + hostKey("config") + "\"database-path\"=\"x\"\n",
          std::string("\x01\xff\xfe garbage \x80\x80\n[[[\n\"\"\"==\\"), std::string()}) {
        testsupport::writeFile(prefix.userReg(), text);
        HostRegistry registry(prefix.root().string());
        // Both opens use the same object: the absent key is first reported as missing, and that
        // failure must not prevent the creating open that follows. The getters then answer with
        // empty strings.
        EXPECT_FALSE(registry.openSoftwareKey(app::kHostVendor, app::kHostProduct, false));
        EXPECT_TRUE(registry.openSoftwareKey(app::kHostVendor, app::kHostProduct, true));
        EXPECT_EQ(registry.getDatabasePath(), "");
        EXPECT_EQ(registry.getDefaultUserName(), "");
        EXPECT_EQ(registry.getLastSection(), "");
    }
}

// One object goes through all the opens, so each step starts from the state the previous one left;
// reordering them changes what is tested.
TEST(HostRegistry, OpenFindsTheKeyButNeverCreatesIt) {
    WinePrefix prefix;
    prefix.writeUserReg(hostKey("settings\\\\1") + "\"user-name\"=\"x\"\n");
    HostRegistry registry(prefix.root().string());
    // The host key itself has no section: a key below it proves it exists.
    EXPECT_TRUE(
        registry.open("software\\quenby presents\\orv7", app::RegistryRoot::CurrentUser, false));
    // The getter works from the key just opened and finds the name under settings\1, although the
    // path was given in lower case.
    EXPECT_EQ(registry.getDefaultUserName(), "x");
    EXPECT_FALSE(
        registry.open("Software\\Quenby Presents\\ORV8", app::RegistryRoot::CurrentUser, false));
    // A failed open also drops the key that was open before: the name read a moment ago is now
    // empty, though the file still holds it.
    EXPECT_FALSE(registry.isOpen());
    EXPECT_EQ(registry.getDefaultUserName(), "");
    EXPECT_TRUE(
        registry.open("Software\\Quenby Presents\\ORV8", app::RegistryRoot::CurrentUser, true));
    // Opened with the create argument, an absent key counts as open but has no values.
    EXPECT_TRUE(registry.isOpen());
    EXPECT_EQ(registry.getDefaultUserName(), "");
    // A name that only starts like the key is another key.
    EXPECT_FALSE(
        registry.open("Software\\Quenby Presents\\ORV", app::RegistryRoot::CurrentUser, false));
    // The path comes to 30 + 240 = 270 characters.
    std::string tooLong = "Software\\Quenby Presents\\ORV7\\" + std::string(240, 'x');
    EXPECT_FALSE(registry.open(tooLong, app::RegistryRoot::CurrentUser, false));
}

// Takes the file's content, its time stamp and the names of everything in the prefix, uses the
// registry, then compares all three. The host key is absent and the open asks for creation, which
// is when a write would be most likely.
TEST(HostRegistry, TheRegistryFileIsNeverWritten) {
    WinePrefix prefix;
    prefix.writeUserReg("\n[Software\\\\Wine] 1\n\"x\"=\"y\"\n");  // no host key
    const std::string before = testsupport::readFile(prefix.userReg());
    // Access and modification time, both set far in the past. Rewriting the file with identical
    // bytes would pass the content comparison but move the modification time to the present.
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, prefix.userReg().c_str(), old, 0), 0);
    // Walks the whole prefix, so a stray temporary or lock file shows up in any folder. The names
    // are sorted because directory iteration has no fixed order.
    auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(prefix.root()))
            names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto filesBefore = listing();
    {
        // Lives in a block of its own so that its destructor has run before the checks; a write on
        // closing would be noticed too.
        HostRegistry registry(prefix.root().string());
        EXPECT_TRUE(registry.openSoftwareKey(app::kHostVendor, app::kHostProduct, true));
        registry.getDatabasePath();
        registry.getDefaultUserName();
        registry.getLastSection();
    }
    struct stat st {};
    ASSERT_EQ(::stat(prefix.userReg().c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(testsupport::readFile(prefix.userReg()), before);
    EXPECT_EQ(listing(), filesBefore);
}

// Changes the environment of the whole test process, so the old values must be put back at the
// end. The checks are EXPECT, not ASSERT, so a failure still reaches that code.
TEST(HostRegistry, PrefixComesFromWinePrefixOrHome) {
    const char* savedPrefix = std::getenv("WINEPREFIX");
    const char* savedHome = std::getenv("HOME");
    // Copied at once, because setenv may invalidate the text that getenv returned.
    std::string keepPrefix = savedPrefix ? savedPrefix : "", keepHome = savedHome ? savedHome : "";

    ::setenv("WINEPREFIX", "/somewhere/prefix", 1);
    EXPECT_EQ(HostRegistry::defaultWinePrefix(), "/somewhere/prefix");
    EXPECT_EQ(HostRegistry().winePrefix(), "/somewhere/prefix");
    ::setenv("WINEPREFIX", "", 1);
    ::setenv("HOME", "/home/someone", 1);
    // An empty WINEPREFIX counts as unset, and the prefix falls back to .wine below HOME.
    EXPECT_EQ(HostRegistry::defaultWinePrefix(), "/home/someone/.wine");

    // The old pointer is only tested for null here, to tell a variable that was unset from one
    // that was set but empty; the text comes from the copy.
    if (savedPrefix)
        ::setenv("WINEPREFIX", keepPrefix.c_str(), 1);
    else
        ::unsetenv("WINEPREFIX");
    if (savedHome)
        ::setenv("HOME", keepHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

}  // namespace
