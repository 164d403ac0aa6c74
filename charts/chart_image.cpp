// The charts as one picture: the chart view drawn, off screen, into a PNG
// image or an SVG generator, both writing into memory (RenderWidgetImage,
// which draws the calendar's view too).  Where the bytes go is the caller's
// (chart_file.cpp, orvtamo-report's plug-in).
#include <png.h>

#include <csetjmp>
#include <memory>
#include <new>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include "charts/history_charts.h"
#include "charts/widget_image.h"
#include "db/huge_pages.h"
#include "files/replace_file.h"

namespace charts {

namespace {

// A mapping of its own, unmapped when the image made on it goes.
struct PixelMapping {
    void* data = nullptr;
    size_t length = 0;
};

void ReleasePixels(void* info) {
    const std::unique_ptr<PixelMapping> mapping(static_cast<PixelMapping*>(info));
    sqliteplus::unmapHugePages(mapping->data, mapping->length);
}

// A white picture of `size` whose pixels lie in whole huge pages where the
// kernel gives them: a chart's 4 MiB would otherwise be a thousand first
// touches of small pages, each a fault.
QImage NewPicture(QSize size) {
    const auto bytesPerLine = static_cast<qsizetype>(size.width()) * 4;
    const size_t bytes = static_cast<size_t>(bytesPerLine) * static_cast<size_t>(size.height());
    const size_t length = sqliteplus::wholeHugePages(bytes);
    void* data = bytes ? sqliteplus::mapHugePages(length) : nullptr;
    QImage image;
    if (!data) {
        image = QImage(size, QImage::Format_RGB32);
    } else {
        auto mapping = std::make_unique<PixelMapping>(PixelMapping{data, length});
        image = QImage(static_cast<uchar*>(data), size.width(), size.height(), bytesPerLine,
                       QImage::Format_RGB32, ReleasePixels, mapping.get());
        (void)mapping.release();  // the image's now
    }
    image.fill(Qt::white);
    return image;
}

// libpng's writer into a QByteArray.  A failure to grow it is libpng's
// error, raised once the exception is over.
void AppendBytes(png_structp png, png_bytep data, size_t length) {
    auto* bytes = static_cast<QByteArray*>(png_get_io_ptr(png));
    bool grown = true;
    try {
        bytes->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown) png_error(png, "out of memory");
}

void NoFlush(png_structp) {}

// libpng's messages stay off standard error, which carries the program's
// own; an error ends the writing (WriteRows answers false).
[[noreturn]] void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

// The rows of `image` through `png`; false when libpng gave up (its error
// jumps back here, past no C++ object).
bool WriteRows(png_structp png, png_infop info, const QImage& image, QByteArray& bytes) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &bytes, AppendBytes, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()),
                 static_cast<png_uint_32>(image.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The resolution Qt's own writer recorded (96 dpi unless set).
    png_set_pHYs(png, info, static_cast<png_uint_32>(image.dotsPerMeterX()),
                 static_cast<png_uint_32>(image.dotsPerMeterY()), PNG_RESOLUTION_METER);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    // An RGB32 pixel is 0xffRRGGBB in native order: B, G, R, 0xff in memory
    // here; libpng takes it as BGR with a filler byte after.
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < image.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(image.constScanLine(y)));
    png_write_end(png, info);
    return true;
}

}  // namespace

bool EncodePng(const QImage& image, QByteArray& bytes) {
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "RGB32 pixels are read as B, G, R, filler");
    if (image.format() != QImage::Format_RGB32 || image.isNull()) return false;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool written = info && WriteRows(png, info, image, bytes);
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return written;
}

std::optional<ImageFormat> ImageFormatOf(const QString& path) {
    const std::string suffix = files::lowerExtension(path.toStdString());
    if (suffix == "png") return ImageFormat::Png;
    if (suffix == "svg") return ImageFormat::Svg;
    return std::nullopt;
}

void ShowOffscreen(QWidget& view, QSize size) {
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(size);
    // Lays the view out (posted layout requests) without the paint that
    // showing it would ask for: the picture is drawn once, when asked.
    view.setUpdatesEnabled(false);
    view.show();
    QCoreApplication::sendPostedEvents();
    view.setUpdatesEnabled(true);
}

bool RenderWidgetImage(QWidget& view, ImageFormat format, QSize size, const QString& title,
                       QByteArray& bytes) {
    ShowOffscreen(view, size);
    bytes.clear();
    if (format == ImageFormat::Png) {
        QImage image = NewPicture(size);
        QPainter painter(&image);
        view.render(&painter);
        painter.end();
        return EncodePng(image, bytes);
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(title);
    QPainter painter(&svg);
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    view.render(&painter);
    return painter.end();
}

bool RenderChartImage(const ChartData& data, ImageFormat format, QSize size, QByteArray& bytes,
                      QString& error) {
    HistoryChartsView view;
    // Sized first: each chart is laid out once, at the picture's size, when
    // its series come.
    ShowOffscreen(view, size);
    view.setData(data);
    if (RenderWidgetImage(view, format, size, QStringLiteral("学習グラフ"), bytes)) return true;
    error = QStringLiteral("cannot draw the charts as a picture");
    return false;
}

}  // namespace charts
