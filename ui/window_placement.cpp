/*
 * Places a window next to its owner on the owner's screen: BesideRect works out the rectangle from
 * plain geometry, and PlaceBeside measures the frames and applies the result.
 */
#include "ui/window_placement.h"

#include <algorithm>

#include <QScreen>
#include <QWidget>

namespace ui {

QRect BesideRect(const QRect& window, const QRect& owner, const QRect& available) {
    const int width = std::min(window.width(), available.width());
    const int height = std::min(window.height(), available.height());
    int x = owner.right() + 1;
    // Right of the owner, else left, else against the screen's right edge. With a screen of 0 to
    // 1279, an owner from 100 to 899 and a width of 400, 900 and -300 both fail, giving 880.
    if (x + width - 1 > available.right()) {
        x = owner.left() - width;
        if (x < available.left()) x = available.right() + 1 - width;
    }
    x = std::clamp(x, available.left(), available.right() + 1 - width);
    const int y = std::clamp(owner.top(), available.top(), available.bottom() + 1 - height);
    return {x, y, width, height};
}

void PlaceBeside(QWidget* window, QWidget* owner) {
    if (!window || !owner) return;
    QScreen* screen = owner->screen();
    if (!screen) return;
    // The frame's margins are known only once a window has been shown:
    // before, the owner's stand for them.
    const QWidget* framed = window->isVisible() ? window : owner;
    const QSize margins = framed->frameGeometry().size() - framed->size();
    const QRect place = BesideRect(QRect(QPoint(), window->size() + margins),
                                   owner->frameGeometry(), screen->availableGeometry());
    // resize() takes the size without the frame, move() the frame's corner.
    window->resize(place.size() - margins);
    window->move(place.topLeft());
}

}  // namespace ui
