// CalendarView: the year grid painted square by square from fixed measures,
// so that a square's place, the hit test and the picture agree; the range
// under the mouse or the keyboard; the tooltips.
#include "charts/calendar_view.h"

#include <algorithm>
#include <array>

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QToolTip>

#include "charts/japanese_font.h"
#include "charts/widget_image.h"
#include "report/format.h"

namespace charts {
namespace {

constexpr int kCell = 13;          // a square's side
constexpr int kPitch = kCell + 3;  // from one square to the next
constexpr int kMargin = 12;        // around everything
constexpr int kTitleHeight = 26;   // the year
constexpr int kMonthHeight = 18;   // the month labels
constexpr int kWeekdayWidth = 24;  // the weekday labels
constexpr int kLineHeight = 20;    // a line of the legend or the summary
// The most columns a year can need: a leap year whose 1 January falls on 土 puts its last day at
// (365 + 6) / 7 = column 53, the 54th.
constexpr int kMaxColumns = 54;
// sizeHint() reserves room by this number, while paintEvent() draws every line the year brings, so
// the two must stay in step when lines are added.
constexpr int kMaxSummaryLines = 7;
constexpr int kAverageHeight = 40;  // the strip of the seven days' average

// The bands below stack from the top down, each from the one before: grid 56 to 168, average strip
// 174 to 214, legend from 222. A changed measure therefore moves everything under it, and the hit
// test with it.
constexpr int kGridLeft = kMargin + kWeekdayWidth;
constexpr int kGridTop = kMargin + kTitleHeight + kMonthHeight;
constexpr int kGridBottom = kGridTop + 7 * kPitch;
constexpr int kAverageTop = kGridBottom + 6;
constexpr int kAverageBottom = kAverageTop + kAverageHeight;
constexpr int kLegendTop = kAverageBottom + 8;

// No study, then the shades from least to most.
constexpr std::array<QRgb, report::kShadeSteps + 1> kShades = {0xe3e5e8, 0xc6e9b4, 0x9bd88a,
                                                               0x5fb85c, 0x2f8c3c, 0x175c28};
constexpr QRgb kGoalOutline = 0xe08e00;
constexpr QRgb kRange = 0x1f6feb;
constexpr QRgb kRest = 0xb9d3ee;      // a rest day's square
constexpr QRgb kRestMark = 0x3d6fa8;  // and its stroke
constexpr QRgb kAverage = 0x2f8c3c;

// The pen is 2 wide and centred on its path, so the path is drawn 1 inside the edge: the stroke
// fills the square's outer two pixels and leaves the gap to the neighbours free.
void DrawGoalOutline(QPainter& p, const QRect& square) {
    p.setPen(QPen(QColor(kGoalOutline), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(square).adjusted(1, 1, -1, -1));
}

// Today's square: framed, with a dot in its middle.
void DrawToday(QPainter& p, const QRect& square) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    // The frame runs one pixel outside the square, in the 3 pixel gap, so a goal outline inside
    // the square stays visible.
    p.drawRect(square.adjusted(-1, -1, 0, 0));
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(square).center(), 2, 2);
    // The brush is put back because paintEvent() next draws the focus frame with drawRect(), which
    // would otherwise fill today's square black.
    p.setBrush(Qt::NoBrush);
}

// A rest day: pale blue with a stroke across, whatever its shade.
void DrawRest(QPainter& p, const QRect& square) {
    p.fillRect(square, QColor(kRest));
    p.setPen(QPen(QColor(kRestMark), 1.5));
    p.drawLine(QPointF(square.left() + 2.5, square.bottom() - 1.5),
               QPointF(square.right() - 1.5, square.top() + 2.5));
}

}  // namespace

CalendarView::CalendarView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);  // a drag follows the mouse; a move alone does nothing
    setFont(ChartFont(12));
    setMinimumSize(sizeHint());
}

// The width is always that for 54 columns, so it doesn't change from year to year. With the
// summary, one line more than the maximum is reserved, which takes in the 6 pixel space above it.
QSize CalendarView::sizeHint() const {
    const int lines = summaryDrawn_ ? kMaxSummaryLines + 1 : 0;
    return {kGridLeft + kMaxColumns * kPitch + kMargin,
            kLegendTop + kLineHeight * (1 + lines) + kMargin};
}

