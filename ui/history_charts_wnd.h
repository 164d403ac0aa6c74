// CHistoryChartsWnd: the study history of one request as charts, in a window
// of its own beside the analysis window (menu ツール, 学習グラフ).  The window
// keeps the request it was opened for; the step choice (自動, 日, 週, 月)
// recomputes the history, and 画像として保存... writes the three charts as a
// PNG or SVG picture.
//
// The history is computed on a thread of a pool of its own, on a private copy
// of the connection's database (SqliteConnection::openCopyOf), so that the analysis
// window stays usable meanwhile and may read the host file again; only the
// copy and the drawing are done on the window's thread.  A busy bar shows
// when a computation takes longer than a tenth of a second.  One computation
// runs at a time: a step chosen meanwhile is computed once it ends, and a
// result that a newer choice has made stale is dropped, never drawn.  A
// window closed mid-computation leaves the worker its own copy and request
// (the worker touches nothing of the window); its result is dropped.  The
// pool and the busy bar are those of ui/computing.h.
#pragma once

#include <exception>
#include <functional>
#include <memory>

#include <QFutureWatcher>
#include <QString>
#include <QWidget>

#include "charts/history_charts.h"
#include "db/sqliteplus.h"
#include "report/history.h"
#include "report/report.h"
#include "ui/computing.h"
#include "ui/save_image.h"

class QComboBox;

namespace ui {

class CHistoryChartsWnd : public QWidget {
    Q_OBJECT
  public:
    // `request` is prepared (report::PrepareRequest).  The window is a
    // top-level window owned by `parent` and deletes itself when closed.
    // The history of the first step starts computing at once.
    CHistoryChartsWnd(sqliteplus::SqliteConnection& connection, report::AnalysisRequest request,
                      const QString& title, QWidget* parent);

    // Starts computing the history of the chosen step, or, while one is
    // computed, has it computed next.
    void OnSelchangeStep();
    void OnSaveImage();
    // Whether a history is being computed or waits to be.
    bool IsComputing() const;
    // The file dialog unless replaced.
    void setImagePathChooser(ImagePathChooser chooser) { m_choosePath = std::move(chooser); }
    const ImagePathChooser& imagePathChooser() const { return m_choosePath; }

    QComboBox* m_stepCombo = nullptr;
    charts::HistoryChartsView* m_charts = nullptr;
    CBusyBar* m_progress = nullptr;

  signals:
    // The history last asked for has been drawn, or its failure told.
    void HistoryShown();

  private:
    // What a computation gives back: the charts' data, or why there is none.
    struct Computed {
        charts::ChartData data;
        std::exception_ptr failure;
    };
    void StartComputing();
    void OnComputed();
    void ShowFailure(const std::exception_ptr& failure);

    sqliteplus::SqliteConnection& m_connection;
    report::AnalysisRequest m_request;
    charts::ChartData m_data;
    ImagePathChooser m_choosePath;

    QFutureWatcher<Computed>* m_watcher = nullptr;
    bool m_computing = false;    // until the result is taken
    bool m_stepPending = false;  // a step chosen while computing
};

}  // namespace ui
