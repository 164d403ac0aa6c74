// SettingsStore over SimpleIni, and the setting objects.
//
// Each read opens the file afresh, as the platform's profile functions do.
// A write loads the file, changes one key and replaces the whole file (see
// replace_file.h).  loadAll() reads its eleven settings from one loaded
// copy; saveAll() collects its eleven writes in one loaded copy and replaces
// the file once.
//
// SimpleIni keeps sections, keys and the comments that stand before them;
// comment lines after the last entry of the file, and lines that are
// neither a section, an entry nor a comment (garbage, as Windows keeps it),
// it drops, so those are put back at the end.  Its byte-for-byte treatment
// (no conversion) leaves text in any encoding as it was; a UTF-8 byte-order
// mark is kept.  It stops reading at a NUL byte, so a file holding one is
// read up to it and never written over.  A file that exists but cannot be
// read is never written over either: writes then fail.
#include "app/settings.h"

#include <set>
#include <string_view>
#include <vector>

#include "app/read_file.h"
#include "app/replace_file.h"
#include "db/sqliteplus.h"

#define SI_NO_CONVERSION
#include <SimpleIni.h>

namespace app {
namespace {

const std::array<const char*, SettingsStore::kHistorySize> kHistoryKeys = {
    "clipboard-copytime-history0", "clipboard-copytime-history1", "clipboard-copytime-history2",
    "clipboard-copytime-history3", "clipboard-copytime-history4", "clipboard-copytime-history5",
    "clipboard-copytime-history6", "clipboard-copytime-history7", "clipboard-copytime-history8",
    "clipboard-copytime-history9",
};

std::string_view trim(std::string_view s) {
    const char* ws = " \t\r\n\v\f";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// A line the parser takes as a section or an entry; any other line that
// is not blank (a comment, garbage) the save must keep as it stands.
bool isSectionOrEntry(std::string_view line) {
    std::string_view t = trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') return false;
    if (t[0] == '[') return t.find(']') != std::string_view::npos;
    size_t eq = t.find('=');
    return eq != std::string_view::npos && !trim(t.substr(0, eq)).empty();
}

bool isVerbatimLine(std::string_view line) {
    return !trim(line).empty() && !isSectionOrEntry(line);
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
    Document() : ini(false, true, false) {  // no conversion, duplicate keys kept, no multi-line
        ini.SetSpaces(false);               // key=value, as Windows writes it
    }
    CSimpleIniA ini;
    std::string original;  // the file's bytes as loaded
};

std::optional<int32_t> parseDailyGoal(std::string_view text) {
    text = trim(text);
    if (text.empty() || text.size() > 4) return std::nullopt;
    int32_t minutes = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        minutes = minutes * 10 + (c - '0');
    }
    if (minutes > kMaxDailyGoalMinutes) return std::nullopt;
    return minutes;
}

const char* SettingsStore::historyKey(int n) { return kHistoryKeys.at(static_cast<size_t>(n)); }

SettingsStore::SettingsStore()
    : m_includeNonreply(this, kIncludeNonreplyKey, true),
      m_copyTimeHistory{
          IntSetting(this, kHistoryKeys[0], -1), IntSetting(this, kHistoryKeys[1], -1),
          IntSetting(this, kHistoryKeys[2], -1), IntSetting(this, kHistoryKeys[3], -1),
          IntSetting(this, kHistoryKeys[4], -1), IntSetting(this, kHistoryKeys[5], -1),
          IntSetting(this, kHistoryKeys[6], -1), IntSetting(this, kHistoryKeys[7], -1),
          IntSetting(this, kHistoryKeys[8], -1), IntSetting(this, kHistoryKeys[9], -1),
      } {}

SettingsStore::~SettingsStore() = default;

std::unique_ptr<SettingsStore::Document> SettingsStore::openDocument(bool& readable) const {
    auto doc = std::make_unique<Document>();
    bool exists = false;
    readable =
        !filePath_.empty() && !section_.empty() && readWholeFile(filePath_, doc->original, exists);
    if (readable && doc->ini.LoadData(doc->original) < 0) readable = false;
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
        if (!batchBroken_)
            batch_->ini.SetValue(section_.c_str(), key.c_str(), text.c_str(), nullptr, true);
        return true;
    }
    bool readable = false;
    auto doc = openDocument(readable);
    if (!readable) {
        lastError_ = unreadableMessage();
        lastWriteOk_ = false;
        return true;
    }
    doc->ini.SetValue(section_.c_str(), key.c_str(), text.c_str(), nullptr, true);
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
    std::string out;
    if (document.ini.Save(out, true) < 0) {
        lastError_ = "cannot write the settings of " + filePath_;
        return false;
    }

    // Put back the comment and garbage lines the parser let go.
    std::multiset<std::string_view> kept;
    for (std::string_view line : lines(out))
        if (isVerbatimLine(line)) kept.insert(trim(line));
    std::string dropped;
    for (std::string_view line : lines(document.original)) {
        if (!isVerbatimLine(line)) continue;
        auto it = kept.find(trim(line));
        if (it != kept.end()) {
            kept.erase(it);
        } else {
            dropped += line;
            dropped += '\n';
        }
    }
    if (!dropped.empty()) {
        if (!out.empty() && out.back() != '\n') out += '\n';
        out += dropped;
    }
    return replaceFileContents(filePath_, out, &lastError_);
}

void SettingsStore::loadAll() {
    bool readable = false;
    batch_ = openDocument(readable);
    batchBroken_ = !readable;
    m_includeNonreply.load();
    for (IntSetting& entry : m_copyTimeHistory) entry.load();
    batch_.reset();
    batchBroken_ = false;
}

bool SettingsStore::saveAll() {
    bool readable = false;
    batch_ = openDocument(readable);
    batchBroken_ = !readable;
    m_includeNonreply.save();
    for (IntSetting& entry : m_copyTimeHistory) entry.save();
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

std::array<int32_t, SettingsStore::kHistorySize> SettingsStore::copyTimeHistoryValues() const {
    std::array<int32_t, kHistorySize> values;
    for (int i = 0; i < kHistorySize; ++i) values[i] = m_copyTimeHistory[i].value;
    return values;
}

void SettingsStore::setCopyTimeHistoryValues(const std::array<int32_t, kHistorySize>& values) {
    for (int i = 0; i < kHistorySize; ++i) m_copyTimeHistory[i].value = values[i];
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
