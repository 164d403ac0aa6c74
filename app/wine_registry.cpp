// parseWineRegistry: the line-by-line reader of Wine's registry files (see
// wine_registry.h for the format).
#include "app/wine_registry.h"

#include <optional>
#include <utility>
#include <vector>

namespace app {
namespace {

// Turns registry text into a map of folded key paths, each holding a map of folded value names to
// typed bytes. The main loop takes lines from one Reader and remembers the key opened by the last
// accepted bracket line; value lines go into that key. The same Reader is passed down to the hex
// parser, which pulls continuation lines from it, so the main loop resumes after them. Names and
// string data go through one unescaper to UTF-16; names then become folded UTF-8, while data
// become little-endian bytes.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Returns -1 for a non-digit, so callers use the sign both to test a character and to find where a
// run of digits ends.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Code points from 0x10000 become a surrogate pair: 0x1F600 leaves 0xF600, whose upper bits give
// 0xD83D and lower ten bits 0xDE00.
void appendCodePoint(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
        out += static_cast<char16_t>(cp);
    }
}

// One UTF-8 sequence at text[pos]; advances pos.  A byte that does not
// start a valid sequence stands for itself.
char32_t decodeUtf8(std::string_view text, size_t& pos) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos);
    size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    // Leads of 0xF5 and above need their own test, because the chain above gives them length 3.
    // ASCII has length 0 and also returns here as itself.
    if (length == 0 || lead >= 0xF5 || pos + length > text.size()) return byte(pos++);
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82 AC
    // gives 2, then 0x82, then 0x20AC.
    char32_t cp = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        // Only the lead is consumed on failure, so the bytes after it are decoded afresh on the
        // next calls.
        if ((byte(pos + i) & 0xC0) != 0x80) return byte(pos++);
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    // Smallest code point for each length, indexed by length; it rejects overlong forms such as E0
    // 80 80, which would decode to 0.
    static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return byte(pos++);
    pos += length;
    return cp;
}

// The unit a one-letter escape stands for ("\\n" is a line feed); nothing
// for any other letter.
std::optional<char16_t> letterEscape(char c) {
    static constexpr std::pair<char, char16_t> kEscapes[] = {
        {'a', u'\a'}, {'b', u'\b'}, {'e', char16_t{0x1B}}, {'f', u'\f'},
        {'n', u'\n'}, {'r', u'\r'}, {'t', u'\t'},          {'v', u'\v'}};
    for (const auto& [letter, unit] : kEscapes)
        if (letter == c) return unit;
    return std::nullopt;
}

// An escaped text from text[pos] up to the unescaped `end` character; pos
// ends after it.  Nothing when `end` never comes.
std::optional<std::u16string> parseEscaped(std::string_view text, size_t& pos, char end) {
    std::u16string out;
    // An escaped `end` does not stop the loop, since the escape branch below consumes it together
    // with its backslash.
    while (pos < text.size() && text[pos] != end) {
        char c = text[pos];
        if (c != '\\') {
            if (static_cast<unsigned char>(c) < 0x80) {
                out += static_cast<char16_t>(c);
                ++pos;
            } else {
                appendCodePoint(out, decodeUtf8(text, pos));
            }
            continue;
        }
        if (++pos >= text.size()) return std::nullopt;
        c = text[pos++];
        if (const std::optional<char16_t> unit = letterEscape(c)) {
            out += *unit;
            continue;
        }
        switch (c) {
            case 'x': {
                // Without a hex digit after it, the x is an ordinary escaped character and stands
                // for itself.
                if (pos >= text.size() || hexValue(text[pos]) < 0) {
                    out += u'x';
                    break;
                }
                unsigned unit = 0;
                // Stopping at four digits keeps the value within one unit and leaves a fifth digit
                // as text: \x00e9a is 0x00E9 followed by "a".
                for (int i = 0; i < 4 && pos < text.size() && hexValue(text[pos]) >= 0; ++i)
                    unit = unit * 16 + static_cast<unsigned>(hexValue(text[pos++]));
                out += static_cast<char16_t>(unit);
                break;
            }
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7': {
                unsigned unit = static_cast<unsigned>(c - '0');
                // Up to two more digits follow the first: \101 goes 1, 8, 65, the letter A. The
                // largest, \777, is 511 and still fits a unit.
                for (int i = 0; i < 2 && pos < text.size() && text[pos] >= '0' && text[pos] <= '7';
                     ++i)
                    unit = unit * 8 + static_cast<unsigned>(text[pos++] - '0');
                out += static_cast<char16_t>(unit);
                break;
            }
            default:
                if (static_cast<unsigned char>(c) < 0x80) {
                    out += static_cast<char16_t>(c);
                } else {
                    // The lead byte was already consumed as `c`; stepping back lets the decoder
                    // see the whole sequence.
                    --pos;
                    appendCodePoint(out, decodeUtf8(text, pos));
                }
        }
    }
    if (pos >= text.size()) return std::nullopt;
    ++pos;  // the end character
    return out;
}

