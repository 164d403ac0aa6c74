// CAnalyserApp: the window program's start-up and shutdown.
//
// Opens the host database (the --database file, or the one the host's
// registry in its Wine prefix names); when that fails, one message box with
// an empty caption and the end.  Otherwise loads the settings from
// option.ini, runs the analysis window modally and saves the settings after
// it has closed.  While the window is open, SIGTERM, SIGINT and SIGHUP close
// it as its close box does (the settings are saved, exit status 0), and the
// desktop session's end and every change of the history write the settings
// at once.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/exit_status.h"
#include "app/startup.h"

namespace ui {

class CAnalysisDlg;

class CAnalyserApp {
  public:
    // The host's registry from $WINEPREFIX (or ~/.wine), or from `winePrefix`.
    CAnalyserApp();
    explicit CAnalyserApp(const std::string& winePrefix);

    // Runs the program; the process's exit status: kOk, or kFailure when the
    // database could not be opened.  `settingsFile` replaces option.ini's usual place.
    app::ExitStatus InitInstance(const std::optional<std::string>& database,
                                 const std::optional<std::string>& settingsFile = std::nullopt);

    // Called with the window once it is shown, before the user acts (tests
    // drive the window from here).
    std::function<void(CAnalysisDlg&)> onWindowShown;

    app::AppContext m_app;
};

}  // namespace ui
