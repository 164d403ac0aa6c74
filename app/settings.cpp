// SettingsStore: option.ini through one INI layer (app/ini_document.h),
// SimpleIni reading it and a change spliced in where SimpleIni read.
//
// Each read opens the file afresh, as the platform's profile functions do.
// A write loads the file, changes one key and replaces the whole file (see
// files/replace_file.h).  loadAll() reads its eleven settings from one
// loaded copy; saveAll() makes its eleven changes on one copy and replaces
// the file once.  A write changes only the line of its key, or adds one;
// every other byte of the file stays as it was.
//
// SimpleIni stops reading at a NUL byte, so a file holding one is read up to
// it and never written over.  A file that exists but cannot be read is never
// written over either: writes then fail.
#include "app/settings.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "app/ini_document.h"
#include "app/paths.h"
#include "app/read_file.h"
#include "files/replace_file.h"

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
    // Sets `key` of `section`; a change the file cannot take is kept as the
    // first failure, and the file is then not written.
    void set(const std::string& section, const std::string& key, const std::string& value) {
        if (!failedKey.empty() || ini.set(section, key, value)) return;
        failedKey = key;
    }
    IniDocument ini;
    std::string failedKey;  // the first key that could not be set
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

int32_t parseSettingInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Unsigned: a second sign is not a digit.
    uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(text.data() + i, text.data() + text.size(), magnitude);
    if (error == std::errc::invalid_argument) return 0;
    if (error == std::errc::result_out_of_range) magnitude = std::numeric_limits<uint64_t>::max();
    constexpr uint64_t kMost = std::numeric_limits<int32_t>::max();
    if (negative)
        return magnitude > kMost ? std::numeric_limits<int32_t>::min()
                                 : -static_cast<int32_t>(magnitude);
    return magnitude > kMost ? std::numeric_limits<int32_t>::max()
                             : static_cast<int32_t>(magnitude);
}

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
    std::string text;
    readable =
        !filePath_.empty() && !section_.empty() && readWholeFile(filePath_, text, exists, reason);
    if (readable && !doc->ini.load(std::move(text))) {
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
    const std::optional<std::string> found = doc->ini.value(section_, key);
    if (!found) return cutToCodePoints(defaultText, kSettingTextLimit);
    std::string_view text = trim(*found);
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
        text.back() == text.front()) {
        text = text.substr(1, text.size() - 2);
    }
    return cutToCodePoints(std::string(text), kSettingTextLimit);
}

int32_t SettingsStore::readInt(const std::string& key, int32_t fallback) const {
    std::string text = readString(key, "default");
    if (text == "default") return fallback;
    return parseSettingInt(text);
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
    if (document.ini.holdsNul()) {
        lastError_ = filePath_ + " holds a NUL byte; it is not written over";
        return false;
    }
    if (!document.failedKey.empty()) {
        lastError_ = "cannot write " + document.failedKey + " into " + filePath_ +
                     ": it would not read back as written (its name or value cannot stand on one "
                     "line of the file)";
        return false;
    }
    if (createFolder_) {
        const std::string::size_type slash = filePath_.rfind('/');
        if (slash != std::string::npos && slash > 0) makeDirectories(filePath_.substr(0, slash));
    }
    return files::replaceFileContents(filePath_, document.ini.text(), &lastError_);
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
