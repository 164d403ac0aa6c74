// CalendarView: one year of the study calendar (report/calendar_types.h)
// drawn as a grid of squares, a column per week and a row per weekday (日 at
// the top), the year and the month labels above, the legend below.  A
// square's colour is its shade (grey without study, then five greens from
// least to most), a day that met the goal is outlined, a rest day is pale
// blue with a stroke across, today is marked with a dark frame and a dot.
// Under the grid, the seven days' average of each day up to today as a line,
// against the goal as a dashed one.  With summary lines drawn (the picture of
// orvtamo-report --calendar) the summary follows the legend; the window shows
// it beside the grid instead.
//
// The view is also a way into the report: a click on a square, a drag over
// squares, or the keyboard (Up and Down move the focus square by a day,
// Left and Right by a week, Shift widens it to a range, Enter takes it)
// chooses a run of days; PageUp and PageDown ask for the year before or
// after.  What to do with them is the owner's: the view only says so.  It
// knows the calendar's plain types only, not the report's code.
#pragma once

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <QWidget>

#include "charts/history_charts.h"
#include "report/calendar_types.h"

namespace charts {

class CalendarView : public QWidget {
    Q_OBJECT
  public:
    explicit CalendarView(QWidget* parent = nullptr);

    // Shows `year`; the focus square stays on the same day of the year
    // where there is one.
    void setYear(report::CalendarYear year);
    const report::CalendarYear& year() const { return year_; }
    // Whether the summary's lines are drawn below the legend.
    void setSummaryDrawn(bool drawn);

    // Where square `index` (0: 1 January) is drawn; empty outside the year.
    QRect squareRect(int index) const;
    // The square at `point`, or -1.
    int squareAt(QPoint point) const;
    // Where the average line passes for square `index`, and the height of
    // the goal's line (-1 without a goal).  The strip's top stands for the
    // larger of the highest average so far and a quarter above the goal.
    QPointF averagePoint(int index) const;
    double goalLineY() const;

    // The focus square and the other end of the range it widens.
    int focusIndex() const { return focus_; }
    int anchorIndex() const { return anchor_; }
    // Moves the focus to `index` (kept inside the year); without `extend`
    // the range shrinks to it.
    void setFocusIndex(int index, bool extend = false);

    QSize sizeHint() const override;

  signals:
    // The days from square `first` to square `last` (first <= last) were chosen.
    void rangeChosen(int first, int last);
    // The year `delta` years away was asked for.
    void yearStepRequested(int delta);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void chooseRange();
    double averageTopSeconds() const;

    report::CalendarYear year_;
    bool summaryDrawn_ = false;
    int focus_ = 0;
    int anchor_ = 0;
    bool dragging_ = false;
};

// `year` drawn by the view with its summary, as a picture in `format`, into
// `bytes`; false with a one-line message in `error`.  Needs a QApplication.
bool RenderCalendarImage(const report::CalendarYear& year, ImageFormat format, QByteArray& bytes,
                         QString& error);

}  // namespace charts
