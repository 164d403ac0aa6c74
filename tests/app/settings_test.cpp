// Loading the eleven settings from option.ini as Windows reads such files,
// and what a save writes.
#include "app/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>

#include "support/fixtures.h"

namespace {

using app::SettingsStore;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Only names the file and the section. It neither creates option.ini nor reads it, so a test that
// looks at the loaded members must still call loadAll(), while the read and write calls by key can
// follow at once.
void pointAt(SettingsStore& store, const TempDir& dir) {
    store.setFilePath((dir / "option.ini").string());
    store.setSection(SettingsStore::kSection);
}

// One loaded value: the flag (entry -1) or history entry `entry`.
struct LoadCase {
    // Becomes the test's name suffix through the lambda at the end of the suite, so it must be
    // unique among the cases and hold only letters, digits and underscores, as GoogleTest demands.
    const char* name;
    std::optional<std::string> file;  // nullopt: no option.ini at all
    int entry;
    // For the flag, 0 means false and 1 means true; for a history entry it is the exact number
    // loadAll() must leave there.
    int32_t expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in a
// failure instead of a dump of the struct's bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class SettingsLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(SettingsLoad, ReadsTheValueWindowsWouldRead) {
    const LoadCase& c = GetParam();
    TempDir dir;
    // A case with nullopt leaves the folder empty, so loadAll() must then put the defaults over
    // the preset values: true for the flag and -1 for a history entry.
    if (c.file) writeFile(dir / "option.ini", *c.file);
    SettingsStore store;
    pointAt(store, dir);
    // Start from values no case expects, so a load that does nothing shows.
    store.includeUnlearned.value = c.expected == 0;
    for (auto& entry : store.copyTimeHistory) entry.value = 424242;
    store.loadAll();
    // The sign has to be looked at before the index is used, since -1 stands for the flag and is
    // not a position in copyTimeHistory.
    if (c.entry < 0) {
        EXPECT_EQ(store.includeUnlearned.value, c.expected != 0);
    } else {
        EXPECT_EQ(store.copyTimeHistory[c.entry].value, c.expected);
    }
}

// Spelled out here and not taken from SettingsStore, so a changed key name in the class makes
// these tests fail instead of passing along with it. Users' existing files hold this spelling.
const std::string kFlag = "include-nonreply-questions-to-lowrate-count";

// Three things give the default: a missing key, the word "default" and the number -2147483647.
// That number is matched exactly, so -2147483648, one lower, is kept as INT32_MIN. A text without
// digits is 0 and not the default, which is why "abc" gives 0 where "default" gives -1, and "=yes"
// turns the flag off where "=default" turns it on. Numbers too large for 32 bits are clamped:
// 99999999999 becomes 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLoad,
    ::testing::Values(
        LoadCase{"NoFileFlagDefaultsTrue", std::nullopt, -1, 1},
        LoadCase{"NoFileHistoryDefaultsEmpty", std::nullopt, 9, -1},
        LoadCase{"FlagZeroIsFalse", "[Tamo]\n" + kFlag + "=0\n", -1, 0},
        LoadCase{"FlagTwoIsTrue", "[Tamo]\n" + kFlag + "=2\n", -1, 1},
        LoadCase{"FlagWithoutDigitsIsFalse", "[Tamo]\n" + kFlag + "=yes\n", -1, 0},
        LoadCase{"FlagDefaultWordIsDefault", "[Tamo]\n" + kFlag + "=default\n", -1, 1},
        LoadCase{"HistoryValue", "[Tamo]\nclipboard-copytime-history3=1700000000\n", 3, 1700000000},
        LoadCase{"HistorySentinelNumberIsDefault",
                 "[Tamo]\nclipboard-copytime-history0=-2147483647\n", 0, -1},
        LoadCase{"HistoryBelowSentinelIsKept", "[Tamo]\nclipboard-copytime-history0=-2147483648\n",
                 0, INT32_MIN},
        LoadCase{"HistoryWithoutDigitsIsZero", "[Tamo]\nclipboard-copytime-history1=abc\n", 1, 0},
        LoadCase{"HistoryEmptyTextIsZero", "[Tamo]\nclipboard-copytime-history1=\n", 1, 0},
        LoadCase{"HistoryDefaultWordIsDefault", "[Tamo]\nclipboard-copytime-history2=default\n", 2,
                 -1},
        LoadCase{"HistoryDefaultWordWithBlanksIsDefault",
                 "[Tamo]\nclipboard-copytime-history2 =  default  \n", 2, -1},
        LoadCase{"SurroundingWhiteSpace", "[Tamo]\n  clipboard-copytime-history4 =\t 1234 \t\n", 4,
                 1234},
        LoadCase{"DigitsUpToTheFirstOther", "[Tamo]\nclipboard-copytime-history5=-77x9\n", 5, -77},
        LoadCase{"QuotedValue", "[Tamo]\nclipboard-copytime-history6=\"99\"\n", 6, 99},
        LoadCase{"BeyondThirtyTwoBitsSaturates",
                 "[Tamo]\nclipboard-copytime-history7=99999999999\n", 7, INT32_MAX},
        LoadCase{"NamesIgnoreLetterCase", "[tAMO]\nClipboard-CopyTime-History8=88\n", 8, 88},
        LoadCase{"FirstOfDuplicateKeysWins",
                 "[Tamo]\nclipboard-copytime-history9=1\nclipboard-copytime-history9=2\n", 9, 1},
        LoadCase{"KeyOfAnotherSectionIsNotRead", "[Other]\nclipboard-copytime-history0=5\n[Tamo]\n",
                 0, -1},
        LoadCase{"CrLfLineEnds", "[Tamo]\r\nclipboard-copytime-history0=31\r\n", 0, 31},
        LoadCase{"ByteOrderMark", "\xEF\xBB\xBF[Tamo]\nclipboard-copytime-history0=32\n", 0, 32}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit counts characters, not bytes: 字 takes three bytes in UTF-8, and the expected text
// holds kSettingTextLimit whole copies of it. The 1500 copies must stay above the limit; with a
// limit beyond that the value would come back uncut and the comparison would no longer test the
// cut.
TEST(SettingsStore, ReadStringStopsAtTheTextLimitOnACharacterBoundary) {
    TempDir dir;
    std::string longText;
    for (int i = 0; i < 1500; ++i) longText += "字";
    // The short key stands after the overlong line, so reading it also shows that the rest of a
    // cut value is not taken for a new line or entry.
    writeFile(dir / "option.ini", "[Tamo]\nlong=" + longText + "\nshort=値\n");
    SettingsStore store;
    pointAt(store, dir);
    std::string expected;
    for (size_t i = 0; i < app::kSettingTextLimit; ++i) expected += "字";
    EXPECT_EQ(store.readString("long", ""), expected);
    EXPECT_EQ(store.readString("short", ""), "値");
    EXPECT_EQ(store.readString("absent", "fallback"), "fallback");
}

// Both the path and the section are needed. With neither set, loadAll() still fills in the
// defaults, hence -1 and not the 5 in the file, and saveAll() returns false. Setting the path
// alone changes nothing about the save, and the file keeps its exact text.
TEST(SettingsStore, WithoutFileOrSectionNothingIsReadOrWritten) {
    TempDir dir;
    writeFile(dir / "option.ini", "[Tamo]\nclipboard-copytime-history0=5\n");
    SettingsStore store;  // path and section empty, as before start-up
    store.loadAll();
    EXPECT_EQ(store.copyTimeHistory[0].value, -1);
    EXPECT_FALSE(store.saveAll());
    store.setFilePath((dir / "option.ini").string());  // section still empty
    EXPECT_FALSE(store.saveAll());
    EXPECT_EQ(readFile(dir / "option.ini"), "[Tamo]\nclipboard-copytime-history0=5\n");
}

// The key=value pairs of section [Tamo] of a saved file, in file order.
std::vector<std::pair<std::string, std::string>> tamoEntries(const std::string& text) {
    // Stricter than the store's own reader on purpose of comparison: the header must be exactly
    // "[Tamo]", and keys and values are not trimmed, so stray blanks or another spelling show up
    // as a difference. Entries of a second [Tamo] block would be appended to the same list.
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream in(text);
    std::string line;
    bool inTamo = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            inTamo = line == "[Tamo]";
            continue;
        }
        // Splits at the first '=', so a later one stays in the value. A line without '=' is passed
        // over.
        auto eq = line.find('=');
        if (inTamo && eq != std::string::npos)
            out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return out;
}

// With no file, loadAll() leaves the defaults, and the save writes them out as plain values: "1"
// for the flag, then "-1" for history 0 to 9. Comparing the whole list checks the order and that
// no twelfth key appears.
TEST(SettingsStore, SaveWithoutFileWritesAllElevenKeysInLoadOrder) {
    TempDir dir;
    SettingsStore store;
    pointAt(store, dir);
    store.loadAll();
    ASSERT_TRUE(store.saveAll());
    std::vector<std::pair<std::string, std::string>> expected = {{kFlag, "1"}};
    for (int i = 0; i < 10; ++i)
        expected.emplace_back("clipboard-copytime-history" + std::to_string(i), "-1");
    EXPECT_EQ(tamoEntries(readFile(dir / "option.ini")), expected);
}

// What is saved is the loaded value, not the text it came from: "2" becomes "1", " 17 " becomes
// "17", "abc" becomes "0" and -2147483647 becomes the default, "-1". The four keys present keep
// their lines and the missing ones follow in load order, so history entry i is found at entries[i
// + 1], and entry 9 at entries[10].
TEST(SettingsStore, SaveWritesTheValuesBackInCanonicalForm) {
    TempDir dir;
    writeFile(dir / "option.ini",
              "[Tamo]\n" + kFlag +
                  "=2\nclipboard-copytime-history0= 17 \n"
                  "clipboard-copytime-history1=abc\nclipboard-copytime-history2=-2147483647\n");
    SettingsStore store;
    pointAt(store, dir);
    store.loadAll();
    store.copyTimeHistory[9].value = 1700000000;
    ASSERT_TRUE(store.saveAll());
    auto entries = tamoEntries(readFile(dir / "option.ini"));
    // Must be an ASSERT: the lines below index up to entries[10], which would be out of range in a
    // shorter list.
    ASSERT_EQ(entries.size(), 11u);
    EXPECT_EQ(entries[0], std::make_pair(kFlag, std::string("1")));
    EXPECT_EQ(entries[1].second, "17");
    EXPECT_EQ(entries[2].second, "0");
    EXPECT_EQ(entries[3].second, "-1");
    EXPECT_EQ(entries[10].second, "1700000000");

    SettingsStore again;  // the next run reads what this one saved
    pointAt(again, dir);
    again.loadAll();
    EXPECT_TRUE(again.includeUnlearned.value);
    EXPECT_EQ(again.copyTimeHistory[0].value, 17);
    EXPECT_EQ(again.copyTimeHistory[9].value, 1700000000);
}

// The section is found although the file spells it [TAMO], so its one known key is rewritten in
// place and the ten missing ones are added to it. Everything else must come through, including the
// line extra-key, which the store does not know.
TEST(SettingsStore, SaveKeepsOtherSectionsKeysAndComments) {
    TempDir dir;
    // A comment in Shift JIS (not UTF-8) must survive byte for byte, as must
    // the comment after the last entry.
    const std::string sjisComment = "; \x93\xfa\x96\x7b\x8c\xea";
    const std::string original =
        "; written by hand\n"
        "\n"
        "[Window]\n"
        "left=10\n"
        "; the host's own note\n"
        "[TAMO]\n"
        "clipboard-copytime-history0=5\n"
        "extra-key=kept\n" +
        sjisComment + "\n" +
        "[Tail]\n"
        "k=v\n"
        "; last words\n";
    writeFile(dir / "option.ini", original);
    SettingsStore store;
    pointAt(store, dir);
    store.loadAll();
    ASSERT_TRUE(store.saveAll());
    const std::string saved = readFile(dir / "option.ini");
    for (const std::string& line :
         {std::string("; written by hand"), std::string("left=10"),
          std::string("; the host's own note"), std::string("extra-key=kept"), sjisComment,
          std::string("k=v"), std::string("; last words")}) {
        // The line end is part of the search, so text added behind one of these lines would also
        // fail the test.
        EXPECT_NE(saved.find(line + "\n"), std::string::npos) << line;
    }
    // The key is written where it was (the section's own spelling kept), once.
    EXPECT_EQ(std::regex_search(saved, std::regex("\\[TAMO\\]\nclipboard-copytime-history0=5\n")),
              true)
        << saved;
    // A section opened under the store's own spelling would mean that the save missed [TAMO] and
    // appended a second block.
    EXPECT_EQ(saved.find("[Tamo]"), std::string::npos) << saved;
    // A second store reads the same file with the letter case of both names changed: "window"
    // finds [Window] and "LEFT" finds left=10.
    SettingsStore other;
    other.setFilePath((dir / "option.ini").string());
    other.setSection("window");
    EXPECT_EQ(other.readInt("LEFT", 0), 10);
}

// The mark sits directly before "[Tamo]". If it were taken as part of the header, the section
// would not be found, 32 would not be loaded and the save would append a new section.
TEST(SettingsStore, ByteOrderMarkIsKept) {
    TempDir dir;
    writeFile(dir / "option.ini", "\xEF\xBB\xBF[Tamo]\nclipboard-copytime-history0=32\n");
    SettingsStore store;
    pointAt(store, dir);
    store.loadAll();
    ASSERT_TRUE(store.saveAll());
    const std::string saved = readFile(dir / "option.ini");
    // rfind with position 0 can match only at the very start, so this checks the prefix. The
    // search from 1 on the next line then rules out a second mark further in.
    EXPECT_EQ(saved.rfind("\xEF\xBB\xBF", 0), 0u);
    EXPECT_EQ(saved.find("\xEF\xBB\xBF", 1), std::string::npos);
    SettingsStore again;
    pointAt(again, dir);
    again.loadAll();
    EXPECT_EQ(again.copyTimeHistory[0].value, 32);
}

// A write changes its key's line, or adds one, and no other byte: the
// file's spacing, comments, garbage, order and line ends stay.
TEST(SettingsStore, WriteChangesOnlyTheLineOfItsKey) {
    // A new key goes behind the last entry of the first block of its section, ahead of blank lines
    // and comments that follow, and takes the file's own line end. If only a later block holds the
    // key, it is changed there. Blanks before '=' stay; those after it stay in "  a = 1" but go in
    // "a=  1 ", where none stands before the sign. A last line without an end gets one before
    // anything is added, so "[X]\nk=v" does not run into "[Tamo]".
    const struct {
        const char* name;
        std::string before, after;  // writing a=5 in [Tamo]
    } cases[] = {
        {"spacing kept", "[Tamo]\n  a = 1\n", "[Tamo]\n  a = 5\n"},
        {"after the section's last entry", "[Tamo]\nb=1\n\n; next\n[X]\n",
         "[Tamo]\nb=1\na=5\n\n; next\n[X]\n"},
        {"section without entries", "[Tamo]\n\n[X]\n", "[Tamo]\na=5\n\n[X]\n"},
        {"new section, no final line end", "[X]\nk=v", "[X]\nk=v\n[Tamo]\na=5\n"},
        {"new section in CR LF", "[X]\r\nk=v\r\n", "[X]\r\nk=v\r\n[Tamo]\r\na=5\r\n"},
        {"empty file", "", "[Tamo]\na=5\n"},
        {"the first of two blocks", "[Tamo]\nb=1\n[X]\n[tamo]\nc=1\n",
         "[Tamo]\nb=1\na=5\n[X]\n[tamo]\nc=1\n"},
        {"the key in the second block", "[Tamo]\nb=1\n[X]\n[TAMO]\nA=1\n",
         "[Tamo]\nb=1\n[X]\n[TAMO]\nA=5\n"},
        {"the same key elsewhere", "[X]\na=1\n[Tamo]\n", "[X]\na=1\n[Tamo]\na=5\n"},
        {"garbage and comments", "[Tamo]\ngarbage\n# c\na=1\n", "[Tamo]\ngarbage\n# c\na=5\n"},
        {"the first of a duplicate key", "[Tamo]\na=1\na=2\n", "[Tamo]\na=5\na=2\n"},
        {"CR line ends", "[Tamo]\ra=1\rb=2\r", "[Tamo]\ra=5\rb=2\r"},
        {"new key in CR", "[Tamo]\rb=1\r[X]\r", "[Tamo]\rb=1\ra=5\r[X]\r"},
        {"new key in CR LF", "[Tamo]\r\nb=1\r\n", "[Tamo]\r\nb=1\r\na=5\r\n"},
        {"an empty value", "[Tamo]\na=\nb=1\n", "[Tamo]\na=5\nb=1\n"},
        {"spaces after '=' only", "[Tamo]\na=  1 \n", "[Tamo]\na=5\n"},
        {"spaces before '=' only", "[Tamo]\na =1\n", "[Tamo]\na =5\n"},
        {"a header with spaces inside", "[ tamo ]\nb=1\n", "[ tamo ]\nb=1\na=5\n"},
        {"the last line without its end", "[Tamo]\nb=1", "[Tamo]\nb=1\na=5\n"},
        {"an entry of another block between", "[X]\nk=1\n[Tamo]\nb=1\n[X]\nj=1\n[Tamo]\nc=1\n",
         "[X]\nk=1\n[Tamo]\nb=1\na=5\n[X]\nj=1\n[Tamo]\nc=1\n"},
        {"a byte-order mark and a new section", "\xEF\xBB\xBF[X]\nk=v\n",
         "\xEF\xBB\xBF[X]\nk=v\n[Tamo]\na=5\n"},
        {"a header line without ']' is not a section", "[Tamo\nb=1\n", "[Tamo\nb=1\n[Tamo]\na=5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir / "option.ini", c.before);
        SettingsStore store;
        pointAt(store, dir);
        // The return value and lastWriteSucceeded() are asked separately because they differ: a
        // refused write can return true as well, as the next test shows.
        EXPECT_TRUE(store.writeInt("a", 5));
        ASSERT_TRUE(store.lastWriteSucceeded()) << store.lastWriteError();
        EXPECT_EQ(readFile(dir / "option.ini"), c.after);
        // Reads through the store after the bytes were compared, so each expected text is also one
        // that readInt() understands, whatever its line ends or spacing.
        EXPECT_EQ(store.readInt("a", 0), 5);
    }
}

// A name or value the file cannot hold on one line, as it would be read
// back, is not written: the write fails with one line and the file stays.
TEST(SettingsStore, WriteThatWouldNotReadBackIsRefused) {
    // Each pair would read back as something else. A line feed or carriage return ends the line
    // early, and the first value would even open a section [Other]. The key "a=b" would come back
    // as key a with value "b=1", ";a" would be a comment, and "[a]" begins like a section header.
    const struct {
        std::string key, value;
    } cases[] = {
        {"a", "1\n[Other]\nb=2"},
        {"a", "1\r2"},
        {"a\nb", "1"},
        {"a=b", "1"},
        {";a", "1"},
        {"[a]", "1"},
    };
    const std::string original = "[Tamo]\na=0\n[Other]\nb=1\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + " = " + c.value);
        TempDir dir;
        writeFile(dir / "option.ini", original);
        SettingsStore store;
        pointAt(store, dir);
        // True is returned although nothing was written. Whether the write took place is told by
        // lastWriteSucceeded(), with the reason in lastWriteError().
        EXPECT_TRUE(store.writeString(c.key, c.value));
        EXPECT_FALSE(store.lastWriteSucceeded());
        EXPECT_NE(store.lastWriteError().find("cannot write"), std::string::npos)
            << store.lastWriteError();
        EXPECT_EQ(readFile(dir / "option.ini"), original);
        // A save of the eleven is unaffected by the refused write before it.
        store.loadAll();
        EXPECT_TRUE(store.saveAll()) << store.lastWriteError();
    }
}

// The integer rule of readInt, and the texts of option.ini that show it.
TEST(SettingsStore, IntegerTextsReadByTheLeadingIntegerRule) {
    // White space is skipped, then one sign is allowed, then ASCII digits are read up to the first
    // other character. No digit in that place gives 0, so "- 3" and "--3" are 0, and "0x1F" is 0
    // because reading stops at the x. Values outside 32 bits are clamped to the nearer end:
    // "2147483648" gives 2147483647.
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"12abc", 12},
        {" 7", 7},
        {"\t\v 9", 9},
        {"-3", -3},
        {"+5", 5},
        {"007", 7},
        {"-0", 0},
        {"12.7", 12},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"- 3", 0},
        {"--3", 0},
        {"+-3", 0},
        {"0x1F", 0},
        {"\xD9\xA1", 0},  // a digit of another script
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"99999999999999999999999", INT32_MAX},
        {"-99999999999999999999999", INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(app::parseSettingInt(c.text), c.value);
        TempDir dir;
        writeFile(dir / "option.ini", std::string("[Tamo]\nn=") + c.text + "\n");
        SettingsStore store;
        pointAt(store, dir);
        // The fallback 42 is no case's value, so a 0 here comes from the text. It also shows that
        // a key with an empty value counts as present and does not fall back.
        EXPECT_EQ(store.readInt("n", 42), c.value);
    }
}

