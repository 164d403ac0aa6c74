// The folder a save dialog opens in: the one the last file saved from a save
// dialog went to, for the rest of the run.  Kept in memory only: the
// settings file holds the host's keys and the program's own few, and a
// folder from another run may be gone or on a disk not mounted.
#pragma once

#include <QString>

class QWidget;

namespace ui {

// The folder of the last file remembered, or the current folder (where a
// relative name goes) before any.
QString LastSaveFolder();

// Remembers the folder that holds `savedFile` (a file just written).
void RememberSaveFolder(const QString& savedFile);

// The save dialog titled `title` for the files of `filter`, opening in
// LastSaveFolder() with `suggestedName` filled in; a name without an
// extension takes `extension` (".csv").  Empty when cancelled.
QString AskSavePath(QWidget* owner, const QString& title, const QString& suggestedName,
                    const QString& filter, const QString& extension);

}  // namespace ui