// The seconds the strip's top stands for. A goal of 30 minutes gives 2250, unless some day's
// average is higher. The floor of 60 keeps the divisions in averagePoint() and goalLineY() away
// from zero when there is neither goal nor study. Future days don't count, as their averages
// aren't drawn.
double CalendarView::averageTopSeconds() const {
    double top = std::max(year_.goalMinutes * 60.0 * 1.25, 60.0);
    for (const report::CalendarSquare& square : year_.squares)
        if (!square.future) top = std::max(top, square.average7Seconds);
    return top;
}

QPointF CalendarView::averagePoint(int index) const {
    if (index < 0 || index >= static_cast<int>(year_.squares.size())) return {};
    const report::CalendarSquare& square = year_.squares[static_cast<std::size_t>(index)];
    // Each week is one column wide, and its seven days share that width by row: 日 lies 1.1 pixels
    // into the column, 土 14.9, the next 日 17.1. The points are thus evenly spaced across week
    // borders too.
    const double x = kGridLeft + square.column * kPitch + (square.row + 0.5) * kPitch / 7.0;
    const double share = std::clamp(square.average7Seconds / averageTopSeconds(), 0.0, 1.0);
    return {x, kAverageBottom - share * kAverageHeight};
}

double CalendarView::goalLineY() const {
    if (year_.goalMinutes <= 0) return -1;
    // The top is at least 1.25 times the goal, so the line lies at most 0.8 of the strip up: 30
    // minutes give 1800 / 2250, 32 pixels above the bottom. A higher average pushes it down. No
    // real height can be mistaken for the -1.
    return kAverageBottom - year_.goalMinutes * 60.0 / averageTopSeconds() * kAverageHeight;
}

void CalendarView::setYear(report::CalendarYear year) {
    year_ = std::move(year);
    // An empty year gives 0 here, so both indices rest at 0 without a square behind them; code
    // that uses them checks for emptiness first. Index 365 of a leap year becomes 364 in a common
    // one.
    const int last = std::max(static_cast<int>(year_.squares.size()) - 1, 0);
    focus_ = std::clamp(focus_, 0, last);
    anchor_ = std::clamp(anchor_, 0, last);
    // A drag begun on the old year ends here, so the release that follows chooses nothing from the
    // new one.
    dragging_ = false;
    update();
}

void CalendarView::setSummaryDrawn(bool drawn) {
    summaryDrawn_ = drawn;
    // The flag must be set before this, since sizeHint() reads it.
    setMinimumSize(sizeHint());
    updateGeometry();
    update();
}

QRect CalendarView::squareRect(int index) const {
    if (index < 0 || index >= static_cast<int>(year_.squares.size())) return {};
    const report::CalendarSquare& square = year_.squares[static_cast<std::size_t>(index)];
    return {kGridLeft + square.column * kPitch, kGridTop + square.row * kPitch, kCell, kCell};
}

int CalendarView::squareAt(QPoint point) const {
    // The emptiness test also protects front() below.
    if (year_.squares.empty() || point.x() < kGridLeft || point.y() < kGridTop) return -1;
    const int column = (point.x() - kGridLeft) / kPitch;
    const int row = (point.y() - kGridTop) / kPitch;
    if (row > 6) return -1;
    // Counts on the squares being consecutive days. If 1 January is a 水 (row 3), column 1, row 0
    // gives 7 + 0 - 3 = 4, 5 January. Column 0, row 1 gives -2, before the year; squareRect() is
    // then empty and contains nothing. The same test turns away points in the gaps between
    // squares.
    const int index = column * 7 + row - year_.squares.front().row;
    return squareRect(index).contains(point) ? index : -1;
}

void CalendarView::setFocusIndex(int index, bool extend) {
    if (year_.squares.empty()) return;
    // A step past either end stops at the end: from 362, a week forward in a common year lands on
    // 364. With `extend` the anchor stays put and the range grows or shrinks around it.
    focus_ = std::clamp(index, 0, static_cast<int>(year_.squares.size()) - 1);
    if (!extend) anchor_ = focus_;
    update();
}

void CalendarView::chooseRange() {
    if (year_.squares.empty()) return;
    // A range can be drawn backwards: anchor 20 and focus 14 are sent as 14, 20. A single square
    // is sent as both ends.
    emit rangeChosen(std::min(anchor_, focus_), std::max(anchor_, focus_));
}

