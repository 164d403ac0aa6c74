// The Japanese font of the charts and of the window, chosen one way for
// both: the first installed of a list of families, in order of preference.
//
// A family is looked up in Qt's list of installed families, under its own
// name and under its Japanese one: the list names a family in the desktop's
// language where the font gives a name in it (IPAGothic is "IPAゴシック" under
// a Japanese locale).  Looking it up, rather than naming the families to Qt
// and letting its matching fall back silently, lets the caller choose its
// own fallback when none is installed.
#pragma once

#include <optional>

#include <QFont>

namespace charts {

enum class FontPitch {
    Proportional,  // IPAPGothic, IPAGothic, Noto Sans CJK JP: the charts' texts
    Fixed,  // IPAGothic, Noto Sans Mono CJK JP: a full-width character is two half-width ones
};

// The first installed Japanese family of `pitch` at `pixelSize` pixels;
// nothing when none is installed.
std::optional<QFont> JapaneseFont(FontPitch pitch, int pixelSize);

// The texts of the charts and the calendar: the proportional Japanese font
// at `pixelSize` pixels, bold or not; without one, Qt's default font so.
QFont ChartFont(int pixelSize, bool bold = false);

}  // namespace charts
