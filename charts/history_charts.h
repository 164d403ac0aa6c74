// The three charts of a study history (report/history_types.h), on date axes in
// local time:
//   学習時間                 minutes studied per bucket, stacked by mode; each bar spans
//                            its bucket [previous moment, moment), so a short first or
//                            last bucket, a month or a 23-hour day is drawn as wide as
//                            it really is
//   正答率 90 %以下の問題数  the low-rate count per mode at every moment, a line each
//   記憶レベル               the questions per memory grade at every moment, stacked
//                            from S at the bottom to F at the top
// The chart code knows the History types only, not the report's code: the
// mode names come from the caller (report::ModeName).
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QSize>
#include <QString>
#include <QWidget>

#include "report/history_types.h"

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
QT_END_NAMESPACE

namespace charts {

inline constexpr QSize kDefaultImageSize{1200, 900};
inline constexpr int kChartCount = 3;

// What the charts show: a history and the display name of each of its modes.
struct ChartData {
    report::History history;
    std::vector<std::string> modeNames;  // one per history.modes
    // How many of the history's buckets each drawn bucket holds (see
    // MergedForDrawing); 1 for a history as computed.
    size_t mergedBuckets = 1;
};

// `data` as drawn: unchanged up to 300 buckets; beyond, with runs of
// neighbouring buckets (all of the same length but the last) merged into
// one, which holds their study time and the counts and grades of their last
// moment, so that at most 300 buckets are left.
ChartData MergedForDrawing(const ChartData& data);

// The charts of `data` as drawn, in the order above.
std::array<std::unique_ptr<QChart>, kChartCount> BuildCharts(const ChartData& data);

// The three charts one above the other.
class HistoryChartsView : public QWidget {
    Q_OBJECT
  public:
    explicit HistoryChartsView(QWidget* parent = nullptr);
    void setData(const ChartData& data);
    QChart* chart(int index) const;

  private:
    std::array<QChartView*, kChartCount> views_{};
};

enum class ImageFormat { Png, Svg };
// The format named by the file's extension (.png or .svg, any case), or none.
std::optional<ImageFormat> ImageFormatOf(const QString& path);

// The three charts drawn as one picture of `size` pixels, in `format`, into
// `bytes`.  On failure answers false with a one-line message in `error`.
// Needs a QApplication.
bool RenderChartImage(const ChartData& data, ImageFormat format, QSize size, QByteArray& bytes,
                      QString& error);

// Writes the picture to `path`, PNG or SVG by its extension, as every file
// of the program is written (files/replace_file.h: a file is replaced whole, a
// failure leaves no partial file; a FIFO or a device is written into).  On
// failure answers false with a one-line message in `error`.
bool SaveChartImage(const ChartData& data, const QString& path, QSize size, QString& error);

}  // namespace charts
