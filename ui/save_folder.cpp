#include "ui/save_folder.h"

#include <QDir>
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

}  // namespace ui
