// SettingsStore: SimpleIni reads, a line editor writes.
//
// Each read opens the file afresh, as the platform's profile functions do,
// and SimpleIni parses it.  A write loads the file, changes one key and
// replaces the whole file (see replace_file.h).  loadAll() reads its eleven
// settings from one loaded copy; saveAll() collects its eleven writes and
// replaces the file once.
//
// A write changes only the lines of the keys it writes: the file's other
// bytes (blank lines, comments, other sections, lines that are neither a
// section, an entry nor a comment, a UTF-8 byte-order mark, the line ends)
// stay as they were.  The line editor reads lines as SimpleIni does: a
// comment starts with ';' or '#', a section line with '[' up to the first
// ']', an entry is a non-empty key before the first '='; names compare
// without regard to ASCII case, and the first entry of a key in the first
// of the section's blocks is the one read and the one written.  A written
// value replaces what followed the '=' (and the spaces after it, when spaces
// stand before it too: "key = value" stays so spaced); a new key goes after
// the last entry of the section's first block, and a new section at the end
// of the file, in the line ends the file already uses.
//
// SimpleIni stops reading at a NUL byte, so a file holding one is read up to
// it and never written over.  A file that exists but cannot be read is never
// written over either: writes then fail.
#include "app/settings.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/paths.h"
#include "app/read_file.h"
#include "app/replace_file.h"
#include "db/sqliteplus.h"

#define SI_NO_CONVERSION
#include <SimpleIni.h>

namespace app {
namespace {

// "clipboard-copytime-history0" to "...history9": the history's slots, entry n in key n.
// (Made on first use: a store may be built before this file's statics are.)
const std::array<std::string, SettingsStore::kHistorySize>& historyKeys() {
    static_assert(SettingsStore::kHistorySize <= 10, "one digit a slot");
    static const std::array<std::string, SettingsStore::kHistorySize> keys = [] {
        std::array<std::string, SettingsStore::kHistorySize> made;
        for (int n = 0; n < SettingsStore::kHistorySize; ++n)
            made[static_cast<size_t>(n)] = "clipboard-copytime-history" + std::to_string(n);
        return made;
    }();
    return keys;
}

// The history's settings, one a slot, each with no entry (-1) as its default.
template <size_t... N>
std::array<IntSetting, sizeof...(N)> historySettings(SettingsStore* store,
                                                     std::index_sequence<N...>) {
    return {IntSetting(store, historyKeys()[N].c_str(), -1)...};
}

std::string_view trim(std::string_view s) {
    const char* ws = " \t\r\n\v\f";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// One line of the file as the editor sees it: its bytes with their line
// end, and what SimpleIni makes of it.
struct IniLine {
    enum Kind { Other, Section, Entry } kind = Other;
    std::string text;    // the line with its line end
    std::string name;    // the section's or the key's name
    size_t valueAt = 0;  // an entry's value: from here to the line end
};

IniLine classify(std::string text, bool first) {
    IniLine line;
    line.text = std::move(text);
    std::string_view body(line.text);
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.remove_suffix(1);
    size_t at = first && body.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    at = body.find_first_not_of(" \t", at);
    if (at == std::string_view::npos || body[at] == ';' || body[at] == '#') return line;
    if (body[at] == '[') {
        size_t close = body.find(']', at);
        if (close == std::string_view::npos) return line;
        line.kind = IniLine::Section;
        line.name = trim(body.substr(at + 1, close - at - 1));
        return line;
    }
    size_t eq = body.find('=', at);
    if (eq == std::string_view::npos || eq == at) return line;
    line.kind = IniLine::Entry;
    line.name = trim(body.substr(at, eq - at));
    // "key = value" keeps its spaces; "key= value" is written "key=value".
    line.valueAt = eq + 1;
    if (body[eq - 1] == ' ' || body[eq - 1] == '\t') {
        line.valueAt = body.find_first_not_of(" \t", eq + 1);
        if (line.valueAt == std::string_view::npos) line.valueAt = body.size();
    }
    return line;
}

// `text` with `key` of `section` set to `value`, every other byte kept.
std::string setIniValue(const std::string& text, const std::string& section, const std::string& key,
                        const std::string& value) {
    std::vector<IniLine> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(classify(text.substr(start, end - start), start == 0));
        start = end;
    }
    const size_t firstEnd = text.find('\n');
    const std::string eol =
        firstEnd != std::string::npos && firstEnd > 0 && text[firstEnd - 1] == '\r' ? "\r\n" : "\n";
    const std::string entry = key + "=" + value + eol;
    auto joined = [&lines] {
        std::string out;
        for (const IniLine& line : lines) out += line.text;
        return out;
    };

    bool inSection = section.empty();
    std::optional<size_t> insertAfter;  // the first block's last entry, or its header
    bool firstBlockDone = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        IniLine& line = lines[i];
        if (line.kind == IniLine::Section) {
            if (inSection && insertAfter) firstBlockDone = true;
            inSection = equalIgnoringCase(line.name, section);
            if (inSection && !firstBlockDone && !insertAfter) insertAfter = i;
            continue;
        }
        if (line.kind != IniLine::Entry || !inSection) continue;
        if (equalIgnoringCase(line.name, key)) {
            size_t bodyEnd = line.text.size();
            while (bodyEnd > line.valueAt &&
                   (line.text[bodyEnd - 1] == '\n' || line.text[bodyEnd - 1] == '\r'))
                --bodyEnd;
            line.text = line.text.substr(0, line.valueAt) + value + line.text.substr(bodyEnd);
            return joined();
        }
        if (!firstBlockDone) insertAfter = i;
    }
    auto endLine = [&eol](IniLine& line) {
        if (!line.text.empty() && line.text.back() != '\n') line.text += eol;
    };
    if (insertAfter || section.empty()) {
        size_t at = insertAfter ? *insertAfter + 1 : 0;
        if (at > 0) endLine(lines[at - 1]);
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), classify(entry, false));
        return joined();
    }
    if (!lines.empty()) endLine(lines.back());
    return joined() + "[" + section + "]" + eol + entry;
}

