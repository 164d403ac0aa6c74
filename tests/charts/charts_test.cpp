// The charts of a history built by hand: one stacked bar series per mode whose
// bars span their buckets and stack the modes' minutes, a line per mode, the
// seven grades stacked; buckets too many to draw one by one merged; and the
// picture files, PNG and SVG, with a name of
// another kind or a place that cannot be written refused without a file.
#include <gtest/gtest.h>

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>

#include "charts/history_charts.h"
#include "charts/widget_image.h"
#include "support/fixtures.h"

namespace {

// Two modes over three moments an hour apart; mode 1 studies 30 and 6
// minutes, mode 3 12 minutes in the second bucket.
charts::ChartData SampleData() {
    charts::ChartData data;
    data.history.modes = {1, 3};
    data.modeNames = {"４択モードR", "４択モード"};
    const int64_t t0 = 1141657200;
    data.history.rows = {
        {t0, {0, 0}, {5, 2}, {1, 0, 0, 0, 0, 0, 9}},
        {t0 + 3600, {1800, 0}, {4, 2}, {2, 1, 0, 0, 0, 0, 7}},
        {t0 + 7200, {360, 720}, {3, 1}, {3, 1, 1, 0, 0, 0, 5}},
    };
    return data;
}

TEST(HistoryCharts, HoldASeriesPerModeAndPerGradeWithTheirNames) {
    const charts::ChartData data = SampleData();
    auto built = charts::BuildCharts(data);
    const char* titles[] = {"学習時間", "正答率 90 %以下の問題数", "記憶レベル"};
    const size_t counts[] = {2, 2, 7};
    for (int i = 0; i < charts::kChartCount; ++i) {
        EXPECT_EQ(built[i]->title().toStdString(), titles[i]);
        EXPECT_EQ(built[i]->series().size(), counts[i]) << titles[i];
        EXPECT_TRUE(qobject_cast<QCategoryAxis*>(built[i]->axes(Qt::Horizontal).value(0)))
            << titles[i];
    }
    EXPECT_EQ(built[0]->series()[1]->name().toStdString(), "４択モード");
    EXPECT_EQ(built[1]->series()[0]->name().toStdString(), "４択モードR");
    EXPECT_EQ(built[2]->series()[0]->name().toStdString(), "S");
    EXPECT_EQ(built[2]->series()[6]->name().toStdString(), "F");
}

// Every series of a chart, the two lines of each area included, goes with
// the chart: the window builds new charts at every analysis, and lines left
// behind added up to kilobytes a redraw.
TEST(HistoryCharts, EverySeriesGoesWithItsChart) {
    const charts::ChartData data = SampleData();
    auto built = charts::BuildCharts(data);
    std::vector<QPointer<QObject>> series;
    for (auto& chart : built)
        for (QAbstractSeries* s : chart->series()) {
            series.emplace_back(s);
            if (auto* area = qobject_cast<QAreaSeries*>(s)) {
                series.emplace_back(area->upperSeries());
                series.emplace_back(area->lowerSeries());
            }
        }
    ASSERT_EQ(series.size(), 2u * 3 + 2 + 7u * 3);
    for (auto& chart : built) chart.reset();
    for (size_t i = 0; i < series.size(); ++i) EXPECT_TRUE(series[i].isNull()) << i;
}

// A local time in the tests' zone (Asia/Tokyo, no daylight saving).
int64_t Local(int year, int month, int day, int hour = 0, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute)).toSecsSinceEpoch();
}

// A history of one mode at `times`, the counts left at 0.
charts::ChartData HistoryAt(const std::vector<int64_t>& times) {
    charts::ChartData data;
    data.history.modes = {3};
    data.modeNames = {"４択モード"};
    for (int64_t t : times) data.history.rows.push_back({t, {60}, {1}, {0, 0, 0, 0, 0, 0, 1}});
    return data;
}

// The labels of the date axis of each chart, with the moment of each.
std::vector<std::pair<std::string, int64_t>> DateLabels(const QChart& chart) {
    auto* axis = qobject_cast<QCategoryAxis*>(chart.axes(Qt::Horizontal).value(0));
    std::vector<std::pair<std::string, int64_t>> labels;
    if (!axis) return labels;
    for (const QString& label : axis->categoriesLabels())
        labels.emplace_back(label.toStdString(),
                            static_cast<int64_t>(axis->endValue(label) / 1000.0));
    return labels;
}

