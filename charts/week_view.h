// WeekGrid: the study of a period by hour of the week (report/breakdown_types.h)
// as a grid of 7 rows (日 to 土, top down) by 24 columns (0 to 23 o'clock).
// A cell is shaded by its study minutes, from white to the deepest blue at
// the busiest cell, and labelled with its correct rate in percent.  A cell
// with fewer answers than the threshold is thin: drawn hatched, without a
// rate, and left out of the rate scale, which colours the labels from the
// lowest rate of the other cells (red) to the highest (green).  Holding the
// mouse over a cell shows every figure of it.
//
// WeekView: the grid with, below it, the study minutes per hour of the day
// and per weekday as two small bar charts (Qt Charts); what the 時間帯 tab
// shows and what orvtamo-report --hours draws as a picture.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "charts/history_charts.h"
#include "report/breakdown_types.h"

class QChart;
class QChartView;

namespace charts {

class WeekGrid : public QWidget {
    Q_OBJECT
  public:
    explicit WeekGrid(QWidget* parent = nullptr);

    // The cells, and the names of their modes (as their modeSeconds).
    void setWeek(const report::WeekCells& cells, const QStringList& modeNames);
    const report::WeekCells& cells() const { return cells_; }
    // Cells with fewer answers than `answers` are thin (at least 1).
    void setThreshold(int answers);
    int threshold() const { return threshold_; }

    bool isThin(int weekday, int hour) const;
    // Where cell (weekday, hour) is drawn, and the cell at a point.
    QRect cellRect(int weekday, int hour) const;
    bool cellAt(QPoint point, int& weekday, int& hour) const;
    // The cell's label (its rate in percent; empty when thin or without
    // answers) and its tooltip, every figure of it.
    QString cellLabel(int weekday, int hour) const;
    QString cellToolTip(int weekday, int hour) const;

    QSize sizeHint() const override;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    const report::BreakdownSums& cell(int weekday, int hour) const;

    report::WeekCells cells_{};
    QStringList modeNames_;
    int threshold_ = report::kThinCellAnswers;
};

class WeekView : public QWidget {
    Q_OBJECT
  public:
    explicit WeekView(QWidget* parent = nullptr);

    void setWeek(const report::WeekCells& cells, const QStringList& modeNames);
    void setThreshold(int answers);

    WeekGrid* grid() const { return grid_; }
    QChart* hourChart() const;
    QChart* weekdayChart() const;

  private:
    void fillCharts();

    WeekGrid* grid_;
    QChartView* hours_;
    QChartView* weekdays_;
};

// The size of WeekView's picture.
inline constexpr QSize kWeekImageSize{1000, 600};

// The week drawn by WeekView as a picture in `format`, into `bytes`; false
// with a one-line message in `error`.  Needs a QApplication.
bool RenderWeekImage(const report::WeekCells& cells, const QStringList& modeNames, int threshold,
                     ImageFormat format, QByteArray& bytes, QString& error);

// Writes that picture to `path`, PNG or SVG by its extension, as every file
// of the program is written (files/replace_file.h); false with a one-line
// message in `error`.
bool SaveWeekImage(const report::WeekCells& cells, const QStringList& modeNames, int threshold,
                   const QString& path, QString& error);

}  // namespace charts
