#include "ui/save_folder.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace ui {
namespace {

QString& Remembered() {
    static QString folder;
    return folder;
}

}  // namespace

QString LastSaveFolder() { return Remembered().isEmpty() ? QDir::currentPath() : Remembered(); }

void RememberSaveFolder(const QString& savedFile) {
    Remembered() = QFileInfo(savedFile).absolutePath();
}

QString AskSavePath(QWidget* owner, const QString& title, const QString& suggestedName,
                    const QString& filter, const QString& extension) {
    QString path = QFileDialog::getSaveFileName(
        owner, title, QDir(LastSaveFolder()).filePath(suggestedName), filter);
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += extension;
    return path;
}

}  // namespace ui
