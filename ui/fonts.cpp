#include "ui/fonts.h"

#include <cmath>
#include <optional>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include "charts/japanese_font.h"

namespace ui {
namespace {

// The pixel size of `pointSize` on the screen, made even: at an odd size a
// full-width glyph (one em) and a half-width one (half an em) round apart.
int EvenPixelSize(int pointSize) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    const int pixels = static_cast<int>(std::lround(pointSize * dpi / 72.0));
    return pixels + (pixels % 2);
}

}  // namespace

QFont DialogFont(int pointSize) {
    if (std::optional<QFont> font =
            charts::JapaneseFont(charts::FontPitch::Fixed, EvenPixelSize(pointSize)))
        return *font;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(pointSize);
    return font;
}

}  // namespace ui
