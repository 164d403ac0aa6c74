#include "ui/analyser_app.h"

#include <QTimer>

#include <string_view>

#include "ui/analysis_dlg.h"
#include "ui/message_box.h"
#include "ui/resources.h"

namespace ui {

// The window's copy of the settings and the settings store must agree.
static_assert(kHistorySize == app::SettingsStore::kHistorySize);
static_assert(std::string_view(kAppTitle) == std::string_view(app::kApplicationName));

CAnalyserApp::CAnalyserApp() = default;
CAnalyserApp::CAnalyserApp(const std::string& winePrefix) : m_app(winePrefix) {}

int CAnalyserApp::InitInstance(const std::optional<std::string>& database,
                               const std::optional<std::string>& settingsFile) {
    std::string error;
    if (!m_app.start(database, error, settingsFile)) {
        ShowMessageBox(nullptr, QString::fromStdString(error), QString(), MessageButtons::Ok);
        return 1;
    }

    // The window works on its own copy of the two settings and hands it back
    // when it closes.
    WindowSettings settings;
    settings.includeNonreply = m_app.settings.m_includeNonreply.value;
    for (int i = 0; i < kHistorySize; ++i) settings.copyTimeHistory[i] = m_app.settings.m_copyTimeHistory[i].value;

    AnalysisDlgContext context;
    context.connection = &m_app.connection;
    context.settings = &settings;
    context.hostUserName = [this] { return m_app.registry.getDefaultUserName(); };
    context.hostLastSection = [this] { return m_app.registry.getLastSection(); };
    {
        CAnalysisDlg dlg(context);
        if (onWindowShown) QTimer::singleShot(0, &dlg, [this, &dlg] { onWindowShown(dlg); });
        dlg.exec();
    }

    m_app.settings.m_includeNonreply.value = settings.includeNonreply;
    for (int i = 0; i < kHistorySize; ++i) m_app.settings.m_copyTimeHistory[i].value = settings.copyTimeHistory[i];
    m_app.saveSettings();
    return 0;
}

}  // namespace ui