TEST(SettingsStore, SingleWritesChangeOneKeyEach) {
    TempDir dir;
    writeFile(dir / "option.ini", "[Tamo]\na=1\n[Other]\nb=2\n");
    SettingsStore store;
    pointAt(store, dir);
    EXPECT_TRUE(store.writeInt("a", -9));
    EXPECT_TRUE(store.lastWriteSucceeded());
    EXPECT_TRUE(store.writeString("new", "text"));
    EXPECT_EQ(store.readInt("a", 0), -9);
    EXPECT_EQ(store.readString("new", ""), "text");
    // No load is needed after changing the section: the next read by key already looks in [Other],
    // where b must be untouched by the two writes in [Tamo].
    store.setSection("Other");
    EXPECT_EQ(store.readInt("b", 0), 2);
}

}  // namespace

namespace {

// The daily goal: what a file holds, what reads, and that a text the program
// cannot read stays in the file through a save of the eleven until the user
// sets a goal.
TEST(SettingsStore, DailyGoalReadsOnlyWholeMinutesAndIsKeptUntilSet) {
    // Stricter than readInt(): the whole text must be a number from 0 to 1440. "30min" is
    // therefore 0 here, where the leading integer rule would give 30, and 1441 is read as 0 and
    // not clamped to 1440. Leading zeros are allowed, so "045" is 45.
    const struct {
        const char* stored;  // nullptr: no key
        int32_t reads;
    } cases[] = {
        {nullptr, 0}, {"0", 0},     {"30", 30},    {"045", 45}, {"1440", 1440}, {"1441", 0},
        {"-5", 0},    {"30min", 0}, {"thirty", 0}, {"", 0},     {"07", 7},      {"99999", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(no key)");
        TempDir dir;
        // The key's line is built only when there is a text, as a null pointer must not be added
        // to a std::string.
        const std::string original =
            std::string("[Tamo]\n") +
            (c.stored ? std::string(SettingsStore::kDailyGoalKey) + "=" + c.stored + "\n" : "");
        writeFile(dir / "option.ini", original);
        SettingsStore store;
        pointAt(store, dir);
        // Read before loadAll() on purpose of order: the goal is not one of the eleven loaded
        // values but is taken from the file when asked for.
        EXPECT_EQ(store.readDailyGoal(), c.reads);
        store.loadAll();
        ASSERT_TRUE(store.saveAll());
        const std::string saved = readFile(dir / "option.ini");
        if (c.stored)
            EXPECT_NE(saved.find(std::string(SettingsStore::kDailyGoalKey) + "=" + c.stored),
                      std::string::npos)
                << saved;
        else
            EXPECT_EQ(saved.find(SettingsStore::kDailyGoalKey), std::string::npos) << saved;

        // Setting a goal replaces whatever stood there, readable or not, and adds the key where it
        // was missing.
        EXPECT_TRUE(store.writeDailyGoal(25));
        EXPECT_EQ(store.readDailyGoal(), 25);
        EXPECT_NE(readFile(dir / "option.ini").find("include-nonreply"), std::string::npos)
            << "the other settings stay";
    }
}

TEST(SettingsStore, DailyGoalOutsideTheDayIsNotWritten) {
    TempDir dir;
    writeFile(dir / "option.ini", "[Tamo]\ndaily-goal-minutes=15\n");
    SettingsStore store;
    pointAt(store, dir);
    // The values next to the allowed range on either side. Here the refusal does come back as
    // false, unlike with writeString(), and the reason is in lastWriteError().
    for (int32_t bad : {-1, 1441}) {
        EXPECT_FALSE(store.writeDailyGoal(bad));
        EXPECT_FALSE(store.lastWriteError().empty());
    }
    EXPECT_EQ(readFile(dir / "option.ini"), "[Tamo]\ndaily-goal-minutes=15\n");
}

// The rest days a week sit beside the goal and read the same way: a count
// outside 0 to 3 reads as none and stays as written; setting one keeps the
// goal's line.
TEST(SettingsStore, RestDaysReadOnlyZeroToThreeBesideTheGoal) {
    // Blanks around the number are accepted, so " 3 " reads as 3. The first value past the end, 4,
    // reads as 0 and is not lowered to 3.
    const struct {
        const char* stored;  // nullptr: no key
        int32_t reads;
    } cases[] = {
        {nullptr, 0}, {"0", 0}, {"1", 1}, {" 3 ", 3}, {"4", 0}, {"-1", 0}, {"two", 0}, {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(no key)");
        TempDir dir;
        const std::string original =
            std::string("[Tamo]\ndaily-goal-minutes=20\n") +
            (c.stored ? std::string(SettingsStore::kRestDaysKey) + "=" + c.stored + "\n" : "");
        writeFile(dir / "option.ini", original);
        SettingsStore store;
        pointAt(store, dir);
        EXPECT_EQ(store.readRestDaysPerWeek(), c.reads);
        store.loadAll();
        ASSERT_TRUE(store.saveAll());
        EXPECT_EQ(store.readRestDaysPerWeek(), c.reads) << "a save of the eleven leaves it";
        EXPECT_TRUE(store.writeRestDaysPerWeek(2));
        EXPECT_EQ(store.readRestDaysPerWeek(), 2);
        // The two keys are neighbours in one section, so the goal's 20 shows that adding or
        // replacing the rest days line did not disturb it.
        EXPECT_EQ(store.readDailyGoal(), 20);
    }
    TempDir dir;
    writeFile(dir / "option.ini", "[Tamo]\nrest-days-per-week=1\n");
    SettingsStore store;
    pointAt(store, dir);
    // One below and one above the range 0 to 3; both must leave the stored 1 in place.
    for (int32_t bad : {-1, 4}) {
        EXPECT_FALSE(store.writeRestDaysPerWeek(bad));
        EXPECT_FALSE(store.lastWriteError().empty());
    }
    EXPECT_EQ(readFile(dir / "option.ini"), "[Tamo]\nrest-days-per-week=1\n");
}

}  // namespace