// The ticks of the date axis fall where buckets meet, at local midnights:
// a week by days labels each of its days; the two ends are labelled when
// they are midnights themselves (or the chart spans a day or two); a year by
// weeks labels some of its Sundays, a few years by months some 1sts.
TEST(HistoryCharts, DateTicksFallOnBucketStartsAndAWeekLabelsEveryDay) {
    using Labels = std::vector<std::pair<std::string, int64_t>>;
    // The last week up to Sunday 2027-01-03 13:37, by days.
    std::vector<int64_t> week = {Local(2026, 12, 27, 13, 37)};
    for (int d = 0; d < 7; ++d) week.push_back(Local(2026, 12, 28) + d * 86400);
    week.push_back(Local(2027, 1, 3, 13, 37));
    Labels expected;
    const char* days[] = {"12/28", "12/29", "12/30", "12/31", "01/01", "01/02", "01/03"};
    for (int d = 0; d < 7; ++d) expected.emplace_back(days[d], Local(2026, 12, 28) + d * 86400);
    auto built = charts::BuildCharts(HistoryAt(week));
    for (const auto& chart : built) EXPECT_EQ(DateLabels(*chart), expected);

    // The week before, midnight to midnight: its start is labelled too.
    std::vector<int64_t> previous;
    for (int d = 0; d <= 7; ++d) previous.push_back(Local(2026, 12, 20) + d * 86400);
    const Labels previousLabels = DateLabels(*charts::BuildCharts(HistoryAt(previous))[0]);
    ASSERT_EQ(previousLabels.size(), 8u);
    EXPECT_EQ(previousLabels.front(), Labels::value_type("12/20", Local(2026, 12, 20)));
    EXPECT_EQ(previousLabels.back(), Labels::value_type("12/27", Local(2026, 12, 27)));

    // A day and a half by days: the ends, off midnight, with their times.
    const Labels shortLabels = DateLabels(*charts::BuildCharts(
        HistoryAt({Local(2026, 12, 27, 6), Local(2026, 12, 28), Local(2026, 12, 28, 18)}))[0]);
    EXPECT_EQ(shortLabels, Labels({{"12/27 06:00", Local(2026, 12, 27, 6)},
                                   {"12/28 00:00", Local(2026, 12, 28)},
                                   {"12/28 18:00", Local(2026, 12, 28, 18)}}));

    // 2026 by weeks: Sundays only, at most eight of them, with the year.
    std::vector<int64_t> year = {Local(2026, 1, 1)};
    for (int64_t t = Local(2026, 1, 4); t < Local(2027, 1, 1); t += 7 * 86400) year.push_back(t);
    year.push_back(Local(2027, 1, 1));
    const Labels yearLabels = DateLabels(*charts::BuildCharts(HistoryAt(year))[0]);
    EXPECT_GE(yearLabels.size(), 5u);
    EXPECT_LE(yearLabels.size(), 8u);
    for (const auto& [text, t] : yearLabels) {
        const QDateTime at = QDateTime::fromSecsSinceEpoch(t);
        EXPECT_EQ(at.time(), QTime(0, 0)) << text;
        EXPECT_TRUE(at.date().dayOfWeek() == 7 || at.date() == QDate(2026, 1, 1)) << text;
        EXPECT_EQ(text, at.toString("yyyy/MM/dd").toStdString());
    }

    // Three years by months: 1sts only, as year and month.
    std::vector<int64_t> months;
    for (int m = 0; m <= 36; ++m) months.push_back(Local(2024 + m / 12, m % 12 + 1, 1));
    const Labels monthLabels = DateLabels(*charts::BuildCharts(HistoryAt(months))[0]);
    EXPECT_LE(monthLabels.size(), 12u);
    EXPECT_EQ(monthLabels.front(), Labels::value_type("2024/01", Local(2024, 1, 1)));
    for (const auto& [text, t] : monthLabels)
        EXPECT_EQ(QDateTime::fromSecsSinceEpoch(t).date().day(), 1) << text;
}

