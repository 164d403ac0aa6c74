// AppContext: the start-up and shutdown steps that need no window.
#include "app/startup.h"

#include <cstdio>

#include "app/paths.h"

namespace app {

AppContext::AppContext() { registry.openSoftwareKey(kHostVendor, kHostProduct, true); }

AppContext::AppContext(const std::string& winePrefix) : registry(winePrefix) {
    registry.openSoftwareKey(kHostVendor, kHostProduct, true);
}

// An override that is present but empty still wins; the registry is asked only when there is none.
std::string AppContext::databasePath(const std::optional<std::string>& databaseOverride) const {
    return databaseOverride ? *databaseOverride : registry.getDatabasePath();
}

bool AppContext::openDatabase(const std::optional<std::string>& databaseOverride,
                              std::string& error) {
    openFailure_.clear();
    try {
        connection.open(databasePath(databaseOverride));
        return true;
    } catch (const sqliteplus::SqliteException& e) {
        // Only the database layer's exception becomes a false result; any other type passes
        // through to the caller.
        std::fprintf(stderr, "%s : %s\n", e.what(), e.message.c_str());
        openFailure_ = e.message;
    }
    error = kDatabaseOpenFailedMessage;
    return false;
}

bool AppContext::start(const std::optional<std::string>& databaseOverride, std::string& error,
                       const std::optional<std::string>& settingsFile) {
    // Returning here leaves started_ false, which turns later saveSettings and updateSettings
    // calls into no-ops.
    if (!openDatabase(databaseOverride, error)) return false;
    loadSettings(settingsFile);
    started_ = true;
    return true;
}

bool AppContext::loadSettings(const std::optional<std::string>& settingsFile) {
    if (settingsFile)
        settings.setFilePath(*settingsFile);
    else
        settings.setFilePath(settingsFilePath(), true);
    settings.setSection(SettingsStore::kSection);
    settings.loadAll();
    // Set even when the read failed, since the path is known by now; writeSettingsUpdate loads
    // again and makes its own check.
    settingsPointed_ = true;
    return settings.lastReadError().empty();
}

bool AppContext::writeSettingsUpdate(const std::function<void(SettingsStore&)>& change,
                                     SettingsKeys keys) {
    updateFailure_.clear();
    if (!settingsPointed_) {
        updateFailure_ = "the settings file is not known yet";
        return false;
    }
    // Replaces all eleven values in memory, so a value set earlier but not saved is lost; edits
    // belong inside `change`.
    settings.loadAll();
    // Stops before `change` runs, because the store now holds defaults, which must not reach the
    // file.
    if (!settings.lastReadError().empty()) {
        updateFailure_ = settings.lastReadError();
        return false;
    }
    change(settings);
    // With CopyHistory, a flag altered by `change` stays in memory and does not reach the file.
    if (keys == SettingsKeys::All ? settings.saveAll() : settings.saveCopyHistory()) return true;
    updateFailure_ = settings.lastWriteError();
    return false;
}

namespace {

void sayNotSaved(const std::string& why) {
    std::fprintf(stderr, "%s: settings not saved: %s\n", model::kProgramName, why.c_str());
}

}  // namespace

bool AppContext::updateSettings(const std::function<void(SettingsStore&)>& change) {
    if (!started_) return false;
    if (writeSettingsUpdate(change, SettingsKeys::All)) return true;
    sayNotSaved(updateFailure_);
    return false;
}

bool AppContext::saveSettings() {
    if (!started_) return false;
    // Unlike writeSettingsUpdate, this saves the values in memory without loading first, so they
    // replace whatever the file holds for those eleven keys.
    if (settings.saveAll()) return true;
    sayNotSaved(settings.lastWriteError());
    return false;
}

}  // namespace app
