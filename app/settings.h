// The program's own settings: one flag and the ten-entry copy-time history,
// kept in the section "Tamo" of option.ini, and the daily study goal with
// the rest days a week it allows.
//
// SettingsStore reads and writes single keys of its file the way Windows
// initialisation files work: section and key names compare without regard
// to letter case, a missing file, section or key reads as the default, and
// every other byte of the file (sections, keys, comments, blank lines and
// their order) is kept when a key is written.  The file is never rewritten in place: the new
// contents go to a temporary file in the same folder, which then replaces the old one, so a failed
// or interrupted write leaves the old file whole.
//
// The eleven setting objects are members of the store.  loadAll() loads
// them once at start-up, saveAll() writes all eleven keys once at shutdown,
// in one replacement of the file.  In between the window reads and writes
// their `value` fields directly.
//
// Integer texts read as Windows reads them: the text "default" (the key is
// absent or holds that word) gives the caller's fallback; otherwise
// parseSettingInt's rule.  Loading passes kSettingSentinel as the fallback,
// so an absent key and a stored -2147483647 both load the setting's default.
//
// The file is read by SimpleIni and changed through one INI layer over it
// (app/ini_document.h), which keeps the bytes SimpleIni's own writer would
// not.
//
// The daily goal and the rest days are not among the eleven: it is read when asked for and
// written only when the user sets it, so a value the program cannot read
// stays in the file as it was until then.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/program.h"

namespace app {

// The "no entry" fallback of loading (bit pattern 0x80000001).
inline constexpr int32_t kSettingSentinel = -2147483647;

// Longest text readString returns, in characters (code points).
inline constexpr std::size_t kSettingTextLimit = 1023;

// The daily study goal, in whole minutes: 0 (none) to a whole day.
inline constexpr int32_t kMaxDailyGoalMinutes = 1440;
// A goal as written by the user (decimal digits only, surrounding white
// space allowed) from 0 to kMaxDailyGoalMinutes; nothing for any other text.
std::optional<int32_t> parseDailyGoal(std::string_view text);
// The rest days a calendar week allows a streak: 0 (none) to 3.
inline constexpr int32_t kMaxRestDaysPerWeek = 3;
// A count of rest days as written by the user (decimal digits, surrounding
// white space allowed) from 0 to kMaxRestDaysPerWeek; nothing for any other text.
std::optional<int32_t> parseRestDaysPerWeek(std::string_view text);

// An integer text as readInt reads it: leading white space, an optional sign
// and the decimal digits up to the first other character; a text without
// digits gives 0, and a number beyond 32 bits the nearest of INT32_MIN and
// INT32_MAX.
int32_t parseSettingInt(std::string_view text);

class SettingsStore;

// A typed setting that loads itself from and saves itself to the store.
class ProfileSetting {
  public:
    virtual ~ProfileSetting() = default;
    virtual bool load() = 0;  // true
    virtual bool save() = 0;  // true
};

class BoolSetting final : public ProfileSetting {
  public:
    BoolSetting(SettingsStore* store, const char* key, bool defaultValue)
        : value(defaultValue), defaultValue(defaultValue), key(key), store(store) {}
    bool load() override;  // the sentinel gives the default, 0 false, anything else true
    bool save() override;  // "1" or "0"

    bool value;
    bool defaultValue;
    const char* key;  // static lifetime
    SettingsStore* store;
};

class IntSetting final : public ProfileSetting {
  public:
    IntSetting(SettingsStore* store, const char* key, int32_t defaultValue)
        : value(defaultValue), defaultValue(defaultValue), key(key), store(store) {}
    bool load() override;  // the sentinel gives the default
    bool save() override;  // "%d"

