// What orvtamo-report reads from and writes to the settings file
// (option.ini where the window finds it, or the file of --settings): the
// copy-time history of --from last-copy and --record-copy, and the defaults
// the options leave to it (the 未学習 flag, the daily goal, the rest days).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "cli/report_options.h"

namespace cli {

// Points the settings at their file and loads them; a settings file that
// exists but cannot be read (a folder) is a Failure.
void LoadSettings(app::AppContext& host, const std::optional<std::string>& settingsFile);

// The settings for a default they only refine (the 未学習 flag, the daily
// goal): a file named by --settings must be readable; the window's own file,
// when it cannot be read, leaves the defaults.
void LoadSettingsForDefaults(app::AppContext& host, const std::optional<std::string>& settingsFile);

// The copy-time history of the settings file, newest first (LoadSettings's
// failure included).
std::vector<int32_t> LoadCopyHistory(app::AppContext& host,
                                     const std::optional<std::string>& settingsFile);

// Records `periodEnd` in the history of the settings file as the window's
// copy does, by the window's own path (AppContext::writeSettingsUpdate: the
// file read afresh just before), and saves the history's keys alone.  A
// failed save leaves the old file as it was and is a Failure.
void RecordCopy(app::AppContext& host, const std::optional<std::string>& settingsFile,
                int64_t periodEnd);

// The daily goal and the rest days a week of the options, each else of the
// settings.
struct CalendarRules {
    int goal = 0;
    int restDays = 0;
};
CalendarRules CalendarRulesOf(const ReportOptions& o, app::AppContext& host);

}  // namespace cli
