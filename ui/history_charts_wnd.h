// CHistoryChartsWnd: the study history of one request as charts, in a window
// of its own beside the analysis window (menu ツール, 学習グラフ).  The window
// keeps the request it was opened for; the step choice (自動, 日, 週, 月)
// recomputes the history, and 画像として保存... writes the three charts as a
// PNG or SVG picture.
#pragma once

#include <functional>

#include <QString>
#include <QWidget>

#include "charts/history_charts.h"
#include "db/sqliteplus.h"
#include "report/history.h"
#include "report/report.h"

class QComboBox;

namespace ui {

// Asks for the name to save the picture as; empty when cancelled.
using ImagePathChooser = std::function<QString(QWidget* owner)>;

class CHistoryChartsWnd : public QWidget {
    Q_OBJECT
  public:
    // `request` is prepared (report::PrepareRequest).  The window is a
    // top-level window owned by `parent` and deletes itself when closed.
    CHistoryChartsWnd(sqliteplus::SqliteConnection& connection, report::AnalysisRequest request,
                      const QString& title, QWidget* parent);

    void OnSelchangeStep();
    void OnSaveImage();
    // The file dialog unless replaced.
    void setImagePathChooser(ImagePathChooser chooser) { m_choosePath = std::move(chooser); }

    QComboBox* m_stepCombo = nullptr;
    charts::HistoryChartsView* m_charts = nullptr;

  private:
    sqliteplus::SqliteConnection& m_connection;
    report::AnalysisRequest m_request;
    charts::ChartData m_data;
    ImagePathChooser m_choosePath;
};

}  // namespace ui