    int32_t value;
    int32_t defaultValue;
    const char* key;  // static lifetime
    SettingsStore* store;
};

class SettingsStore {
  public:
    // The copy-time history slots (report/clipboard.h keeps the history in them).
    static constexpr int kHistorySize = model::kCopyHistorySize;
    static constexpr const char* kSection = "Tamo";
    // The 未学習 flag (includeUnlearned); its key keeps the name the file has always had.
    static constexpr const char* kIncludeUnlearnedKey =
        "include-nonreply-questions-to-lowrate-count";
    static constexpr const char* kDailyGoalKey = "daily-goal-minutes";
    static constexpr const char* kRestDaysKey = "rest-days-per-week";
    // Key of history entry n: "clipboard-copytime-history" followed by the digit n.
    static const char* historyKey(int n);

    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Empty until start-up sets them; with either empty nothing is read or
    // written (reads give their defaults).  With `createFolder` a write first
    // makes the file's folder (the program's own configuration folder, made
    // on the first save only); a file the user names must be in a folder
    // that is there.
    void setFilePath(std::string path, bool createFolder = false) {
        filePath_ = std::move(path);
        createFolder_ = createFolder;
    }
    const std::string& filePath() const { return filePath_; }
    void setSection(std::string section) { section_ = std::move(section); }
    const std::string& section() const { return section_; }

    // Text of `key` in the section, surrounding white space and one pair of
    // matching quotes removed; `defaultText` when the file, the section or
    // the key is absent or the file cannot be read.  At most
    // kSettingTextLimit characters.
    std::string readString(const std::string& key, const std::string& defaultText) const;
    int32_t readInt(const std::string& key, int32_t fallback) const;

    // Writes `text` (or the decimal text of `value`) as the value of `key`,
    // creating the file, section or key as needed.  A failed write is
    // ignored: true whatever the outcome (lastWriteSucceeded() tells).
    bool writeString(const std::string& key, const std::string& text);
    bool writeInt(const std::string& key, int32_t value);
    bool lastWriteSucceeded() const { return lastWriteOk_; }
    // Why the last failed write or save failed, as a sentence.
    const std::string& lastWriteError() const { return lastError_; }

    // Loads the flag, then history entries 0 to 9.  A file that exists but
    // cannot be read loads the defaults; lastReadError() then says why, in
    // one line naming the file ("cannot read the settings file F: it is a
    // folder"), and is empty otherwise.
    void loadAll();
    const std::string& lastReadError() const { return lastReadError_; }
    // Saves the same eleven in the same order, all keys written whether
    // changed or not, in one replacement of the file.  Returns whether the
    // file was written; a failure leaves the old file as it was.
    bool saveAll();
    // Saves the ten history entries alone, the same way: the flag's line
    // stays as the file has it (or absent).
    bool saveCopyHistory();

    // The daily goal in the file: 0 when it is absent or not a goal
    // (parseDailyGoal).
    int32_t readDailyGoal() const;
    // Writes the goal (0 to kMaxDailyGoalMinutes) in one replacement of the
    // file; false, with lastWriteError(), when it was not written.
    bool writeDailyGoal(int32_t minutes);
    // The rest days a week in the file, kept as the goal is: 0 when absent
    // or not such a count (parseRestDaysPerWeek), written only when set.
    int32_t readRestDaysPerWeek() const;
    bool writeRestDaysPerWeek(int32_t days);

    // The values of the ten history settings, entry 0 first.
    std::array<int32_t, kHistorySize> copyTimeHistoryValues() const;
    void setCopyTimeHistoryValues(const std::array<int32_t, kHistorySize>& values);

    BoolSetting includeUnlearned;
    std::array<IntSetting, kHistorySize> copyTimeHistory;

  private:
    class Document;
    std::unique_ptr<Document> openDocument(bool& readable, std::string* reason = nullptr) const;
    bool commit(const Document& document);
    std::string unreadableMessage() const;
    bool saveSettings(bool withFlag);

    std::string filePath_;
    bool createFolder_ = false;
    std::string section_;
    std::unique_ptr<Document> batch_;  // the one loaded copy while loadAll or saveAll runs
    bool batchBroken_ = false;
    bool lastWriteOk_ = true;
    std::string lastError_;
    std::string lastReadError_;
};

}  // namespace app
