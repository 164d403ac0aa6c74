#include "ui/fonts.h"

#include <cmath>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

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
    // The font database lists a family under its local name where the
    // desktop's language has one (IPAGothic is "IPAゴシック" in Japanese).
    static const QStringList preferred = {QStringLiteral("IPAGothic"),
                                          QStringLiteral("IPAゴシック"),
                                          QStringLiteral("Noto Sans Mono CJK JP")};
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : preferred) {
        if (installed.contains(family, Qt::CaseInsensitive)) {
            QFont font(family);
            font.setPixelSize(EvenPixelSize(pointSize));
            font.setStyleHint(QFont::Monospace);
            font.setFixedPitch(true);
            return font;
        }
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(pointSize);
    return font;
}

}  // namespace ui
