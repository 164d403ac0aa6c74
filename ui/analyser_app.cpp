#include "ui/analyser_app.h"

#include <string_view>
#include <utility>

#include <QApplication>
#include <QDialog>
#include <QSessionManager>
#include <QTimer>

#include "report/clipboard.h"
#include "ui/analysis_dlg.h"
#include "ui/database_error.h"
#include "ui/message_box.h"
#include "ui/resources.h"
#include "ui/termination_signals.h"

namespace ui {

namespace {

// Ends the window as its close box does.  Boxes and dialogs open above it
// are cancelled first: a pending question answers No, the chooser chooses
// nothing.
void CloseWindow(CAnalysisDlg& dlg) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* other = qobject_cast<QDialog*>(widget);
        if (other && other != &dlg && other->isVisible()) other->reject();
    }
    dlg.close();
}

// The window's context: the program's connection, and hooks onto its
// registry and settings file, `settings` (the window's copy) and `reminder`,
// which must outlive the window.
AnalysisDlgContext WindowContext(app::AppContext& app, WindowSettings& settings,
                                 const app::ReminderSwitch& reminder,
                                 std::function<void()> saveSettings) {
    AnalysisDlgContext context;
    context.connection = &app.connection;
    context.settings = &settings;
    context.hostUserName = [&app] { return app.registry.getDefaultUserName(); };
    context.hostLastSection = [&app] { return app.registry.getLastSection(); };
    context.saveSettings = std::move(saveSettings);
    context.dailyGoal = [&app] { return app.settings.readDailyGoal(); };
    context.setDailyGoal = [&app](int minutes, std::string& error) {
        if (app.settings.writeDailyGoal(minutes)) return true;
        error = app.settings.lastWriteError();
        return false;
    };
    context.reminder = &reminder;
    context.restDays = [&app] { return app.settings.readRestDaysPerWeek(); };
    context.setRestDays = [&app](int days, std::string& error) {
        if (app.settings.writeRestDaysPerWeek(days)) return true;
        error = app.settings.lastWriteError();
        return false;
    };
    return context;
}

}  // namespace

CAnalyserApp::CAnalyserApp() = default;
CAnalyserApp::CAnalyserApp(const std::string& winePrefix) : m_app(winePrefix) {}

app::ExitStatus CAnalyserApp::InitInstance(const std::optional<std::string>& database,
                                           const std::optional<std::string>& settingsFile) {
    std::string error;
    if (!m_app.start(database, error, settingsFile)) {
        ShowMessageBox(nullptr, WithDetails(QString::fromStdString(error), m_app.openFailure()),
                       QString(), MessageButtons::Ok);
        return app::kFailure;
    }

    // The window works on its own copy of the two settings and hands it back
    // when it closes, or earlier when it wants them written at once.  A save
    // writes its flag and applies its history changes to the file as it is
    // then (orvtamo-report may have recorded an entry meanwhile); the window
    // then holds the history saved.  Changes a failed save could not write
    // wait for the next one.
    WindowSettings settings;
    settings.includeUnlearned = m_app.settings.includeUnlearned.value;
    settings.copyTimeHistory = m_app.settings.copyTimeHistoryValues();
    const auto saveSettings = [this, &settings] {
        const bool saved = m_app.updateSettings([&settings](app::SettingsStore& store) {
            store.includeUnlearned.value = settings.includeUnlearned;
            store.setCopyTimeHistoryValues(report::ApplyCopyHistoryChanges(
                store.copyTimeHistoryValues(), settings.copyHistoryChanges));
        });
        if (!saved) return;
        settings.copyHistoryChanges.clear();
        settings.copyTimeHistory = m_app.settings.copyTimeHistoryValues();
    };

    const app::ReminderSwitch reminder;
    const AnalysisDlgContext context = WindowContext(m_app, settings, reminder, saveSettings);

    // Caught until the settings are written: a signal after the window has
    // closed waits for the save.
    TerminationSignals terminationSignals;
    {
        CAnalysisDlg dlg(context);
        QObject::connect(&terminationSignals, &TerminationSignals::received, &dlg,
                         [&dlg] { CloseWindow(dlg); });
        // The desktop session is ending: what the window holds is kept even
        // if the window never closes.
#if QT_CONFIG(sessionmanager)
        for (auto request :
             {&QGuiApplication::commitDataRequest, &QGuiApplication::saveStateRequest})
            QObject::connect(
                qApp, request, &dlg, [&dlg] { dlg.SaveSettingsNow(); }, Qt::DirectConnection);
#endif
        if (onWindowShown) QTimer::singleShot(0, &dlg, [this, &dlg] { onWindowShown(dlg); });
        dlg.exec();
    }

    saveSettings();
    return app::kOk;
}

}  // namespace ui
