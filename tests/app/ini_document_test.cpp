// The INI layer over many made-up files: every change reads back as set,
// leaves every other value as SimpleIni read it, and keeps every byte
// outside the one line it changes or adds.
#include "app/ini_document.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

namespace {

using app::IniDocument;

// The text with its control bytes shown, for a failure's message.
std::string shown(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

bool sameAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

std::string_view trimmed(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

const std::array<const char*, 4> kSections = {"Tamo", "X", "x y", "New"};
const std::array<const char*, 5> kKeys = {"a", "B", "k", "long key", "z"};

// A file of lines of every kind SimpleIni meets: headers (of other spellings,
// broken, empty), entries (spaced, empty, quoted, with '=' in the value),
// comments (one in Shift JIS), blank lines and lines it skips, in LF, CR LF
// or CR, mixed or not, with or without a byte-order mark and a last line end.
std::string madeUpFile(std::mt19937& random) {
    static const std::array<const char*, 27> lines = {
        "[Tamo]", "[tamo]",  "[ TAMO ]", "[X]",      "[x y]",
        "[]",     "[Tamo",   "a=1",      " a = 2",   "A= 3 ",
        "a =",    "B=\"q\"", "b=v=w",    "k\t=\t4",  "long key = five",
        "z=",     "; c",     "# c",      "  ;x",     "; \x93\xfa\x96\x7b",
        "",       "   ",     "garbage",  "=novalue", "=",
        "\t",     "Z==",
    };
    static const std::array<const char*, 3> ends = {"\n", "\r\n", "\r"};
    std::string text = random() % 5 == 0 ? "\xEF\xBB\xBF" : "";
    const bool mixed = random() % 4 == 0;
    const char* end = ends[random() % ends.size()];
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) {
        text += lines[random() % lines.size()];
        if (mixed) end = ends[random() % ends.size()];
        if (i + 1 < count || random() % 3 != 0) text += end;
    }
    return text;
}

TEST(IniDocument, ChangesOnlyTheLineOfItsKeyInManyFiles) {
    std::mt19937 random(20270103);
    const std::array<const char*, 4> values = {"5", "", " 7 ", "x = y"};
    for (int round = 0; round < 3000; ++round) {
        const std::string text = madeUpFile(random);
        const std::string section = kSections[random() % kSections.size()];
        const std::string key = kKeys[random() % kKeys.size()];
        const std::string value = values[random() % values.size()];
        SCOPED_TRACE("[" + section + "] " + key + "=" + value + " in " + shown(text));

        IniDocument doc;
        ASSERT_TRUE(doc.load(text));
        std::array<std::array<std::optional<std::string>, kKeys.size()>, kSections.size()> before;
        for (size_t s = 0; s < kSections.size(); ++s)
            for (size_t k = 0; k < kKeys.size(); ++k)
                before[s][k] = doc.value(kSections[s], kKeys[k]);

        ASSERT_TRUE(doc.set(section, key, value));
        IniDocument again;  // read afresh, as the next run reads the file
        ASSERT_TRUE(again.load(doc.text()));
        EXPECT_EQ(again.value(section, key), std::string(trimmed(value)));
        for (size_t s = 0; s < kSections.size(); ++s) {
            for (size_t k = 0; k < kKeys.size(); ++k) {
                if (sameAscii(kSections[s], section) && sameAscii(kKeys[k], key)) continue;
                EXPECT_EQ(again.value(kSections[s], kKeys[k]), before[s][k])
                    << kSections[s] << " " << kKeys[k];
            }
        }

        // What was taken out lies inside one line: the bytes before and after it stay.
        const std::string& after = doc.text();
        size_t prefix = 0;
        while (prefix < text.size() && prefix < after.size() && text[prefix] == after[prefix])
            ++prefix;
        size_t suffix = 0;
        while (suffix < text.size() - prefix && suffix < after.size() - prefix &&
               text[text.size() - 1 - suffix] == after[after.size() - 1 - suffix])
            ++suffix;
        const std::string removed = text.substr(prefix, text.size() - prefix - suffix);
        EXPECT_EQ(removed.find_first_of("\r\n"), std::string::npos) << shown(after);
    }
}

// Changes one after another on one document, as a save of all settings makes
// them: each reads back, and the first change stays through the later ones.
TEST(IniDocument, ChangesInTurnKeepEachOther) {
    IniDocument doc;
    ASSERT_TRUE(doc.load("; kept\r\n[X]\r\nk=1\r\n\r\n[Tamo]\r\n a = 0\r\n"));
    ASSERT_TRUE(doc.set("Tamo", "a", "1"));
    ASSERT_TRUE(doc.set("Tamo", "b", "2"));
    ASSERT_TRUE(doc.set("New", "c", "3"));
    ASSERT_TRUE(doc.set("tamo", "A", "4"));
    EXPECT_EQ(doc.text(),
              "; kept\r\n[X]\r\nk=1\r\n\r\n[Tamo]\r\n a = 4\r\nb=2\r\n[New]\r\nc=3\r\n");
}

// A text holding a NUL byte is read up to it and never changed.
TEST(IniDocument, TextWithNulIsReadUpToItAndNotChanged) {
    IniDocument doc;
    const std::string text("[Tamo]\na=1\n\0[X]\nk=2\n", 19);
    ASSERT_TRUE(doc.load(text));
    EXPECT_TRUE(doc.holdsNul());
    EXPECT_EQ(doc.value("Tamo", "a"), "1");
    EXPECT_EQ(doc.value("X", "k"), std::nullopt);
    EXPECT_FALSE(doc.set("Tamo", "a", "5"));
    EXPECT_EQ(doc.text(), text);
}

}  // namespace
