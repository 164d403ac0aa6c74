// The three charts of a study history, built with Qt Charts.  A bucket of the
// study-time chart is drawn as an area between two step lines, not as a bar
// of a category axis, so that the date axis is a real one and every bar is as
// wide as its bucket.
//
// A history of more buckets than a chart has room for (days over years) is
// drawn with runs of neighbouring buckets merged, which each title's second
// line says: a merged bar holds its buckets' minutes, the lines and grades
// show the run's last moment.  Drawn one by one, bars narrower than a pixel
// cost seconds to paint and show nothing more.  Bars are parted by a gap
// while they are few; many, they touch, and each mode's bars are one step
// band: the gaps would be narrower than a pixel, and the band has half the
// points to lay out and paint.
#include "charts/history_charts.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QLineSeries>
#include <QPen>
#include <QVBoxLayout>
#include <QValueAxis>

#include "charts/japanese_font.h"

namespace charts {
namespace {

// Per grade of report::kGradeLevels: S (well learnt, green) to F (red).
constexpr std::array<QRgb, report::kGradeCount> kGradeColours = {
    0x1a9850, 0x66bd63, 0xa6d96a, 0xfee08b, 0xfdae61, 0xf46d43, 0xd73027};
// One colour per study mode id (0 to 6), the same in both charts of modes;
// grey for any other id.
// (No red or green, the ends of the grades' scale.)
constexpr QRgb kModeColours[] = {0x17becf, 0xbcbd22, 0x9467bd, 0x1f77b4,
                                 0xe377c2, 0xff7f0e, 0x8c564b};
constexpr double kBarGap = 0.1;  // of a bucket's width, on each side
// The most bars drawn parted by gaps (a fifth of a bucket's width); more
// would leave gaps of about a pixel in a chart 600 to 900 pixels wide.
constexpr size_t kMaxParted = 120;
// The most buckets drawn one by one: a bar keeps 2 pixels and more in a
// window 900 pixels wide.
constexpr size_t kMaxDrawnBuckets = 300;

QColor ModeColour(int32_t mid) {
    return mid >= 0 && mid < static_cast<int32_t>(std::size(kModeColours))
               ? QColor(kModeColours[mid])
               : QColor(0x7f7f7f);
}

double Msecs(int64_t t) { return static_cast<double>(t) * 1000.0; }

// The title of a chart of `data`: its name in bold, and below it, smaller and
// of normal weight, the note of merged buckets if any.
std::unique_ptr<QChart> NewChart(const QString& title, const ChartData& data) {
    auto chart = std::make_unique<QChart>();
    chart->setTitle(
        data.mergedBuckets > 1
            ? QStringLiteral(
                  "%1<br><small style=\"font-weight:normal\">%2 区間ずつまとめて表示</small>")
                  .arg(title)
                  .arg(data.mergedBuckets)
            : title);
    chart->setTitleFont(ChartFont(16, true));
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setFont(ChartFont(12));
    // One legend width for the three, so that their date axes line up.
    chart->legend()->setMinimumWidth(150);
    chart->legend()->setMaximumWidth(150);
    return chart;
}

// The most labels a date axis shows, by how long its labels are.
constexpr size_t kMaxShortDateLabels = 12;  // "MM/dd", "yyyy/MM"
constexpr size_t kMaxLongDateLabels = 8;    // "yyyy/MM/dd", "MM/dd HH:mm"

std::tm LocalFields(int64_t t) {
    const auto value = static_cast<std::time_t>(t);
    std::tm fields{};
    localtime_r(&value, &fields);
    return fields;
}

bool AtMidnight(int64_t t) {
    const std::tm f = LocalFields(t);
    return f.tm_hour == 0 && f.tm_min == 0 && f.tm_sec == 0;
}

// The labelled ticks of a date axis over the history's moments, with the
// form of their labels.  A tick falls where one bucket ends and the next
// begins (a local midnight, a Sunday's, a 1st's), or on an end of the
// history that is a local midnight, or on either end of a chart of a day or
// two; of these every k-th is kept, so that the labels fit.
struct DateTicks {
    std::vector<int64_t> at;
    QString format;
};

DateTicks DateTicksOf(const std::vector<report::HistoryRow>& rows) {
    DateTicks ticks;
    if (rows.empty()) return ticks;
    const int64_t first = rows.front().time, last = rows.back().time;
    const bool short_ = last - first <= 2 * report::kSecondsPerDay;
    std::vector<int64_t> candidates;
    for (size_t k = 0; k < rows.size(); ++k) {
        const bool inner = k > 0 && k + 1 < rows.size();
        if (inner || short_ || AtMidnight(rows[k].time)) candidates.push_back(rows[k].time);
    }
    bool midnights = true, firsts = true;
    for (int64_t t : candidates) {
        midnights = midnights && AtMidnight(t);
        firsts = firsts && midnights && LocalFields(t).tm_mday == 1;
    }
    size_t most = kMaxLongDateLabels;
    if (!midnights) {
        ticks.format = QStringLiteral("MM/dd HH:mm");
    } else if (firsts && candidates.size() > 1) {
        ticks.format = QStringLiteral("yyyy/MM");
        most = kMaxShortDateLabels;
    } else if (last - first <= report::kAutoDaysUpTo) {
        ticks.format = QStringLiteral("MM/dd");
        most = kMaxShortDateLabels;
    } else {
        ticks.format = QStringLiteral("yyyy/MM/dd");
    }
    const size_t every = std::max<size_t>(1, (candidates.size() + most - 1) / most);
    for (size_t i = 0; i < candidates.size(); i += every) ticks.at.push_back(candidates[i]);
    return ticks;
}

// 1, 2 or 5 times a power of ten, at least `value` and at least 1.
double NiceStep(double value) {
    if (value <= 1) return 1;
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= value) return m * power;
    return 10 * power;
}

// Attaches an axis of dates over the history's moments and a value axis from 0
// to `top` with whole-number ticks to every series of `chart`.
void AddAxes(QChart& chart, const report::History& history, double top, const char* unit) {
    const int64_t first = history.rows.empty() ? 0 : history.rows.front().time;
    int64_t last = history.rows.empty() ? 0 : history.rows.back().time;
    if (last <= first) last = first + report::kSecondsPerDay;

    // The moments' axis, in milliseconds as the series' points are, with
    // its ticks and labels where DateTicksOf puts them.
    auto* x = new QCategoryAxis;
    x->setRange(Msecs(first), Msecs(last));
    x->setStartValue(Msecs(first));
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const DateTicks ticks = DateTicksOf(history.rows);
    QString previous;
    for (int64_t t : ticks.at) {
        const QString label = QDateTime::fromSecsSinceEpoch(t).toString(ticks.format);
        if (label == previous) continue;  // two ends in one minute
        x->append(label, Msecs(t));
        previous = label;
    }
    x->setLabelsFont(ChartFont(11));
    chart.addAxis(x, Qt::AlignBottom);

    auto* y = new QValueAxis;
    const double step = NiceStep(top / 5);
    y->setRange(0, std::max(1.0, std::ceil(top / step)) * step);
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(0);
    y->setTickInterval(step);
    y->setLabelFormat(QStringLiteral("%.0f"));
    y->setLabelsFont(ChartFont(11));
    y->setTitleText(QString::fromUtf8(unit));
    y->setTitleFont(ChartFont(11));
    chart.addAxis(y, Qt::AlignLeft);

    for (QAbstractSeries* series : chart.series()) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
}

// An area between `lower` and `upper`, drawn without outline.  An area
// series does not own its two lines: they are made its children, so that
// they go with it when the chart that owns it goes.
QAreaSeries* Area(QLineSeries* upper, QLineSeries* lower, const QString& name) {
    auto* area = new QAreaSeries(upper, lower);
    upper->setParent(area);
    lower->setParent(area);
    area->setName(name);
    area->setPen(Qt::NoPen);
    return area;
}

std::unique_ptr<QChart> StudyTimeChart(const ChartData& data) {
    auto chart = NewChart(QStringLiteral("学習時間"), data);
    const auto& rows = data.history.rows;
    std::vector<double> base(rows.size(), 0.0);
    const bool parted = rows.size() <= kMaxParted + 1;
    for (size_t m = 0; m < data.history.modes.size(); ++m) {
        auto* upper = new QLineSeries;
        auto* lower = new QLineSeries;
        for (size_t k = 1; k < rows.size(); ++k) {
            const double a = Msecs(rows[k - 1].time), b = Msecs(rows[k].time);
            const double lo = base[k];
            const double hi =
                lo + (m < rows[k].studySeconds.size() ? rows[k].studySeconds[m] : 0) / 60.0;
            if (parted) {
                const double x0 = a + (b - a) * kBarGap, x1 = b - (b - a) * kBarGap;
                upper->append({{x0, lo}, {x0, hi}, {x1, hi}, {x1, lo}});
                lower->append({{x0, lo}, {x0, lo}, {x1, lo}, {x1, lo}});
            } else {
                upper->append({{a, hi}, {b, hi}});
                lower->append({{a, lo}, {b, lo}});
            }
            base[k] = hi;
        }
        const std::string& name = m < data.modeNames.size() ? data.modeNames[m] : std::string();
        QAreaSeries* area = Area(upper, lower, QString::fromStdString(name));
        area->setColor(ModeColour(data.history.modes[m]));
        chart->addSeries(area);
    }
    AddAxes(*chart, data.history, base.empty() ? 0 : *std::max_element(base.begin(), base.end()),
            "分");
    return chart;
}

std::unique_ptr<QChart> LowRateChart(const ChartData& data) {
    auto chart = NewChart(QStringLiteral("正答率 %1 %以下の問題数")
                              .arg(QString::number(report::kLowRatePercent, 'f', 0)),
                          data);
    const auto& rows = data.history.rows;
    double top = 0;
    for (size_t m = 0; m < data.history.modes.size(); ++m) {
        auto* line = new QLineSeries;
        for (const report::HistoryRow& row : rows) {
            const double count = m < row.lowRate.size() ? static_cast<double>(row.lowRate[m]) : 0;
            line->append(Msecs(row.time), count);
            top = std::max(top, count);
        }
        line->setPointsVisible(rows.size() <= 40);
        line->setPen(QPen(ModeColour(data.history.modes[m]), 2));
        line->setName(
            QString::fromStdString(m < data.modeNames.size() ? data.modeNames[m] : std::string()));
        chart->addSeries(line);
    }
    AddAxes(*chart, data.history, top, "問題数");
    return chart;
}

std::unique_ptr<QChart> GradesChart(const ChartData& data) {
    auto chart = NewChart(QStringLiteral("記憶レベル"), data);
    const auto& rows = data.history.rows;
    std::vector<double> base(rows.size(), 0.0);
    for (size_t g = 0; g < report::kGradeCount; ++g) {
        auto* upper = new QLineSeries;
        auto* lower = new QLineSeries;
        for (size_t k = 0; k < rows.size(); ++k) {
            const double x = Msecs(rows[k].time);
            lower->append(x, base[k]);
            base[k] += static_cast<double>(rows[k].grades[g]);
            upper->append(x, base[k]);
        }
        QAreaSeries* area = Area(upper, lower, QString(QLatin1Char(report::kGradeLevels[g].name)));
        area->setColor(QColor(kGradeColours[g]));
        chart->addSeries(area);
    }
    AddAxes(*chart, data.history, base.empty() ? 0 : *std::max_element(base.begin(), base.end()),
            "問題数");
    return chart;
}

}  // namespace