TEST(HistoryCharts, BarsSpanTheirBucketsAndStackTheModesMinutes) {
    const charts::ChartData data = SampleData();
    auto built = charts::BuildCharts(data);
    auto* second = qobject_cast<QAreaSeries*>(built[0]->series()[1]);
    ASSERT_TRUE(second);
    // Bucket 2 (second hour): mode 3's 12 minutes on top of mode 1's 6.
    const QList<QPointF> upper = second->upperSeries()->points();
    const QList<QPointF> lower = second->lowerSeries()->points();
    ASSERT_EQ(upper.size(), 8);
    EXPECT_DOUBLE_EQ(upper[5].y(), 18.0);
    EXPECT_DOUBLE_EQ(lower[5].y(), 6.0);
    const double start = 1141657200.0 * 1000, hour = 3600.0 * 1000;
    EXPECT_GT(upper[4].x(), start + hour);
    EXPECT_LT(upper[7].x(), start + 2 * hour);
    EXPECT_GT(upper[7].x() - upper[4].x(), hour / 2);
    // Mode 1's first bar from 0 to 30 minutes inside the first hour.
    auto* first = qobject_cast<QAreaSeries*>(built[0]->series()[0]);
    EXPECT_DOUBLE_EQ(first->upperSeries()->points()[1].y(), 30.0);
    EXPECT_LT(first->upperSeries()->points()[3].x(), start + hour);

    // Grades stack S upwards: F's top is the sum at every moment.
    auto* f = qobject_cast<QAreaSeries*>(built[2]->series()[6]);
    const QList<QPointF> top = f->upperSeries()->points();
    ASSERT_EQ(top.size(), 3);
    EXPECT_DOUBLE_EQ(top[0].y(), 10);
    EXPECT_DOUBLE_EQ(top[2].y(), 10);
    EXPECT_DOUBLE_EQ(f->lowerSeries()->points()[2].y(), 5);

    auto* line = qobject_cast<QLineSeries*>(built[1]->series()[1]);
    ASSERT_TRUE(line);
    // A mode keeps its colour from chart to chart, and the modes differ.
    EXPECT_EQ(line->color(), second->color());
    EXPECT_NE(line->color(), qobject_cast<QLineSeries*>(built[1]->series()[0])->color());
    EXPECT_EQ(line->points().size(), 3);
    EXPECT_DOUBLE_EQ(line->points()[2].y(), 1);
}

TEST(HistoryCharts, AHistoryOfOneMomentStillMakesThreeCharts) {
    charts::ChartData data;
    data.history.rows = {{1141657200, {}, {}, {0, 0, 0, 0, 0, 0, 3}}};
    auto built = charts::BuildCharts(data);
    EXPECT_EQ(built[0]->series().size(), 0);
    EXPECT_EQ(built[2]->series().size(), 7);
}

// A history of `buckets` hours for one mode: bucket k (its row k) holds k
// seconds of study; the low-rate count and grade S at row k are k.
charts::ChartData HourlyData(size_t buckets) {
    charts::ChartData data;
    data.history.modes = {3};
    data.modeNames = {"４択モード"};
    for (size_t k = 0; k <= buckets; ++k) {
        const auto n = static_cast<int64_t>(k);
        data.history.rows.push_back(
            {1141657200 + 3600 * n, {static_cast<double>(k)}, {n}, {n, 0, 0, 0, 0, 0, 0}});
    }
    return data;
}

TEST(HistoryCharts, MergeBucketsTooManyToDrawOneByOneKeepingTimesAndTotals) {
    const struct {
        size_t buckets;
        size_t merged;  // buckets per drawn bucket
        size_t rows;    // drawn rows, the first moment's among them
        bool parted;    // bars with gaps between them, else one step band
    } cases[] = {{120, 1, 121, true},  {121, 1, 122, false}, {300, 1, 301, false},
                 {301, 2, 152, false}, {600, 2, 301, false}, {1827, 7, 262, false}};
    for (const auto& c : cases) {
        const charts::ChartData data = HourlyData(c.buckets);
        const charts::ChartData drawn = charts::MergedForDrawing(data);
        EXPECT_EQ(drawn.mergedBuckets, c.merged) << c.buckets;
        const auto& rows = drawn.history.rows;
        ASSERT_EQ(rows.size(), c.rows) << c.buckets;
        EXPECT_EQ(rows.front().time, data.history.rows.front().time) << c.buckets;
        EXPECT_EQ(rows.back().time, data.history.rows.back().time) << c.buckets;
        double total = 0;
        for (size_t k = 1; k < rows.size(); ++k) {
            // A drawn bucket ends on one of the history's moments and holds the
            // seconds of the buckets since the previous one.
            const auto last = static_cast<size_t>((rows[k].time - rows[0].time) / 3600);
            const auto first = static_cast<size_t>((rows[k - 1].time - rows[0].time) / 3600) + 1;
            EXPECT_DOUBLE_EQ(rows[k].studySeconds[0], (first + last) * (last - first + 1) / 2.0)
                << c.buckets << " " << k;
            EXPECT_EQ(rows[k].lowRate[0], static_cast<int64_t>(last));
            EXPECT_EQ(rows[k].grades[0], static_cast<int64_t>(last));
            total += rows[k].studySeconds[0];
        }
        EXPECT_DOUBLE_EQ(total, c.buckets * (c.buckets + 1) / 2.0) << c.buckets;

        // The charts draw the merged buckets and say so below each title.
        auto built = charts::BuildCharts(data);
        auto* bars = qobject_cast<QAreaSeries*>(built[0]->series()[0]);
        ASSERT_TRUE(bars);
        const QList<QPointF> top = bars->upperSeries()->points();
        ASSERT_EQ(top.size(), static_cast<qsizetype>((c.parted ? 4 : 2) * (c.rows - 1)));
        if (!c.parted) {
            // Each drawn bucket's top spans it whole, at its minutes.
            for (size_t k = 1; k < rows.size(); ++k) {
                const QPointF from = top[static_cast<qsizetype>(2 * (k - 1))];
                const QPointF to = top[static_cast<qsizetype>(2 * k - 1)];
                EXPECT_DOUBLE_EQ(from.x(), rows[k - 1].time * 1000.0) << c.buckets << " " << k;
                EXPECT_DOUBLE_EQ(to.x(), rows[k].time * 1000.0) << c.buckets << " " << k;
                EXPECT_DOUBLE_EQ(to.y(), rows[k].studySeconds[0] / 60.0) << c.buckets << " " << k;
                EXPECT_DOUBLE_EQ(from.y(), to.y());
            }
        }
        for (const auto& chart : built) {
            EXPECT_EQ(
                chart->title().contains(QStringLiteral("%1 区間ずつまとめて表示").arg(c.merged)),
                c.merged > 1)
                << c.buckets << " " << chart->title().toStdString();
            if (c.merged > 1) {
                // The title is bold; the note below it is not.
                QTextDocument title;
                title.setDefaultFont(chart->titleFont());
                title.setHtml(chart->title());
                auto weightAt = [&](int position) {
                    QTextCursor cursor(&title);
                    cursor.setPosition(position + 1);
                    return cursor.charFormat().font().resolve(title.defaultFont()).bold();
                };
                const int note = title.toPlainText().indexOf(QStringLiteral("区間"));
                ASSERT_GT(note, 0);
                EXPECT_TRUE(weightAt(0)) << chart->title().toStdString();
                EXPECT_FALSE(weightAt(note)) << chart->title().toStdString();
            }
        }
    }
}

