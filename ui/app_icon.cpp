/*
 * Paints the picture in code on a 128-unit canvas, once for each listed size, so the small pixmaps
 * are drawn from the shapes themselves and not shrunk from a large one.
 */
#include "ui/app_icon.h"

#include <QPainter>
#include <QPixmap>

namespace ui {
namespace {

QPixmap Draw(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is in 128-unit coordinates; at size 32 the factor is 0.25, so the 4-unit
    // pen comes out 1 pixel wide.
    p.scale(size / 128.0, size / 128.0);
    const QColor ink(0x5a, 0x4a, 0x32);
    p.setPen(QPen(ink, 4));
    p.setBrush(QColor(0xf4, 0xf1, 0xe8));
    p.drawRoundedRect(QRectF(8, 14, 96, 70), 8, 8);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(24, 30, 96, 70), 8, 8);
    p.setPen(Qt::NoPen);
    // For every bar y + h is 90 (74 + 16, 42 + 48), which keeps the bars on one base line.
    const struct {
        qreal x, y, h;
        QColor color;
    } bars[] = {{38, 74, 16, QColor(0xd9, 0x53, 0x4f)},
                {56, 62, 28, QColor(0xf0, 0xad, 0x4e)},
                {74, 52, 38, QColor(0x5c, 0xb8, 0x5c)},
                {92, 42, 48, QColor(0x33, 0x7a, 0xb7)}};
    for (const auto& bar : bars) {
        p.setBrush(bar.color);
        p.drawRect(QRectF(bar.x, bar.y, 12, bar.h));
    }
    QPen line(ink, 3);
    line.setCapStyle(Qt::RoundCap);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    const QPointF trend[] = {{36, 58}, {60, 48}, {78, 40}, {106, 34}};
    p.drawPolyline(trend, 4);
    return pixmap;
}

}  // namespace

QIcon AppIcon() {
    // Built on the first call, since a QPixmap needs the QGuiApplication to exist.
    static const QIcon icon = [] {
        QIcon i;
        for (int size : {16, 32, 48, 64, 128}) i.addPixmap(Draw(size));
        return i;
    }();
    return icon;
}

}  // namespace ui