// The first `limit` code points of UTF-8 `text`.
std::string cutToCodePoints(std::string text, size_t limit) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (count++ == limit) {
            text.resize(i);
            break;
        }
    }
    return text;
}

}  // namespace

class SettingsStore::Document {
  public:
    Document() : ini(false, true, false) {}  // no conversion, duplicate keys kept, no multi-line
    void set(const std::string& section, const std::string& key, const std::string& value) {
        ini.SetValue(section.c_str(), key.c_str(), value.c_str(), nullptr, true);
        writes.emplace_back(key, value);
    }
    CSimpleIniA ini;
    std::string original;                                     // the file's bytes as loaded
    std::vector<std::pair<std::string, std::string>> writes;  // key and value, in order
};

namespace {

// Decimal digits only, surrounding white space allowed, from 0 to `most`.
std::optional<int32_t> parseCount(std::string_view text, int32_t most) {
    text = trim(text);
    if (text.empty() || text.size() > 4) return std::nullopt;
    int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > most) return std::nullopt;
    return value;
}

}  // namespace

std::optional<int32_t> parseDailyGoal(std::string_view text) {
    return parseCount(text, kMaxDailyGoalMinutes);
}

std::optional<int32_t> parseRestDaysPerWeek(std::string_view text) {
    return parseCount(text, kMaxRestDaysPerWeek);
}

const char* SettingsStore::historyKey(int n) {
    return historyKeys().at(static_cast<size_t>(n)).c_str();
}

SettingsStore::SettingsStore()
    : includeUnlearned(this, kIncludeUnlearnedKey, true),
      copyTimeHistory(historySettings(this, std::make_index_sequence<kHistorySize>{})) {}

SettingsStore::~SettingsStore() = default;

std::unique_ptr<SettingsStore::Document> SettingsStore::openDocument(bool& readable,
                                                                     std::string* reason) const {
    auto doc = std::make_unique<Document>();
    bool exists = false;
    readable = !filePath_.empty() && !section_.empty() &&
               readWholeFile(filePath_, doc->original, exists, reason);
    if (readable && doc->ini.LoadData(doc->original) < 0) {
        readable = false;
        if (reason) *reason = "it cannot be parsed";
    }
    return doc;
}

std::string SettingsStore::readString(const std::string& key,
                                      const std::string& defaultText) const {
    bool readable = !batchBroken_;
    std::unique_ptr<Document> opened;
    const Document* doc = batch_.get();
    if (!doc) {
        opened = openDocument(readable);
        doc = opened.get();
    }
    if (!readable) return cutToCodePoints(defaultText, kSettingTextLimit);
    const char* found = doc->ini.GetValue(section_.c_str(), key.c_str(), nullptr);
    if (!found) return cutToCodePoints(defaultText, kSettingTextLimit);
    std::string_view text = trim(found);
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
        text.back() == text.front()) {
        text = text.substr(1, text.size() - 2);
    }
    return cutToCodePoints(std::string(text), kSettingTextLimit);
}

int32_t SettingsStore::readInt(const std::string& key, int32_t fallback) const {
    std::string text = readString(key, "default");
    if (text == "default") return fallback;
    return sqliteplus::parseLeadingInt(text);
}