// The encoder takes RGB32 pixels as they lie in memory: every channel of
// every pixel must come back from the file where it was, none swapped or
// shifted by the filler byte; and the picture's resolution with them.
TEST(ChartImage, PngHoldsEveryPixelAsDrawn) {
    QImage image(301, 7, QImage::Format_RGB32);
    image.setDotsPerMeterX(5906);  // 150 dpi
    image.setDotsPerMeterY(5906);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x & 0xff, (x * 37 + y * 91) & 0xff, (255 - 3 * x) & 0xff));
    QByteArray png;
    ASSERT_TRUE(charts::EncodePng(image, png));
    const QImage decoded = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(decoded, image);
    EXPECT_EQ(decoded.dotsPerMeterX(), 5906);
    EXPECT_EQ(decoded.dotsPerMeterY(), 5906);

    EXPECT_FALSE(charts::EncodePng(QImage(2, 2, QImage::Format_ARGB32), png));
}

TEST(ChartImage, WritesPngAndSvgByTheExtension) {
    testsupport::TempDir dir;
    QString error;
    const QString png = QString::fromStdString((dir.path() / "charts.PNG").string());
    ASSERT_TRUE(charts::SaveChartImage(SampleData(), png, charts::kDefaultImageSize, error))
        << error.toStdString();
    QImage image(png, "PNG");
    EXPECT_EQ(image.size(), QSize(1200, 900));
    // Something besides the white background was drawn in each third.
    for (int third = 0; third < 3; ++third) {
        bool inked = false;
        for (int y = third * 300; y < third * 300 + 300 && !inked; y += 3)
            for (int x = 0; x < 1200 && !inked; x += 3)
                inked = image.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_TRUE(inked) << third;
    }

    const QString svg = QString::fromStdString((dir.path() / "charts.svg").string());
    ASSERT_TRUE(charts::SaveChartImage(SampleData(), svg, QSize(800, 600), error))
        << error.toStdString();
    const std::string text = testsupport::readFile(svg.toStdString());
    EXPECT_NE(text.find("<svg"), std::string::npos);
    EXPECT_NE(text.find("学習時間"), std::string::npos);
    // (The text is written in runs of one script each.)
    EXPECT_NE(text.find(">レベル<"), std::string::npos);
}

TEST(ChartImage, RefusesOtherNamesAndUnwritablePlacesLeavingNoFile) {
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder.png");
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"jpeg", (dir.path() / "charts.jpg").string()},
        {"no extension", (dir.path() / "charts").string()},
        {"missing folder", (dir.path() / "missing" / "charts.png").string()},
        {"a folder", (dir.path() / "folder.png").string()},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(charts::SaveChartImage(SampleData(), QString::fromStdString(c.path),
                                            charts::kDefaultImageSize, error))
            << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_FALSE(error.contains(QLatin1Char('\n'))) << c.name;
    }
    // Nothing but the folder is left behind, no temporary file either.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"folder.png"});
}

}  // namespace
