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
    const qreal s = size / 32.0;
    p.scale(s, s);
    p.setPen(QPen(QColor(0x1f, 0x4e, 0x79), 1.5));
    p.setBrush(QColor(0xf4, 0xf7, 0xfb));
    p.drawRoundedRect(QRectF(2.5, 3.5, 27, 25), 3, 3);
    p.setPen(Qt::NoPen);
    const QColor bars[] = {QColor(0x5b, 0x9b, 0xd5), QColor(0x41, 0x7f, 0xc0), QColor(0x2e, 0x75, 0xb6),
                           QColor(0xed, 0x7d, 0x31)};
    const qreal heights[] = {6, 10, 14, 19};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(bars[i]);
        p.drawRect(QRectF(6 + i * 5.5, 25 - heights[i], 4, heights[i]));
    }
    return pixmap;
}

}  // namespace

QIcon AppIcon() {
    static const QIcon icon = [] {
        QIcon i;
        for (int size : {16, 32, 48, 64, 128}) i.addPixmap(Draw(size));
        return i;
    }();
    return icon;
}

}  // namespace ui