bool SettingsStore::writeString(const std::string& key, const std::string& text) {
    if (batch_) {
        if (!batchBroken_) batch_->set(section_, key, text);
        return true;
    }
    bool readable = false;
    auto doc = openDocument(readable);
    if (!readable) {
        lastError_ = unreadableMessage();
        lastWriteOk_ = false;
        return true;
    }
    doc->set(section_, key, text);
    lastWriteOk_ = commit(*doc);
    return true;
}

std::string SettingsStore::unreadableMessage() const {
    if (filePath_.empty() || section_.empty()) return "no settings file was set";
    return filePath_ + " cannot be read; it is not written over";
}

bool SettingsStore::writeInt(const std::string& key, int32_t value) {
    return writeString(key, std::to_string(value));
}

bool SettingsStore::commit(const Document& document) {
    if (document.original.find('\0') != std::string::npos) {
        lastError_ = filePath_ + " holds a NUL byte; it is not written over";
        return false;
    }
    std::string out = document.original;
    for (const auto& [key, value] : document.writes) out = setIniValue(out, section_, key, value);
    if (createFolder_) {
        const std::string::size_type slash = filePath_.rfind('/');
        if (slash != std::string::npos && slash > 0) makeDirectories(filePath_.substr(0, slash));
    }
    return replaceFileContents(filePath_, out, &lastError_);
}

void SettingsStore::loadAll() {
    bool readable = false;
    std::string reason;
    batch_ = openDocument(readable, &reason);
    batchBroken_ = !readable;
    lastReadError_.clear();
    if (!readable && !filePath_.empty() && !section_.empty())
        lastReadError_ = "cannot read the settings file " + filePath_ + ": " + reason;
    includeUnlearned.load();
    for (IntSetting& entry : copyTimeHistory) entry.load();
    batch_.reset();
    batchBroken_ = false;
}

bool SettingsStore::saveAll() { return saveSettings(true); }

bool SettingsStore::saveCopyHistory() { return saveSettings(false); }

bool SettingsStore::saveSettings(bool withFlag) {
    bool readable = false;
    batch_ = openDocument(readable);
    batchBroken_ = !readable;
    if (withFlag) includeUnlearned.save();
    for (IntSetting& entry : copyTimeHistory) entry.save();
    std::unique_ptr<Document> doc = std::move(batch_);
    if (batchBroken_) lastError_ = unreadableMessage();
    lastWriteOk_ = !batchBroken_ && commit(*doc);
    batchBroken_ = false;
    return lastWriteOk_;
}

int32_t SettingsStore::readDailyGoal() const {
    return parseDailyGoal(readString(kDailyGoalKey, "0")).value_or(0);
}

bool SettingsStore::writeDailyGoal(int32_t minutes) {
    if (minutes < 0 || minutes > kMaxDailyGoalMinutes) {
        lastError_ = "a daily goal must be a whole number of minutes from 0 to " +
                     std::to_string(kMaxDailyGoalMinutes);
        lastWriteOk_ = false;
        return false;
    }
    writeInt(kDailyGoalKey, minutes);
    return lastWriteOk_;
}

int32_t SettingsStore::readRestDaysPerWeek() const {
    return parseRestDaysPerWeek(readString(kRestDaysKey, "0")).value_or(0);
}

bool SettingsStore::writeRestDaysPerWeek(int32_t days) {
    if (days < 0 || days > kMaxRestDaysPerWeek) {
        lastError_ = "rest days must be a whole number of days a week from 0 to " +
                     std::to_string(kMaxRestDaysPerWeek);
        lastWriteOk_ = false;
        return false;
    }
    writeInt(kRestDaysKey, days);
    return lastWriteOk_;
}

std::array<int32_t, SettingsStore::kHistorySize> SettingsStore::copyTimeHistoryValues() const {
    std::array<int32_t, kHistorySize> values;
    for (int i = 0; i < kHistorySize; ++i) values[i] = copyTimeHistory[i].value;
    return values;
}

void SettingsStore::setCopyTimeHistoryValues(const std::array<int32_t, kHistorySize>& values) {
    for (int i = 0; i < kHistorySize; ++i) copyTimeHistory[i].value = values[i];
}

bool BoolSetting::load() {
    int32_t v = store->readInt(key, kSettingSentinel);
    value = v == kSettingSentinel ? defaultValue : v != 0;
    return true;
}

bool BoolSetting::save() {
    store->writeInt(key, value ? 1 : 0);
    return true;
}

bool IntSetting::load() {
    int32_t v = store->readInt(key, kSettingSentinel);
    value = v == kSettingSentinel ? defaultValue : v;
    return true;
}

bool IntSetting::save() {
    store->writeInt(key, value);
    return true;
}

}  // namespace app
