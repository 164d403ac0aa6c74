// WeekGrid painted cell by cell from fixed measures, so that a cell's place,
// the hit test and the picture agree; WeekView lays the grid out beside its
// two bar charts.
#include "charts/week_view.h"

#include <algorithm>
#include <cmath>

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include "charts/japanese_font.h"
#include "charts/widget_image.h"
#include "report/format.h"

namespace charts {
namespace {

// Shows a week's study as a grid of weekday by hour cells, with minutes summed per hour and per
// weekday in bar charts below. The grid holds the one copy of the cells: WeekView hands a new week
// to it and reads the cells back to fill the charts. Painting, labels and tool tips share the same
// thin-cell test, and the colours are scaled afresh from the cells at each paint. For a picture,
// the same widgets are sized off screen, filled and rendered.
constexpr int kCellWidth = 30;
constexpr int kCellHeight = 26;
constexpr int kMargin = 10;
constexpr int kWeekdayWidth = 26;  // the weekday labels
constexpr int kHourHeight = 18;    // the hour labels
constexpr int kLegendHeight = 44;  // the legend below
// The grid's origin, (36, 28). Painting, cellRect, cellAt and the legend all start from it, so a
// changed margin or label size moves them together.
constexpr int kGridLeft = kMargin + kWeekdayWidth;
constexpr int kGridTop = kMargin + kHourHeight;
constexpr int kGridWidth = report::kHoursPerDay * kCellWidth;
constexpr int kGridHeight = report::kWeekdays * kCellHeight;

constexpr QRgb kNoStudy = 0xffffff;
constexpr QRgb kMostStudy = 0x1f4e9c;
constexpr QRgb kLowRate = 0xc0392b;
constexpr QRgb kHighRate = 0x1e8449;
constexpr QRgb kBars = 0x3b6fc4;

// Blends each channel linearly and rounds it. With t = 0.12 from white to kMostStudy, red goes
// from 255 towards 31 and gives 228. The clamp keeps channels between the two ends for any share
// outside 0 to 1.
QColor Mix(QRgb from, QRgb to, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto channel = [&](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return QColor(channel(qRed(from), qRed(to)), channel(qGreen(from), qGreen(to)),
                  channel(qBlue(from), qBlue(to)));
}

QString Duration(double seconds) {
    // Rounded to whole seconds before it is split, so 59.6 becomes 60 and reads as 1分00秒, never as
    // 60秒. 3725 gives 1時間02分05秒.
    const auto whole = static_cast<long long>(std::llround(seconds));
    if (whole >= 3600)
        return QStringLiteral("%1時間%2分%3秒")
            .arg(whole / 3600)
            .arg(whole / 60 % 60, 2, 10, QChar('0'))
            .arg(whole % 60, 2, 10, QChar('0'));
    if (whole >= 60)
        return QStringLiteral("%1分%2秒").arg(whole / 60).arg(whole % 60, 2, 10, QChar('0'));
    return QStringLiteral("%1秒").arg(whole);
}

QString WeekdayName(int weekday) {
    return QString::fromUtf8(report::kWeekdayNames[static_cast<std::size_t>(weekday)]);
}

// The busiest cell's seconds, and the lowest and highest rate of the cells
// that are not thin.
struct Scale {
    double mostSeconds = 0;
    // Start crossed over, so that the first rate counted replaces both. If no cell counts they
    // stay crossed, and paintEvent's highRate > lowRate test is false.
    double lowRate = 1, highRate = 0;
};

Scale ScaleOf(const WeekGrid& grid) {
    Scale scale;
    for (int w = 0; w < report::kWeekdays; ++w)
        for (int h = 0; h < report::kHoursPerDay; ++h) {
            const report::BreakdownSums& cell =
                grid.cells()[static_cast<std::size_t>(w)][static_cast<std::size_t>(h)];
            // Taken before thin cells are skipped: a cell with few answers still has a study-time
            // shade, so it must count towards the darkest one.
            scale.mostSeconds = std::max(scale.mostSeconds, cell.studySeconds);
            if (grid.isThin(w, h) || !cell.CorrectRate()) continue;
            scale.lowRate = std::min(scale.lowRate, *cell.CorrectRate());
            scale.highRate = std::max(scale.highRate, *cell.CorrectRate());
        }
    return scale;
}

}  // namespace

WeekGrid::WeekGrid(QWidget* parent) : QWidget(parent) {
    setFont(ChartFont(11));
    // The grid is painted at fixed measures and does not scale, so anything smaller than the hint
    // would cut it off.
    setMinimumSize(sizeHint());
}

QSize WeekGrid::sizeHint() const {
    return {kGridLeft + kGridWidth + kMargin, kGridTop + kGridHeight + kLegendHeight};
}

// Keeps its own copies, which painting and tool tips read later. WeekView::fillCharts reads the
// cells back too, so they must be set before the charts are filled.
void WeekGrid::setWeek(const report::WeekCells& cells, const QStringList& modeNames) {
    cells_ = cells;
    modeNames_ = modeNames;
    update();
}

void WeekGrid::setThreshold(int answers) {
    // At least 1, so that a cell without answers is thin whatever the caller asks for.
    threshold_ = std::max(answers, 1);
    update();
}

// The indices are not checked here: callers pass weekdays from 0 to kWeekdays - 1 and hours from 0
// to kHoursPerDay - 1, as the loops and cellAt do.
const report::BreakdownSums& WeekGrid::cell(int weekday, int hour) const {
    return cells_[static_cast<std::size_t>(weekday)][static_cast<std::size_t>(hour)];
}

bool WeekGrid::isThin(int weekday, int hour) const {
    // Strictly fewer: with a threshold of 20, a cell of 19 answers is thin and one of 20 is not.
    return cell(weekday, hour).answers < threshold_;
}

QRect WeekGrid::cellRect(int weekday, int hour) const {
    // One pixel less than the cell's pitch, because drawRect's outline reaches one pixel past the
    // rectangle. Hour 0 fills x from 36 to 64, its outline ends at 65, and hour 1 starts at 66.
    return {kGridLeft + hour * kCellWidth, kGridTop + weekday * kCellHeight, kCellWidth - 1,
            kCellHeight - 1};
}

bool WeekGrid::cellAt(QPoint point, int& weekday, int& hour) const {
    const int x = point.x() - kGridLeft, y = point.y() - kGridTop;
    // Negative offsets must go before the division, which rounds towards zero and would put -5 in
    // the first column. On false, `weekday` and `hour` are left alone. The point (100, 60) is 64
    // and 32 into the grid: hour 2, weekday 1.
    if (x < 0 || y < 0 || x >= kGridWidth || y >= kGridHeight) return false;
    hour = x / kCellWidth;
    weekday = y / kCellHeight;
    return true;
}

QString WeekGrid::cellLabel(int weekday, int hour) const {
    const std::optional<double> rate = cell(weekday, hour).CorrectRate();
    // A label that is not empty thus promises a rate, and paintEvent relies on this when it
    // dereferences CorrectRate. A rate of 0.876 is shown as 88.
    if (!rate || isThin(weekday, hour)) return {};
    return QString::number(std::lround(*rate * 100));
}

QString WeekGrid::cellToolTip(int weekday, int hour) const {
    const report::BreakdownSums& c = cell(weekday, hour);
    QStringList lines;
    lines << QStringLiteral("%1曜日 %2時台").arg(WeekdayName(weekday)).arg(hour);
    lines << QStringLiteral("学習時間: %1").arg(Duration(c.studySeconds));
    // Bounded by both lists, so names without seconds, or seconds without a name, are left out.
    // The two-argument arg fills both places in one pass, so a percent sign in a mode's name is
    // not taken for a place marker.
    for (int m = 0; m < modeNames_.size() && m < static_cast<int>(c.modeSeconds.size()); ++m)
        lines << QStringLiteral("　%1: %2")
                     .arg(modeNames_[m], Duration(c.modeSeconds[static_cast<std::size_t>(m)]));
    lines << QStringLiteral("セッション: %1").arg(c.sessions);
    lines << QStringLiteral("解答数: %1 (正解 %2)").arg(c.answers).arg(c.correct);
    // Given for a thin cell too, although the grid shows no label there; the last line then says
    // why it is left out of the comparison.
    if (const auto rate = c.CorrectRate())
        lines << QStringLiteral("正答率: %1 %").arg(*rate * 100, 0, 'f', 1);
    if (const auto perAnswer = c.SecondsPerAnswer())
        lines << QStringLiteral("1 問あたり: %1 秒").arg(*perAnswer, 0, 'f', 1);
    if (isThin(weekday, hour))
        lines << QStringLiteral("(解答数が %1 未満のため正答率の比較から除外)").arg(threshold_);
    return lines.join(QChar('\n'));
}

bool WeekGrid::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        int weekday = 0, hour = 0;
        // The hit test takes the position within the widget, the tip the one on the screen. Given
        // the cell's rectangle, the tip goes away when the mouse leaves that cell.
        if (cellAt(help->pos(), weekday, hour))
            QToolTip::showText(help->globalPos(), cellToolTip(weekday, hour), this,
                               cellRect(weekday, hour));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

namespace {

// The legend under the grid: the shades, the hatching of thin cells and the
// rate colours.
void DrawLegend(QPainter& p, int threshold) {
    const int top = kGridTop + kGridHeight + 10;
    p.setPen(Qt::darkGray);
    p.drawText(QRect(kGridLeft, top, 70, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("学習時間 少"));
    // Five samples of the formula paintEvent shades with, at 0.12, 0.34, 0.56, 0.78 and 1. The two
    // must change together.
    for (int i = 0; i < 5; ++i)
        p.fillRect(QRect(kGridLeft + 72 + i * 18, top + 2, 16, 12),
                   Mix(kNoStudy, kMostStudy, 0.12 + 0.88 * i / 4.0));
    p.drawText(QRect(kGridLeft + 166, top, 24, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("多"));
    const QRect hatch(kGridLeft + 200, top + 2, 16, 12);
    p.fillRect(hatch, QBrush(QColor(0x80, 0x80, 0x80), Qt::BDiagPattern));
    p.drawRect(hatch);
    p.drawText(QRect(kGridLeft + 222, top, 220, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("解答数 %1 未満").arg(threshold));
    p.drawText(QRect(kGridLeft + 440, top, 100, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("正答率 (%):"));
    p.setPen(QColor(kLowRate));
    p.drawText(QRect(kGridLeft + 530, top, 60, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("低い"));
    p.setPen(QColor(kHighRate));
    p.drawText(QRect(kGridLeft + 570, top, 60, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("高い"));
}

}  // namespace

void WeekGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setFont(font());
    p.setPen(Qt::darkGray);
    for (int h = 0; h < report::kHoursPerDay; ++h)
        p.drawText(QRect(kGridLeft + h * kCellWidth, kMargin, kCellWidth, kHourHeight),
                   Qt::AlignCenter, QString::number(h));
    for (int w = 0; w < report::kWeekdays; ++w)
        p.drawText(QRect(kMargin, kGridTop + w * kCellHeight, kWeekdayWidth - 4, kCellHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, WeekdayName(w));

    const Scale scale = ScaleOf(*this);
    for (int w = 0; w < report::kWeekdays; ++w)
        for (int h = 0; h < report::kHoursPerDay; ++h) {
            const QRect r = cellRect(w, h);
            const report::BreakdownSums& c = cell(w, h);
            // A week without study has no busiest cell; the share is then 0 rather than a division
            // by zero.
            const double share = scale.mostSeconds > 0 ? c.studySeconds / scale.mostSeconds : 0;
            // Even the least studied cell is told from one without study.
            const QColor shade =
                c.studySeconds > 0 ? Mix(kNoStudy, kMostStudy, 0.12 + 0.88 * share) : kNoStudy;
            p.fillRect(r, shade);
            // The hatching lies over the shade, which shows through. A thin cell without sessions
            // stays plain: it falls to the next branch, where cellLabel is empty.
            if (isThin(w, h) && c.sessions > 0) {
                p.fillRect(r, QBrush(QColor(0x80, 0x80, 0x80), Qt::BDiagPattern));
            } else if (const QString label = cellLabel(w, h); !label.isEmpty()) {
                // The rate's place between the week's lowest and highest: 0.75 between 0.6 and 0.9
                // gives 0.5. When the rates are all equal there is no span to divide by, and they
                // take the high colour.
                const double t =
                    scale.highRate > scale.lowRate
                        ? (*c.CorrectRate() - scale.lowRate) / (scale.highRate - scale.lowRate)
                        : 1;
                // A nearly opaque white patch of 23 by 15 pixels, so that the coloured digits can
                // be read on the darkest shade while the shade still frames them.
                const QRect badge = r.adjusted(3, 5, -3, -5);
                p.fillRect(badge, QColor(255, 255, 255, 215));
                p.setPen(Mix(kLowRate, kHighRate, t));
                p.drawText(badge, Qt::AlignCenter, label);
            }
            // Set again for each cell, since a label changes the pen, and drawn last so that the
            // fills do not cover the outline.
            p.setPen(QColor(0xd8dbe0));
            p.drawRect(r);
        }

    DrawLegend(p, threshold_);
}

namespace {

QChartView* NewBarChart(QWidget* parent, const char* title) {
    auto* chart = new QChart;
    chart->setTitle(QString::fromUtf8(title));
    chart->setTitleFont(ChartFont(13, true));
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->legend()->hide();
    // The view takes the chart over, and `parent` owns the view, so nothing here is deleted by
    // hand.
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing, false);
    view->setMinimumSize(380, 180);
    return view;
}

// Gives `chart` one bar per value (minutes), labelled by `categories`: the
// series and the axes are made the first time, their values replaced later.
void SetBars(QChart& chart, const QStringList& categories, const std::vector<double>& minutes) {
    // Starts at 1 so that a week without study still gets an axis with some height: 0 to 2 before
    // the rounding to nice numbers.
    double top = 1;
    for (double m : minutes) top = std::max(top, m);
    if (chart.series().isEmpty()) {
        auto* set = new QBarSet(QStringLiteral("分"));
        set->setColor(QColor(kBars));
        set->setBorderColor(QColor(kBars));
        // One zero per value makes the places that the replacing below fills. Later calls must
        // therefore bring as many values as the first, and their `categories` are not looked at.
        for (std::size_t i = 0; i < minutes.size(); ++i) *set << 0.0;
        auto* series = new QBarSeries;
        series->append(set);
        series->setBarWidth(0.8);
        chart.addSeries(series);
        auto* x = new QBarCategoryAxis;
        x->append(categories);
        x->setLabelsFont(ChartFont(categories.size() > 12 ? 9 : 11));
        // An axis has to belong to the chart before a series can be attached to it. The chart owns
        // the series and both axes.
        chart.addAxis(x, Qt::AlignBottom);
        series->attachAxis(x);
        auto* y = new QValueAxis;
        y->setLabelFormat(QStringLiteral("%.0f"));
        y->setLabelsFont(ChartFont(10));
        y->setTitleText(QStringLiteral("分"));
        y->setTitleFont(ChartFont(10));
        chart.addAxis(y, Qt::AlignLeft);
        series->attachAxis(y);
    }
    // The casts hold because these charts get their series and axes from this function alone: one
    // bar series with one set, and one vertical value axis.
    auto* series = static_cast<QBarSeries*>(chart.series().front());
    QBarSet* set = series->barSets().front();
    for (std::size_t i = 0; i < minutes.size(); ++i) set->replace(static_cast<int>(i), minutes[i]);
    auto* y = static_cast<QValueAxis*>(chart.axes(Qt::Vertical).front());
    // A tenth of headroom above the tallest bar, then widened to round tick values: 42 minutes ask
    // for 47 first.
    y->setRange(0, std::ceil(top * 1.1));
    y->applyNiceNumbers();
}

}  // namespace

WeekView::WeekView(QWidget* parent)
    : QWidget(parent),
      grid_(new WeekGrid(this)),
      hours_(NewBarChart(this, "時刻別の学習時間")),
      weekdays_(NewBarChart(this, "曜日別の学習時間")) {
    auto* charts = new QHBoxLayout;
    charts->addWidget(hours_, 3);
    charts->addWidget(weekdays_, 2);
    auto* layout = new QVBoxLayout(this);
    // No stretch and left aligned, so the grid keeps its own size and spare height goes to the
    // charts, which share the width 3 to 2.
    layout->addWidget(grid_, 0, Qt::AlignLeft);
    layout->addLayout(charts, 1);
    // Makes the series and axes at once, so the charts are complete before the first setWeek,
    // which then only replaces values.
    fillCharts();
}

QChart* WeekView::hourChart() const { return hours_->chart(); }
QChart* WeekView::weekdayChart() const { return weekdays_->chart(); }

void WeekView::setWeek(const report::WeekCells& cells, const QStringList& modeNames) {
    grid_->setWeek(cells, modeNames);
    fillCharts();
}

// The bars count the study time of thin cells as well, so a new threshold needs no refill of the
// charts.
void WeekView::setThreshold(int answers) { grid_->setThreshold(answers); }

void WeekView::fillCharts() {
    std::vector<double> perHour(report::kHoursPerDay, 0.0), perWeekday(report::kWeekdays, 0.0);
    for (int w = 0; w < report::kWeekdays; ++w)
        for (int h = 0; h < report::kHoursPerDay; ++h) {
            const double minutes =
                grid_->cells()[static_cast<std::size_t>(w)][static_cast<std::size_t>(h)]
                    .studySeconds /
                60.0;
            // Each cell goes into both sums, so the two charts have the same total: 1800 seconds
            // add 30 minutes to the hour's bar and 30 to the weekday's.
            perHour[static_cast<std::size_t>(h)] += minutes;
            perWeekday[static_cast<std::size_t>(w)] += minutes;
        }
    QStringList hours, weekdays;
    for (int h = 0; h < report::kHoursPerDay; ++h) hours << QString::number(h);
    for (int w = 0; w < report::kWeekdays; ++w) weekdays << WeekdayName(w);
    SetBars(*hours_->chart(), hours, perHour);
    SetBars(*weekdays_->chart(), weekdays, perWeekday);
}

bool RenderWeekImage(const report::WeekCells& cells, const QStringList& modeNames, int threshold,
                     ImageFormat format, QByteArray& bytes, QString& error) {
    WeekView view;
    view.setThreshold(threshold);
    // Sized before the week is set, so the new values meet charts already laid out at the
    // picture's size. RenderWidgetImage repeats this call with the same size before it draws.
    ShowOffscreen(view, kWeekImageSize);
    view.setWeek(cells, modeNames);
    if (RenderWidgetImage(view, format, kWeekImageSize, QStringLiteral("時間帯別の学習"), bytes))
        return true;
    error = QStringLiteral("cannot draw the hours of the week as a picture");
    return false;
}

}  // namespace charts
