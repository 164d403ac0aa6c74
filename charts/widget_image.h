// Within charts/: a widget drawn, off screen, into a picture in memory, the
// one way the charts and the calendar become PNG or SVG bytes.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include "charts/history_charts.h"

class QWidget;

namespace charts {

// Lays `view` out at `size` without showing it on screen and draws it on
// white into a PNG image or an SVG document titled `title`, in `bytes`.
// Needs a QApplication.  False when the picture could not be drawn.
bool RenderWidgetImage(QWidget& view, ImageFormat format, QSize size, const QString& title,
                       QByteArray& bytes);

}  // namespace charts
