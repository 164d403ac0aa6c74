// The application's long-lived state and its start-up without a window.
//
// AppContext owns, for the whole run, the host program's registry key, the
// settings store with its eleven settings and the one connection to the
// host database (destroyed in the reverse order: connection first).  Both
// executables use it:
//
//   the window:   AppContext app;                 // opens the host key
//                 std::string error;
//                 if (!app.start(databaseOption, error)) { message box `error`; exit }
//                 ... run the main dialog on app.connection, app.settings ...
//                 app.saveSettings();
//
//   the command line: AppContext app;
//                 path = app.databasePath(databaseOption);
//                 app.connection.open(path);  // its exception's message is printed
//                 user = userOption ? *userOption : app.registry.getDefaultUserName();
//
// Start-up opens the database named by --database, or else by the host's
// registry (config\database-path, a Windows path mapped into the Wine
// prefix).  tryOpen writes its diagnostic line to standard error on
// failure; the settings are then neither loaded nor saved and option.ini is
// not touched.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/registry.h"
#include "app/settings.h"
#include "db/sqliteplus.h"
#include "model/schema.h"

namespace app {

// The keys an update of the settings file writes.
enum class SettingsKeys {
    All,          // the eleven settings
    CopyHistory,  // the ten history entries alone: the 未学習 flag's line stays as the file has it
};

inline constexpr const char* kDatabaseOpenFailedMessage =
    "Orvalis のデータベースを開けませんでした。";

class AppContext {
  public:
    // Opens the host key in the Wine prefix of $WINEPREFIX (or ~/.wine), or
    // of `winePrefix`.  Nothing is created or written there.
    AppContext();
    explicit AppContext(const std::string& winePrefix);
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // The database path start-up opens: the override if given, else the
    // registry's (empty when the host's key or value is absent).
    std::string databasePath(const std::optional<std::string>& databaseOverride) const;

    // Opens the database at databasePath(databaseOverride).  On failure
    // (diagnostic already written) `error` is kDatabaseOpenFailedMessage and
    // openFailure() the database layer's reason.
    bool openDatabase(const std::optional<std::string>& databaseOverride, std::string& error);
    // Why the last failed open failed, in the database layer's words (naming
    // the file and the cause); empty after a successful one.
    const std::string& openFailure() const { return openFailure_; }

    // openDatabase, then points the settings at their file (`settingsFile`,
    // or settingsFilePath(): option.ini beside the executable or in the
    // user's configuration folder), section "Tamo", and loads the eleven
    // settings.  On failure nothing of the settings is touched.
    bool start(const std::optional<std::string>& databaseOverride, std::string& error,
               const std::optional<std::string>& settingsFile = std::nullopt);

    // Points the settings at their file (`settingsFile`, or
    // settingsFilePath()), section "Tamo", and loads the eleven settings.
    // start() does this after the database opened; orvtamo-report does it
    // when it needs the copy-time history.  False when the file exists but
    // cannot be read (settings.lastReadError() says why); the defaults are
    // then loaded.
    bool loadSettings(const std::optional<std::string>& settingsFile);

    // Saves the eleven settings (after the main window has closed).  Does
    // nothing unless start() succeeded.  A failed save is not shown to the
    // user: it writes one line "orvtamo: settings not saved: <why>" to
    // standard error; the result says whether option.ini was written.
    bool saveSettings();

    // The one update of the settings file, the window's and orvtamo-report
    // --record-copy's: the eleven settings are loaded afresh from their file,
    // `change` sets those it changes, and the keys of `keys` are saved in one
    // replacement of the file, so that what another program wrote since
    // stays.  False, with nothing written, when the settings were never
    // pointed at their file (start(), loadSettings()) or the file can no
    // longer be read; false when it was not written, the old file then
    // whole.  updateFailure() then says why, in one line naming the file.
    bool writeSettingsUpdate(const std::function<void(SettingsStore&)>& change, SettingsKeys keys);
    const std::string& updateFailure() const { return updateFailure_; }

    // writeSettingsUpdate of the eleven, for the window: does nothing unless
    // start() succeeded; a failure is reported as saveSettings reports it.
    bool updateSettings(const std::function<void(SettingsStore&)>& change);

    HostRegistry registry;
    SettingsStore settings;
    sqliteplus::SqliteConnection connection{schema::importPlan()};

  private:
    bool started_ = false;
    bool settingsPointed_ = false;
    std::string openFailure_;
    std::string updateFailure_;
};

}  // namespace app