ChartData MergedForDrawing(const ChartData& data) {
    const auto& rows = data.history.rows;
    const size_t buckets = rows.empty() ? 0 : rows.size() - 1;
    if (buckets <= kMaxDrawnBuckets) return data;
    ChartData merged;
    merged.modeNames = data.modeNames;
    merged.history.modes = data.history.modes;
    merged.mergedBuckets = (buckets + kMaxDrawnBuckets - 1) / kMaxDrawnBuckets;
    merged.history.rows.push_back(rows.front());
    for (size_t first = 1; first < rows.size(); first += merged.mergedBuckets) {
        const size_t last = std::min(first + merged.mergedBuckets, rows.size()) - 1;
        report::HistoryRow row = rows[last];
        for (size_t k = first; k < last; ++k)
            for (size_t m = 0; m < row.studySeconds.size() && m < rows[k].studySeconds.size(); ++m)
                row.studySeconds[m] += rows[k].studySeconds[m];
        merged.history.rows.push_back(std::move(row));
    }
    return merged;
}

std::array<std::unique_ptr<QChart>, kChartCount> BuildCharts(const ChartData& data) {
    const ChartData drawn = MergedForDrawing(data);
    return {StudyTimeChart(drawn), LowRateChart(drawn), GradesChart(drawn)};
}

HistoryChartsView::HistoryChartsView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QChartView*& view : views_) {
        view = new QChartView(this);
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumHeight(160);
        layout->addWidget(view);
    }
    // The study-time bars are upright rectangles, sharp without
    // antialiasing.  Antialiased, their hundreds of edges on each scan line
    // took most of the drawing time of a day chart over years.
    views_[0]->setRenderHint(QPainter::Antialiasing, false);
}

void HistoryChartsView::setData(const ChartData& data) {
    auto built = BuildCharts(data);
    for (int i = 0; i < kChartCount; ++i) {
        // The view gives the previous chart up without deleting it.
        std::unique_ptr<QChart> previous(views_[i]->chart());
        views_[i]->setChart(built[i].release());
    }
}

QChart* HistoryChartsView::chart(int index) const { return views_.at(index)->chart(); }

}  // namespace charts
