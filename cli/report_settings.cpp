// orvtamo-report's use of the settings file (report_settings.h).
#include "cli/report_settings.h"

#include "cli/report_errors.h"
#include "report/clipboard.h"

namespace cli {

// The strict form: any file that cannot be read, named or default, ends the run.
void LoadSettings(app::AppContext& host, const std::optional<std::string>& settingsFile) {
    if (!host.loadSettings(settingsFile)) throw Failure(host.settings.lastReadError());
}

void LoadSettingsForDefaults(app::AppContext& host,
                             const std::optional<std::string>& settingsFile) {
    // A file the user named must be readable. Without one the result is ignored, and the caller
    // goes on with what host.settings then holds.
    if (settingsFile)
        LoadSettings(host, settingsFile);
    else
        host.loadSettings(settingsFile);
}

std::vector<int32_t> LoadCopyHistory(app::AppContext& host,
                                     const std::optional<std::string>& settingsFile) {
    // Strict even for the default file, because --from last-copy has no other value to fall back
    // on.
    LoadSettings(host, settingsFile);
    return report::CopyHistoryFromSlots(host.settings.copyTimeHistoryValues());
}

void RecordCopy(app::AppContext& host, const std::optional<std::string>& settingsFile,
                int64_t periodEnd) {
    // Does not use LoadSettings, so that the message can say first what was left undone.
    if (!host.loadSettings(settingsFile))
        throw Failure("the period's end is not recorded: " + host.settings.lastReadError());
    const auto record = [periodEnd](app::SettingsStore& store) {
        // Starts from the history in the store it is handed, not from one read earlier, so the new
        // entry joins what that store holds.
        std::vector<int32_t> history = report::CopyHistoryFromSlots(store.copyTimeHistoryValues());
        // The narrowing relies on the period's end having passed IsReportMoment in
        // RequestOfOptions.
        report::RecordCopyTime(history, static_cast<int32_t>(periodEnd));
        store.setCopyTimeHistoryValues(report::CopyHistoryToSlots(history));
    };
    if (!host.writeSettingsUpdate(record, app::SettingsKeys::CopyHistory))
        throw Failure("the period's end is not recorded: " + host.updateFailure());
}

CalendarRules CalendarRulesOf(const ReportOptions& o, app::AppContext& host) {
    // Skipped when both options are given. With --goal 30 alone, the result is 30 and the file's
    // rest days.
    if (!o.goalMinutes || !o.restDays) LoadSettingsForDefaults(host, o.settingsFile);
    return {o.goalMinutes ? *o.goalMinutes : host.settings.readDailyGoal(),
            o.restDays ? *o.restDays : host.settings.readRestDaysPerWeek()};
}

}  // namespace cli
