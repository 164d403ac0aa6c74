// Where a tool window opens: beside the window it belongs to, on that
// window's screen, wholly inside the screen's available area.
#pragma once

#include <QRect>

class QWidget;

namespace ui {

// The place of a window of frame `window` (only its size counts) beside a
// window of frame `owner` inside `available`: to the owner's right when
// there is room, else to its left, else against the available area's right
// edge; at the owner's top; shrunk to the available area when larger.
QRect BesideRect(const QRect& window, const QRect& owner, const QRect& available);

// Moves (and when larger than the screen, shrinks) the top-level `window`
// beside `owner` on the owner's screen.  Meant for the first showing of the
// window; a window placed by the user is theirs.
void PlaceBeside(QWidget* window, QWidget* owner);

}  // namespace ui