// Low byte first, then one zero unit: "A" becomes 41 00 00 00, and an empty string still gives two
// bytes.
std::string stringData(const std::u16string& units) {
    std::string bytes;
    bytes.reserve((units.size() + 1) * 2);
    for (char16_t u : units) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    bytes.append(2, '\0');
    return bytes;
}

// Comma-separated hex bytes from text[pos]; false on a malformed byte.
bool parseHexBytes(std::string_view text, size_t& pos, std::string& out) {
    // Stops at the first character that is not a hex digit and still returns true; the caller
    // decides whether what remains is acceptable.
    while (pos < text.size() && hexValue(text[pos]) >= 0) {
        unsigned value = 0;
        while (pos < text.size() && hexValue(text[pos]) >= 0) {
            value = value * 16 + static_cast<unsigned>(hexValue(text[pos++]));
            // Checked after each digit, so `value` cannot overflow however long the run is: "041"
            // passes as 0x41, "100" fails at its third digit.
            if (value > 0xFF) return false;
        }
        out += static_cast<char>(value);
        while (pos < text.size() && isSpace(text[pos])) ++pos;
        if (pos < text.size() && text[pos] == ',') ++pos;
        while (pos < text.size() && isSpace(text[pos])) ++pos;
    }
    return true;
}

// Holds views into the text given to the constructor, not copies, so that text must outlive the
// reader and the lines it hands out. Reading only moves forward.
class Reader {
  public:
    explicit Reader(std::string_view text) {
        size_t start = 0;
        // A final line feed adds no empty last line, because `start` then equals the text's size.
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            lines_.push_back(line);
            start = end + 1;
        }
    }
    bool next(std::string_view& line) {
        if (index_ >= lines_.size()) return false;
        line = lines_[index_++];
        return true;
    }

  private:
    std::vector<std::string_view> lines_;
    size_t index_ = 0;
};

// The hex data of a value line from line[pos] ("hex:" or "hex(TYPE):", the
// bytes, continued on the following lines of `reader` after a '\\'); nothing
// when it is malformed.
std::optional<WineRegistryValue> parseHexValue(std::string_view line, size_t pos, Reader& reader) {
    std::string_view rest = line.substr(pos);
    uint32_t type = 0;
    if (rest.substr(0, 4) == "hex:") {
        type = 3;
        pos += 4;
    } else if (rest.substr(0, 4) == "hex(") {
        size_t at = pos + 4, digits = 0;
        // The type is written in hex, so hex(10) is type 16.
        for (; at < line.size() && hexValue(line[at]) >= 0; ++at, ++digits)
            type = type * 16 + static_cast<uint32_t>(hexValue(line[at]));
        if (digits == 0 || line.substr(at, 2) != "):") return std::nullopt;
        pos = at + 2;
    } else {
        return std::nullopt;
    }
    std::string bytes;
    std::string_view current = line;
    for (;;) {
        if (!parseHexBytes(current, pos, bytes)) return std::nullopt;
        while (pos < current.size() && isSpace(current[pos])) ++pos;
        if (pos >= current.size()) break;
        // Anything left other than a backslash is malformed, and so is a backslash on the last
        // line of the file. Text after the backslash is ignored.
        if (current[pos] != '\\' || !reader.next(current)) return std::nullopt;
        // Parsing restarts on the new line with `bytes` kept, so a byte cannot be split across
        // lines: a "4" before the break and a "1" after it are two bytes.
        pos = 0;
        while (pos < current.size() && isSpace(current[pos])) ++pos;
    }
    return WineRegistryValue{type, std::move(bytes)};
}

