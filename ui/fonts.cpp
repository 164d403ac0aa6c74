#include "ui/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace ui {

QFont DialogFont(int pointSize) {
    static const QStringList preferred = {QStringLiteral("IPAGothic"),
                                          QStringLiteral("Noto Sans Mono CJK JP")};
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : preferred) {
        if (installed.contains(family, Qt::CaseInsensitive)) {
            QFont font(family, pointSize);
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