bool CalendarView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = squareAt(help->pos());
        // With the square's rectangle given, Qt hides the tip once the mouse leaves that square.
        if (index >= 0)
            QToolTip::showText(
                help->globalPos(),
                QString::fromStdString(year_.squares[static_cast<std::size_t>(index)].toolTip),
                this, squareRect(index));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void CalendarView::mousePressEvent(QMouseEvent* event) {
    const int index = squareAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || index < 0) return QWidget::mousePressEvent(event);
    // paintEvent() shows the range only while the view has the focus.
    setFocus(Qt::MouseFocusReason);
    dragging_ = true;
    setFocusIndex(index);
}

void CalendarView::mouseMoveEvent(QMouseEvent* event) {
    const int index = squareAt(event->position().toPoint());
    // Over a gap or outside the grid the last square is kept, and moves within one square cause no
    // repaint.
    if (dragging_ && index >= 0 && index != focus_) setFocusIndex(index, true);
}

void CalendarView::mouseReleaseEvent(QMouseEvent* event) {
    // Only a drag that began on a square can choose; a release off the grid still takes the range
    // reached so far.
    if (!dragging_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    dragging_ = false;
    const int index = squareAt(event->position().toPoint());
    if (index >= 0) setFocusIndex(index, true);
    chooseRange();
}

void CalendarView::keyPressEvent(QKeyEvent* event) {
    const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
    switch (event->key()) {
        case Qt::Key_Up:
            return setFocusIndex(focus_ - 1, extend);
        case Qt::Key_Down:
            return setFocusIndex(focus_ + 1, extend);
        case Qt::Key_Left:
            return setFocusIndex(focus_ - 7, extend);
        case Qt::Key_Right:
            return setFocusIndex(focus_ + 7, extend);
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return chooseRange();
        case Qt::Key_PageUp:
            // The view keeps its year until the owner answers with setYear().
            emit yearStepRequested(-1);
            return;
        case Qt::Key_PageDown:
            emit yearStepRequested(1);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

namespace {

// The year, the months above the grid and the weekdays beside it.
void DrawHeadings(QPainter& p, const report::CalendarYear& year, const QFont& font, int width) {
    p.setPen(Qt::black);
    p.setFont(ChartFont(17, true));
    p.drawText(QRect(kMargin, kMargin, width - 2 * kMargin, kTitleHeight),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("%1年").arg(year.year));
    // The title's larger font must not stay set: the labels here and DrawLegend(), which measures
    // with the widget's font, rely on this one.
    p.setFont(font);

    p.setPen(Qt::darkGray);
    // A label may run over four columns, as its text is wider than one.
    for (const report::CalendarMonthLabel& label : year.months)
        p.drawText(QRect(kGridLeft + label.column * kPitch, kGridTop - kMonthHeight, 4 * kPitch,
                         kMonthHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("%1月").arg(label.month));
    for (int row = 0; row < 7; ++row)
        p.drawText(QRect(kMargin, kGridTop + row * kPitch, kWeekdayWidth - 4, kCell),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8(report::kWeekdayNames[static_cast<std::size_t>(row)]));
}

// The legend under the average: the shades from least to most, the goal's
// outline, the rest days, the average and the goal's line.
void DrawLegend(QPainter& p, const report::CalendarYear& year, const QFontMetrics& metrics) {
    const int y = kLegendTop;
    int x = kGridLeft;
    p.setPen(Qt::darkGray);
    // Draws a text at `x` and moves `x` past it. It sets the pen itself because the samples
    // between labels change it.
    auto label = [&](const QString& text) {
        p.setPen(Qt::darkGray);
        const int w = metrics.horizontalAdvance(text);
        p.drawText(QRect(x, y, w, kCell), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += w + 6;
    };
    label(QStringLiteral("少"));
    for (QRgb shade : kShades) {
        p.fillRect(QRect(x, y, kCell, kCell), QColor(shade));
        x += kPitch;
    }
    label(QStringLiteral("多"));
    if (year.goalMinutes > 0) {
        x += 12;
        const QRect sample(x, y, kCell, kCell);
        p.fillRect(sample, QColor(kShades[0]));
        DrawGoalOutline(p, sample);
        x += kPitch + 2;
        label(QStringLiteral("目標 %1 分を達成").arg(year.goalMinutes));
    }
    if (year.restDaysPerWeek > 0) {
        x += 12;
        const QRect sample(x, y, kCell, kCell);
        DrawRest(p, sample);
        x += kPitch + 2;
        label(QStringLiteral("休息日 (週 %1 日まで)").arg(year.restDaysPerWeek));
    }
    x += 12;
    p.setPen(QPen(QColor(kAverage), 1.5));
    p.drawLine(x, y + kCell / 2, x + kCell, y + kCell / 2);
    x += kPitch + 2;
    label(QStringLiteral("7 日間の平均"));
    if (year.goalMinutes > 0) {
        p.setPen(QPen(QColor(kGoalOutline), 1, Qt::DashLine));
        p.drawLine(x, y + kCell / 2, x + kCell, y + kCell / 2);
        x += kPitch + 2;
        label(QStringLiteral("目標"));
    }
}

}  // namespace

void CalendarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    DrawHeadings(p, year_, font(), width());

    const int low = std::min(anchor_, focus_), high = std::max(anchor_, focus_);
    for (int i = 0; i < static_cast<int>(year_.squares.size()); ++i) {
        const report::CalendarSquare& square = year_.squares[static_cast<std::size_t>(i)];
        const QRect r = squareRect(i);
        // The clamp keeps a shade outside the range from indexing past the table.
        p.fillRect(r, QColor(kShades[static_cast<std::size_t>(
                          std::clamp(square.shade, 0, report::kShadeSteps))]));
        // The order matters: a rest day covers the shade, and the goal's outline and today's mark
        // must come after it to be seen.
        if (square.rest) DrawRest(p, r);
        if (square.goalMet) DrawGoalOutline(p, r);
        if (square.today) DrawToday(p, r);
        if (hasFocus() && i >= low && i <= high) {
            // Built from its parts because QColor made from a QRgb ignores alpha; the colours
            // beneath must show through.
            p.fillRect(r, QColor(qRed(kRange), qGreen(kRange), qBlue(kRange), 90));
            if (i == focus_) {
                p.setPen(QPen(QColor(kRange), 1, Qt::DashLine));
                // One pixel outside today's frame, so both can be seen on the same square.
                p.drawRect(r.adjusted(-2, -2, 1, 1));
            }
        }
    }

    // The seven days' average up to today, under the grid, against the goal.
    p.setPen(Qt::darkGray);
    p.drawText(QRect(2, kAverageTop, kGridLeft - 4, kAverageHeight),
               Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("平均"));
    // The last column's gap is taken off, so the lines end with the squares: 53 columns end at
    // 881.
    const int gridRight = kGridLeft + std::max(year_.columns, 1) * kPitch - (kPitch - kCell);
    p.setPen(QPen(QColor(0xd0d3d8), 1));
    p.drawLine(kGridLeft, kAverageBottom, gridRight, kAverageBottom);
    if (const double goalY = goalLineY(); goalY >= 0) {
        p.setPen(QPen(QColor(kGoalOutline), 1, Qt::DashLine));
        p.drawLine(QPointF(kGridLeft, goalY), QPointF(gridRight, goalY));
    }
    QPolygonF average;
    for (int i = 0; i < static_cast<int>(year_.squares.size()); ++i)
        if (!year_.squares[static_cast<std::size_t>(i)].future) average << averagePoint(i);
    if (!average.isEmpty()) {
        // Smoothing is for this slanting line alone; it is switched off again before the legend's
        // squares.
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(kAverage), 1.5));
        p.drawPolyline(average);
        p.setRenderHint(QPainter::Antialiasing, false);
    }

    DrawLegend(p, year_, QFontMetrics(font()));

    if (!summaryDrawn_) return;
    p.setPen(Qt::black);
    int y = kLegendTop + kLineHeight + 6;
    for (const std::string& line : year_.summary) {
        p.drawText(QRect(kGridLeft, y, width() - kGridLeft - kMargin, kLineHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(line));
        y += kLineHeight;
    }
}

bool RenderCalendarImage(const report::CalendarYear& year, ImageFormat format, QByteArray& bytes,
                         QString& error) {
    CalendarView view;
    // Set before sizeHint() is asked below, or the picture would have no room for the summary.
    view.setSummaryDrawn(true);
    view.setYear(year);
    if (RenderWidgetImage(view, format, view.sizeHint(), QStringLiteral("学習カレンダー"), bytes))
        return true;
    error = QStringLiteral("cannot draw the calendar as a picture");
    return false;
}

}  // namespace charts