// The value line `line` (from its '"' or '@') into `key`.  Hex data may
// continue on the following lines of `reader`.
void loadValue(std::string_view line, Reader& reader, WineRegistryKey& key) {
    size_t pos = 0;
    std::string name;
    if (line[0] == '@') {
        pos = 1;
    } else {
        pos = 1;
        auto parsed = parseEscaped(line, pos, '"');
        if (!parsed) return;  // malformed value name: the line is skipped
        name = foldRegistryName(utf16ToUtf8(*parsed));
    }
    while (pos < line.size() && isSpace(line[pos])) ++pos;
    // Returning before `key` is touched leaves any earlier value of this name as it was, unlike
    // malformed data after the '='.
    if (pos >= line.size() || line[pos] != '=') return;
    ++pos;
    while (pos < line.size() && isSpace(line[pos])) ++pos;

    // Creates the entry or reuses an existing one, so the last of several lines with the same name
    // wins.
    WineRegistryValue& value = key[name];
    value = WineRegistryValue{};  // stays REG_NONE if the data are malformed
    std::string_view rest = line.substr(pos);

    struct StringTag {
        std::string_view tag;
        uint32_t type;
    };
    // Each tag includes the opening quote, so parsing starts at the first character of the string,
    // and no tag is a prefix of another.
    static constexpr StringTag kStringTags[] = {
        {"\"", kRegSz}, {"str:\"", kRegSz}, {"str(2):\"", kRegExpandSz}, {"str(7):\"", 7}};
    for (const StringTag& t : kStringTags) {
        if (rest.substr(0, t.tag.size()) != t.tag) continue;
        size_t at = pos + t.tag.size();
        auto data = parseEscaped(line, at, '"');
        if (data) value = {t.type, stringData(*data)};
        return;
    }
    if (rest.substr(0, 6) == "dword:") {
        uint32_t dw = 0;
        // Digits end at the first non-hex character; with more than eight, the shifts keep the low
        // 32 bits, and with none the value is 0.
        for (size_t i = pos + 6; i < line.size() && hexValue(line[i]) >= 0; ++i)
            dw = dw * 16 + static_cast<uint32_t>(hexValue(line[i]));
        value.type = 4;
        // Stored low byte first: dword:00000001 becomes 01 00 00 00.
        for (int i = 0; i < 4; ++i) value.bytes += static_cast<char>((dw >> (8 * i)) & 0xFF);
        return;
    }
    if (std::optional<WineRegistryValue> hex = parseHexValue(line, pos, reader))
        value = std::move(*hex);
}

}  // namespace

// Bytes beyond ASCII pass through, so UTF-8 names stay intact but keep their case. Lookups in the
// parsed maps need names folded the same way.
std::string foldRegistryName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string utf16ToUtf8(std::u16string_view units) {
    std::string out;
    for (size_t i = 0; i < units.size() && units[i] != 0; ++i) {
        char32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Joins a pair and steps over its second unit: D83D DE00 is 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form, so the replacement character
            // takes its place.
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

bool parseWineRegistry(std::string_view text, std::string_view under, WineRegistryKeys& keys) {
    // Cleared before the header check, so a false return leaves no keys from an earlier call.
    keys.clear();
    Reader reader(text);
    std::string_view line;
    if (!reader.next(line) || line != "WINE REGISTRY Version 2") return false;

    const std::string filter = foldRegistryName(under);
    // Null while no accepted key is open; value lines met then are dropped.
    WineRegistryKey* current = nullptr;
    while (reader.next(line)) {
        size_t start = 0;
        while (start < line.size() && isSpace(line[start])) ++start;
        line.remove_prefix(start);
        if (line.empty()) continue;
        switch (line[0]) {
            case '[': {
                current = nullptr;
                size_t pos = 1;
                auto name = parseEscaped(line, pos, ']');
                if (!name) break;  // malformed key: its values have no key to go to
                std::string path = foldRegistryName(utf16ToUtf8(*name));
                // The backslash test keeps the match on whole components: "software\foo" accepts
                // "software\foo\bar" but not "software\foobar". The size test must come first, as
                // it makes the index valid.
                if (filter.empty() || path == filter ||
                    (path.size() > filter.size() && path.compare(0, filter.size(), filter) == 0 &&
                     path[filter.size()] == '\\')) {
                    // A key listed twice gathers its values in one entry, and a key without values
                    // still appears. Map elements do not move on insertion, so the pointer stays
                    // valid.
                    current = &keys[path];
                }
                break;
            }
            case '@':
            case '"':
                if (current) loadValue(line, reader, *current);
                break;
            default:
                break;  // options, comments, anything unrecognised
        }
    }
    return true;
}

}  // namespace app
