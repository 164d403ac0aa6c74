// The Japanese families in order of preference, each under the names Qt's
// font list may give it.
#include "charts/japanese_font.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace charts {
namespace {

// A family with a single known name carries it in both fields, so the search needs no null check.
struct Family {
    const char* name;
    const char* japaneseName;  // as a Japanese desktop lists it
};

constexpr Family kProportional[] = {{"IPAPGothic", "IPA Pゴシック"},
                                    {"IPAGothic", "IPAゴシック"},
                                    {"Noto Sans CJK JP", "Noto Sans CJK JP"}};
constexpr Family kFixed[] = {{"IPAGothic", "IPAゴシック"},
                             {"Noto Sans Mono CJK JP", "Noto Sans Mono CJK JP"}};

}  // namespace

// Reads the installed families anew on each call, so a QGuiApplication must exist; with no listed
// family installed the answer is empty and the fallback is the caller's, as in ChartFont.
std::optional<QFont> JapaneseFont(FontPitch pitch, int pixelSize) {
    const QStringList installed = QFontDatabase::families();
    // Generic because the two tables differ in length (3 and 2) and so in type; by reference, an
    // array keeps its length for the loop.
    auto find = [&](const auto& families) -> std::optional<QString> {
        for (const Family& family : families)
            for (const char* name : {family.name, family.japaneseName})
                if (installed.contains(QString::fromUtf8(name), Qt::CaseInsensitive))
                    return QString::fromUtf8(name);
        return std::nullopt;
    };
    const std::optional<QString> family =
        pitch == FontPitch::Fixed ? find(kFixed) : find(kProportional);
    if (!family) return std::nullopt;
    QFont font(*family);
    font.setPixelSize(pixelSize);
    if (pitch == FontPitch::Fixed) {
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
    }
    return font;
}

QFont ChartFont(int pixelSize, bool bold) {
    QFont font = JapaneseFont(FontPitch::Proportional, pixelSize).value_or(QFont());
    // Needed for the fallback, a default QFont with the application's own size; a found font
    // already has this one.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

}  // namespace charts
