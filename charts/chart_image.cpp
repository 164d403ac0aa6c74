// The charts as one picture file: the chart view drawn, off screen, into a
// PNG image or an SVG generator writing to a QSaveFile, which renames the
// finished file over the target.
#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

#include "charts/history_charts.h"

namespace charts {

std::optional<ImageFormat> ImageFormatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) return ImageFormat::Png;
    if (suffix == QLatin1String("svg")) return ImageFormat::Svg;
    return std::nullopt;
}

bool SaveChartImage(const ChartData& data, const QString& path, QSize size, QString& error) {
    const std::optional<ImageFormat> format = ImageFormatOf(path);
    if (!format) {
        error = QStringLiteral("%1: the picture's name must end in .png or .svg").arg(path);
        return false;
    }

    HistoryChartsView view;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(size);
    view.setData(data);
    view.show();
    // Lays the charts out (posted layout requests) before they are drawn.
    QCoreApplication::sendPostedEvents();

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    bool drawn = true;
    if (*format == ImageFormat::Png) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        view.render(&painter);
        painter.end();
        drawn = image.save(&file, "PNG");
    } else {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QStringLiteral("学習グラフ"));
        QPainter painter(&svg);
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        view.render(&painter);
        drawn = painter.end();
    }
    if (!drawn || !file.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace charts
