/*
 * Asks where to save a picture, then has a callback write it and tells the user when that fails.
 * The path's extension decides whether the name is accepted, and a successful write makes that
 * folder the starting point for the next dialog.
 */
#include "ui/save_image.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "charts/history_charts.h"
#include "ui/database_error.h"
#include "ui/message_box.h"
#include "ui/save_folder.h"

namespace ui {
namespace {

constexpr const char* kNotAPictureName = "画像の名前は .png か .svg で終わるものにしてください：%1";
constexpr const char* kNotSaved = "画像を保存できませんでした：%1";  // then why, after 詳細

}  // namespace

QString AskImagePath(QWidget* owner, const QString& suggestedName) {
    const QString png = QStringLiteral("PNG 画像 (*.png)");
    const QString svg = QStringLiteral("SVG 画像 (*.svg)");
    QString filter = png;
    QString path = QFileDialog::getSaveFileName(owner, QStringLiteral("画像として保存"),
                                                QDir(LastSaveFolder()).filePath(suggestedName),
                                                png + QStringLiteral(";;") + svg, &filter);
    // Adds an extension when the name has none: "graph" with the SVG type chosen becomes
    // "graph.svg", while "graph.txt" stays as typed and is left for SaveImage to judge.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += filter == svg ? QStringLiteral(".svg") : QStringLiteral(".png");
    return path;
}

void SaveImage(QWidget* owner, const QString& path,
               const std::function<bool(const QString& path, QString& error)>& write) {
    QString error;
    if (!charts::ImageFormatOf(path))
        TellUser(owner, QString::fromUtf8(kNotAPictureName).arg(path));
    else if (!write(path, error))
        TellUser(owner, WithDetails(QString::fromUtf8(kNotSaved).arg(path), error.toStdString()));
    else
        RememberSaveFolder(path);
}

}  // namespace ui
