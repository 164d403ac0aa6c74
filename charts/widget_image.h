// Within charts/: a widget drawn, off screen, into a picture in memory, the
// one way the charts and the calendar become PNG or SVG bytes.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include "charts/history_charts.h"

class QImage;
class QWidget;

namespace charts {

// Shows `view` at `size` without putting it on screen, laid out but not
// drawn.  A view whose content lays out at its size is best given the
// content after this, so that it is laid out once.
void ShowOffscreen(QWidget& view, QSize size);

// Lays `view` out at `size` without showing it on screen (ShowOffscreen) and
// draws it on white into a PNG image or an SVG document titled `title`, in
// `bytes`.  Needs a QApplication.  False when the picture could not be drawn.
bool RenderWidgetImage(QWidget& view, ImageFormat format, QSize size, const QString& title,
                       QByteArray& bytes);

// The PNG file of an RGB32 `image`, appended to `bytes`: 8-bit RGB, no row
// filter and a middling deflate level, which on these flat-coloured
// pictures make a file up to a fifth larger than Qt's own writer does, in a
// quarter of its time.  False, with `bytes` incomplete, when it could not be
// made or `image` is not RGB32.
bool EncodePng(const QImage& image, QByteArray& bytes);

}  // namespace charts
