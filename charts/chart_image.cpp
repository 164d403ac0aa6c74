// The charts as one picture: the chart view drawn, off screen, into a PNG
// image or an SVG generator, both writing into memory (RenderWidgetImage,
// which draws the calendar's view too).  Where the bytes go is the caller's
// (chart_file.cpp, orvtamo-report's plug-in).
#include <sys/mman.h>

#include <memory>

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include "charts/history_charts.h"
#include "charts/widget_image.h"

namespace charts {

namespace {

// A mapping of its own, unmapped when the image made on it goes.
struct PixelMapping {
    void* data = nullptr;
    size_t length = 0;
};

void ReleasePixels(void* info) {
    const std::unique_ptr<PixelMapping> mapping(static_cast<PixelMapping*>(info));
    ::munmap(mapping->data, mapping->length);
}

// A white picture of `size` whose pixels lie in whole huge pages where the
// kernel gives them: a chart's 4 MiB would otherwise be a thousand first
// touches of small pages, each a fault.
QImage NewPicture(QSize size) {
    constexpr size_t kHuge = size_t{2} << 20;
    const auto bytesPerLine = static_cast<qsizetype>(size.width()) * 4;
    const size_t bytes = static_cast<size_t>(bytesPerLine) * static_cast<size_t>(size.height());
    const size_t length = (bytes + kHuge - 1) / kHuge * kHuge;
    void* data =
        bytes ? ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
              : MAP_FAILED;
    QImage image;
    if (data == MAP_FAILED) {
        image = QImage(size, QImage::Format_RGB32);
    } else {
        ::madvise(data, length, MADV_HUGEPAGE);  // a hint; without it the pages are small
        auto mapping = std::make_unique<PixelMapping>(PixelMapping{data, length});
        image = QImage(static_cast<uchar*>(data), size.width(), size.height(), bytesPerLine,
                       QImage::Format_RGB32, ReleasePixels, mapping.get());
        (void)mapping.release();  // the image's now
    }
    image.fill(Qt::white);
    return image;
}

}  // namespace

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
        QImage image = NewPicture(size);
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
