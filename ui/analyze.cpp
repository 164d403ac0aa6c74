// The analysis command of the window: the request from the controls, the
// report generator, the report in the box.  While it runs, the window title
// shows "準備中" and then "生成中".  The charts command opens the charts of
// the same request.
#include <optional>

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QPlainTextEdit>

#include "report/format.h"
#include "report/report.h"
#include "ui/analysis_dlg.h"
#include "ui/history_charts_wnd.h"
#include "ui/message_box.h"
#include "ui/resources.h"
#include "ui/window_placement.h"

namespace ui {

// The title and the emptied report box are painted at once: the analysis
// holds the event loop until it ends.
void CAnalysisDlg::ShowProgress(const QString& caption) {
    SetCaption(caption);
    GetDlgItem(IDC_REPORT)->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

namespace {

constexpr const char* kChooseUser = "ユーザを選んでください";
constexpr const char* kPeriodUnrepresentable = "解析対象期間の日時を表せません";

}  // namespace

std::optional<report::AnalysisRequest> CAnalysisDlg::CurrentRequest() {
    QString missing;
    std::optional<report::AnalysisRequest> request = RequestOfControls(missing);
    if (!request && missing == QString::fromUtf8(kChooseUser)) TellUser(this, missing);
    return request;
}

std::optional<report::AnalysisRequest> CAnalysisDlg::RequestOfControls(QString& missing) const {
    const int index = m_userCombo->currentIndex();
    if (index < 0 || index >= m_userCombo->count()) {
        missing = QString::fromUtf8(kChooseUser);
        return std::nullopt;
    }

    report::AnalysisRequest request;
    request.uid = m_userCombo->itemData(index).toInt();
    switch (CheckedScopeButton()) {
        case IDC_SCOPE_ALL:
            request.scope = report::ScopeKind::AllSets;
            break;
        case IDC_SCOPE_SMART:
            request.scope = report::ScopeKind::SmartLearningList;
            break;
        case IDC_SCOPE_ONE:
            request.scope = report::ScopeKind::OneSet;
            break;
        default:
            request.scope = report::ScopeKind::None;
            break;
    }
    request.includeUnlearned = m_includeUnlearned != 0;
    request.start = CombineDateTime(m_fromDate, m_fromTime);
    request.end = CombineDateTime(m_toDate, m_toTime);
    // A moment that local time cannot represent: nothing to analyse.
    if (request.start == -1 || request.end == -1) {
        missing = QString::fromUtf8(kPeriodUnrepresentable);
        return std::nullopt;
    }
    return request;
}

QString CAnalysisDlg::ToolWindowTitle(const QString& name,
                                      const report::AnalysisRequest& request) const {
    auto moment = [](int64_t t) {
        return QString::fromStdString(report::FormatDateTime(static_cast<int32_t>(t)));
    };
    return QStringLiteral("%1 %2  %3 〜 %4")
        .arg(name, m_userCombo->currentText(), moment(request.start), moment(request.end));
}

void CAnalysisDlg::OnAnalyze() {
    UpdateData(true);
    m_report.clear();
    m_figures.reset();
    item<QPlainTextEdit>(IDC_REPORT)->setPlainText(QString());
    ShowProgress(QStringLiteral("準備中"));

    std::optional<report::AnalysisRequest> request = CurrentRequest();
    if (!request) {
        SetCaption();
        return;
    }

    const std::optional<QString> failure =
        PrepareOnHostFile(*request, stdout, [&](const sqliteplus::StatementPtr& db) {
            report::ReportGenerator generator;
            generator.onCaption = [this](const std::string& caption) {
                ShowProgress(QString::fromStdString(caption));
            };
            report::ReportFigures figures = generator.Compute(*request, db);
            m_report = report::FormatReport(figures);
            m_figures = std::move(figures);
        });
    if (failure) {
        m_report.clear();
        m_figures.reset();
        SetCaption();
        TellUser(this, *failure);
        return;
    }
    UpdateData(false);
    SetCaption();
}

// ツール, 学習グラフ: the checks and messages of 解析開始 (the host file read
// again when it changed), without touching the report or the title; the
// window then computes the history itself.
void CAnalysisDlg::OnCharts() {
    UpdateData(true);
    std::optional<report::AnalysisRequest> request = CurrentRequest();
    if (!request) return;
    if (const std::optional<QString> failure = PrepareOnHostFile(*request, nullptr)) {
        TellUser(this, *failure);
        return;
    }
    auto* window =
        new CHistoryChartsWnd(*m_context.connection, *request,
                              ToolWindowTitle(QStringLiteral("学習グラフ"), *request), this);
    PlaceBeside(window, this);
    window->show();
}

}  // namespace ui
