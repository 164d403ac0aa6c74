// CDetailAnalysisWnd: the 詳細分析 window (menu ツール, 詳細分析), one
// non-modal window of tabs (detail_tab.h) that drill into what the analysis
// window's report counts.  The analysis window owns one, made on first use
// (CAnalysisDlg::DetailWindow) with the tabs of detail_tabs.h, and hands it
// the request 解析開始 would analyse now whenever its user, scope, period or
// 未学習 flag changes or it read the host file again; the window passes it on
// to every tab.  Closing the window hides it; shown again, it is where it
// was, its tabs as they were.
#pragma once

#include <optional>

#include <QString>
#include <QWidget>

#include "db/sqliteplus.h"
#include "report/report.h"

class QTabWidget;

namespace ui {

class CDetailTab;

class CDetailAnalysisWnd : public QWidget {
    Q_OBJECT
  public:
    // A top-level window owned by `parent`, reading `connection`.
    CDetailAnalysisWnd(sqliteplus::SqliteConnection& connection, QWidget* parent);
    // 詳細分析, the title while there is no request.
    static QString Name();

    // Adds `tab` (the window takes it) under `label`; `key` names it for
    // showTab.  A tab added after a request was given gets that request.
    void addTab(CDetailTab* tab, const QString& label, const QString& key);
    // Shows and raises the window with the tab of `key` chosen; that tab,
    // or nullptr (the window shown as it was) when there is none.
    CDetailTab* showTab(const QString& key);
    // The tab of `key`, or nullptr.
    CDetailTab* tab(const QString& key) const;
    int tabCount() const;

    // The request to show in every tab, and the window's title for it
    // (naming the user and the period).
    void setRequest(const report::AnalysisRequest& request, const QString& title);
    // No request can be made: every tab says why in one line.
    void setNothing(const QString& missing);

    QTabWidget* m_tabs = nullptr;

  signals:
    // The window was shown, having been hidden.
    void shown();
    // A tab asked for the analysis of that set, or that user.
    void analyseSet(int sid);
    void analyseUser(int uid);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    sqliteplus::SqliteConnection& m_connection;
    std::optional<report::AnalysisRequest> m_request;
    QString m_missing;
};

}  // namespace ui
