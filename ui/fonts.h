// The font of the windows and of the report box.
//
// The templates name a Japanese Windows font of fixed pitch.  Here the
// Japanese font of fixed pitch the charts' code chooses is used
// (charts/japanese_font.h: IPAGothic, else Noto Sans Mono CJK JP), else the
// system's fixed-pitch font.  In the first two a full-width character is exactly two
// half-width columns wide, which the report's fixed-width columns need, as
// long as the pixel size is even: the size is rounded up to one.
#pragma once

#include <QFont>

namespace ui {

// The dialog font at `pointSize` points.
QFont DialogFont(int pointSize);

}  // namespace ui
