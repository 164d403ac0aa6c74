// IniDocument: SimpleIni reads; a change is spliced into the text at the
// place SimpleIni read from.
//
// SimpleIni parses a copy of the bytes it is given, and the names and values
// it hands back point into that copy (its own header says so; without
// conversion the copy is the bytes as they are).  The text is given to it
// after one line of ours, an entry of the nameless section whose name is the
// copy's first byte, so that a name's or a value's distance from that name
// is its place in the text.  A place that does not hold what SimpleIni read
// is not used, and a change SimpleIni would not read back is not made: a
// SimpleIni that copied its strings elsewhere would make writes fail, never
// write a wrong file.
#include "app/ini_document.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#define SI_NO_CONVERSION
#include <SimpleIni.h>

namespace app {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The line put before the text: the name "\x01" in the nameless section.
constexpr std::string_view kMarkerLine = "\x01=\n";
constexpr const char* kMarkerName = "\x01";

// SimpleIni's white space around a value.
std::string_view trimBlanks(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

bool sameName(const char* a, const char* b) {
    const CSimpleIniA::Entry::KeyOrder less;
    return !less(CSimpleIniA::Entry(a), CSimpleIniA::Entry(b)) &&
           !less(CSimpleIniA::Entry(b), CSimpleIniA::Entry(a));
}

// `text` with `lines` (a section's header and its entry) at its end.
std::string withSection(const std::string& text, const std::string& lines, const std::string& eol) {
    std::string changed = text;
    if (!changed.empty() && changed.back() != '\n' && changed.back() != '\r') changed += eol;
    return changed + lines;
}

}  // namespace

class IniDocument::Parsed {
  public:
    Parsed() : ini(false, true, false) {}  // no conversion, duplicate keys kept, no multi-line

    // Where `p`, a name or value SimpleIni read, stands in the text; nothing
    // when it is not in SimpleIni's copy of it.
    std::optional<size_t> placeOf(const char* p) const {
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        const auto first = reinterpret_cast<std::uintptr_t>(start);
        if (!start || at < first + kMarkerLine.size() || at > first + copied) return std::nullopt;
        return at - first - kMarkerLine.size() + skipped;
    }
    // The place of `p` when the text holds `p`'s characters there.
    std::optional<size_t> verifiedPlaceOf(const char* p, const std::string& text) const {
        const std::optional<size_t> at = placeOf(p);
        if (!at || text.compare(*at, std::strlen(p), p) != 0) return std::nullopt;
        return at;
    }

    // `text` with the value SimpleIni reads for `key` of `section` replaced.
    std::optional<std::string> withValue(const std::string& text, const std::string& section,
                                         const std::string& key, const std::string& value) const {
        const char* found = ini.GetValue(section.c_str(), key.c_str(), nullptr);
        const CSimpleIniA::TKeyVal* keys = ini.GetSection(section.c_str());
        if (!found || !keys) return std::nullopt;
        // The line SimpleIni read the value from: its name, '=', the value.
        const char* name = nullptr;
        for (const auto& [entryName, entryValue] : *keys)
            if (entryValue == found) name = entryName.pItem;
        const std::optional<size_t> nameAt = name ? verifiedPlaceOf(name, text) : std::nullopt;
        const std::optional<size_t> valueAt = verifiedPlaceOf(found, text);
        if (!nameAt || !valueAt) return std::nullopt;
        const size_t equals = text.find('=', *nameAt + std::strlen(name));
        if (equals == std::string::npos || equals >= *valueAt) return std::nullopt;
        const bool spaced = equals > 0 && (text[equals - 1] == ' ' || text[equals - 1] == '\t');
        const size_t from = spaced ? *valueAt : equals + 1;
        const size_t to = std::min(text.find_first_of("\r\n", *valueAt), text.size());
        return text.substr(0, from) + value + text.substr(to);
    }

