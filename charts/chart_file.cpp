// The charts' picture as a file: drawn into memory (chart_image.cpp), then
// written by the program's one rule for its files (files/replace_file.h).  Kept
// apart from the drawing, which orvtamo-report's plug-in links alone.
#include "charts/history_charts.h"
#include "charts/week_view.h"
#include "files/replace_file.h"

namespace charts {

bool SaveChartImage(const ChartData& data, const QString& path, QSize size, QString& error) {
    const std::optional<ImageFormat> format = ImageFormatOf(path);
    if (!format) {
        error = QStringLiteral("%1: the picture's name must end in .png or .svg").arg(path);
        return false;
    }
    QByteArray bytes;
    if (!RenderChartImage(data, *format, size, bytes, error)) return false;
    std::string why;
    if (files::replaceFileContents(path.toStdString(), bytes.toStdString(), &why)) return true;
    error = QString::fromStdString(why);
    return false;
}

bool SaveWeekImage(const report::WeekCells& cells, const QStringList& modeNames, int threshold,
                   const QString& path, QString& error) {
    const std::optional<ImageFormat> format = ImageFormatOf(path);
    if (!format) {
        error = QStringLiteral("%1: the picture's name must end in .png or .svg").arg(path);
        return false;
    }
    QByteArray bytes;
    if (!RenderWeekImage(cells, modeNames, threshold, *format, bytes, error)) return false;
    std::string why;
    if (files::replaceFileContents(path.toStdString(), bytes.toStdString(), &why)) return true;
    error = QString::fromStdString(why);
    return false;
}

}  // namespace charts
