// The charts as one picture: the chart view drawn, off screen, into a PNG
// image or an SVG generator, both writing into memory (RenderWidgetImage,
// which draws the calendar's view too).  Where the bytes go is the caller's
// (chart_file.cpp, orvtamo-report's plug-in).
#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include "charts/history_charts.h"
#include "charts/widget_image.h"

namespace charts {

std::optional<ImageFormat> ImageFormatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) return ImageFormat::Png;
    if (suffix == QLatin1String("svg")) return ImageFormat::Svg;
    return std::nullopt;
}

bool RenderWidgetImage(QWidget& view, ImageFormat format, QSize size, const QString& title,
                       QByteArray& bytes) {
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(size);
    // Lays the view out (posted layout requests) before it is drawn, without
    // the paint that showing it would ask for: the picture is drawn once,
    // below.
    view.setUpdatesEnabled(false);
    view.show();
    QCoreApplication::sendPostedEvents();
    view.setUpdatesEnabled(true);

    bytes.clear();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bool drawn = true;
    if (format == ImageFormat::Png) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        view.render(&painter);
        painter.end();
        drawn = image.save(&buffer, "PNG");
    } else {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(title);
        QPainter painter(&svg);
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        view.render(&painter);
        drawn = painter.end();
    }
    return drawn;
}

bool RenderChartImage(const ChartData& data, ImageFormat format, QSize size, QByteArray& bytes,
                      QString& error) {
    HistoryChartsView view;
    view.setData(data);
    if (RenderWidgetImage(view, format, size, QStringLiteral("学習グラフ"), bytes)) return true;
    error = QStringLiteral("cannot draw the charts as a picture");
    return false;
}

}  // namespace charts
