// The 詳細分析 command of the analysis window (ツール, 詳細分析): one window
// of drill-down tabs, made on first use, placed beside this window and
// brought to the front when it is open.  While shown it follows the request
// 解析開始 would analyse: the user, the scope and its set, the period and the
// 未学習 flag as the controls hold them, and the host file once it has been
// read again.  A request that cannot be made is told in the tabs, never in a
// message box: the user is only changing the controls.
#include <optional>

#include <QComboBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include "report/report.h"
#include "ui/analysis_dlg.h"
#include "ui/database_error.h"
#include "ui/detail_analysis_wnd.h"
#include "ui/detail_tab.h"
#include "ui/resources.h"
#include "ui/window_placement.h"

namespace ui {

void CAnalysisDlg::setDetailTabKinds(std::vector<DetailTabKind> kinds) {
    m_detailTabKinds = std::move(kinds);
    if (QAction* command = FindCommand(ID_TOOL_DETAIL))
        command->setEnabled(!m_detailTabKinds.empty());
}

CDetailAnalysisWnd& CAnalysisDlg::DetailWindow() {
    if (m_detail) return *m_detail;
    auto* window = new CDetailAnalysisWnd(*m_context.connection, this);
    m_detail = window;
    AddDetailTabs(*window, m_detailTabKinds);
    for (int i = 0; i < window->m_tabs->count(); ++i)
        if (auto* tab = qobject_cast<CDetailTab*>(window->m_tabs->widget(i)))
            tab->calendarRules = [this] {
                return CDetailTab::CalendarRules{m_context.dailyGoal ? m_context.dailyGoal() : 0,
                                                 m_context.restDays ? m_context.restDays() : 0};
            };
    PlaceBeside(window, this);
    m_detailFollow = new QTimer(window);
    m_detailFollow->setSingleShot(true);
    m_detailFollow->setInterval(0);
    connect(m_detailFollow, &QTimer::timeout, this, [this] { FollowDetail(); });
    connect(window, &CDetailAnalysisWnd::shown, this, [this] { FollowDetail(); });
    connect(window, &CDetailAnalysisWnd::analyseSet, this, [this](int sid) { AnalyseSet(sid); });
    connect(window, &CDetailAnalysisWnd::analyseUser, this, [this](int uid) { AnalyseUser(uid); });
    WatchRequestControls(
        window, [this] { FollowDetailSoon(); }, true);
    return *window;
}

void CAnalysisDlg::OnDetailAnalysis() {
    if (m_detailTabKinds.empty()) return;
    if (!FollowHostFileOrTell()) return;
    CDetailAnalysisWnd& window = DetailWindow();
    window.show();
    window.raise();
    window.activateWindow();
}

void CAnalysisDlg::FollowDetailSoon() {
    if (m_detailFollow) m_detailFollow->start();
}

void CAnalysisDlg::FollowDetail() {
    if (!m_detail || !m_detail->isVisible()) return;
    if (m_detailFollow) m_detailFollow->stop();
    UpdateData(true);
    QString missing;
    std::optional<report::AnalysisRequest> request = RequestOfControls(missing);
    if (request) {
        try {
            report::PrepareRequest(*request, m_context.connection->createStatement(), m_sectionId,
                                   nullptr);
        } catch (const report::AnalysisError& e) {
            missing = QString::fromUtf8(e.what());
            request.reset();
        } catch (const sqliteplus::SqliteException& e) {
            missing = DatabaseErrorText(e);
            request.reset();
        }
    }
    if (request)
        m_detail->setRequest(*request, ToolWindowTitle(CDetailAnalysisWnd::Name(), *request));
    else
        m_detail->setNothing(missing);
}

void CAnalysisDlg::AnalyseSet(int32_t sid) {
    UpdateData(true);
    ShowChosenSet(m_context.connection->createStatement(), sid);
    item<QRadioButton>(IDC_SCOPE_ONE)->setChecked(true);
    FollowDetailSoon();
    OnAnalyze();
    raise();
    activateWindow();
}

void CAnalysisDlg::AnalyseUser(int32_t uid) {
    const int index = m_userCombo->findData(uid);
    if (index < 0) return;
    m_userCombo->setCurrentIndex(index);
    OnAnalyze();
    raise();
    activateWindow();
}

}  // namespace ui