    // `text` with the line `entry` after the last entry of `section` before
    // another section's lines begin (after its header when there is none).
    std::optional<std::string> withEntry(const std::string& text, const std::string& section,
                                         const std::string& entry, const std::string& eol) const {
        const CSimpleIniA::TKeyVal* keys = ini.GetSection(section.c_str());
        CSimpleIniA::TNamesDepend sections;
        ini.GetAllSections(sections);
        std::optional<size_t> headerAt;
        for (const CSimpleIniA::Entry& s : sections)
            if (sameName(s.pItem, section.c_str())) headerAt = verifiedPlaceOf(s.pItem, text);
        if (!keys || !headerAt) return std::nullopt;
        size_t blockEnd = text.size() + 1;
        auto endsBefore = [&](const char* p) {
            const std::optional<size_t> at = placeOf(p);
            if (at && *at > *headerAt) blockEnd = std::min(blockEnd, *at);
        };
        for (const CSimpleIniA::Entry& s : sections) {
            if (sameName(s.pItem, section.c_str())) continue;
            endsBefore(s.pItem);
            if (const CSimpleIniA::TKeyVal* other = ini.GetSection(s.pItem))
                for (const auto& [otherName, otherValue] : *other) endsBefore(otherName.pItem);
        }
        size_t last = *headerAt;
        for (const auto& [entryName, entryValue] : *keys) {
            const std::optional<size_t> at = placeOf(entryName.pItem);
            if (at && *at > last && *at < blockEnd) last = *at;
        }
        std::string changed = text;
        const size_t end = changed.find_first_of("\r\n", last);
        size_t insertAt = 0;
        if (end == std::string::npos) {
            changed += eol;  // the last line is given its line end first
            insertAt = changed.size();
        } else {
            insertAt = end + (changed.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        }
        changed.insert(insertAt, entry);
        return changed;
    }

    CSimpleIniA ini;
    const char* start = nullptr;  // the marker's name in SimpleIni's copy
    size_t copied = 0;            // bytes given to SimpleIni
    size_t skipped = 0;           // bytes of the text not given to it (a byte-order mark)
};

IniDocument::IniDocument() = default;
IniDocument::~IniDocument() = default;

bool IniDocument::load(std::string text) {
    auto parsed = std::make_unique<Parsed>();
    parsed->skipped = std::string_view(text).substr(0, 3) == kByteOrderMark ? 3 : 0;
    std::string data(kMarkerLine);
    data.append(text, parsed->skipped);
    parsed->copied = data.size();
    if (parsed->ini.LoadData(data) < 0) return false;
    if (const CSimpleIniA::TKeyVal* nameless = parsed->ini.GetSection("")) {
        const auto marker = nameless->find(CSimpleIniA::Entry(kMarkerName));
        if (marker != nameless->end()) parsed->start = marker->first.pItem;
    }
    text_ = std::move(text);
    parsed_ = std::move(parsed);
    return true;
}

std::optional<std::string> IniDocument::value(const std::string& section,
                                              const std::string& key) const {
    if (!parsed_) return std::nullopt;
    const char* found = parsed_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
    if (!found) return std::nullopt;
    return std::string(found);
}

bool IniDocument::set(const std::string& section, const std::string& key,
                      const std::string& value) {
    if (!parsed_ || holdsNul()) return false;
    const size_t firstEnd = text_.find_first_of("\r\n");
    const std::string eol = firstEnd == std::string::npos || text_[firstEnd] == '\n' ? "\n"
                            : text_.compare(firstEnd, 2, "\r\n") == 0                ? "\r\n"
                                                                                     : "\r";
    std::optional<std::string> changed;
    if (parsed_->ini.GetValue(section.c_str(), key.c_str(), nullptr))
        changed = parsed_->withValue(text_, section, key, value);
    else if (parsed_->ini.GetSection(section.c_str()))
        changed = parsed_->withEntry(text_, section, key + "=" + value + eol, eol);
    else
        changed = withSection(text_, "[" + section + "]" + eol + key + "=" + value + eol, eol);
    if (!changed) return false;

    // Made only when SimpleIni reads it back as set.
    std::string before = text_;
    if (!load(std::move(*changed))) {
        load(std::move(before));
        return false;
    }
    const std::optional<std::string> reread = this->value(section, key);
    if (!reread || *reread != trimBlanks(value)) {
        load(std::move(before));
        return false;
    }
    return true;
}

}  // namespace app
