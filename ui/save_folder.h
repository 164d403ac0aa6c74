// The folder a save dialog opens in: the one the last file saved from a save
// dialog went to, for the rest of the run.  Kept in memory only: the
// settings file holds the host's keys and the program's own few, and a
// folder from another run may be gone or on a disk not mounted.
#pragma once

#include <QString>

namespace ui {

// The folder of the last file remembered, or the current folder (where a
// relative name goes) before any.
QString LastSaveFolder();

// Remembers the folder that holds `savedFile` (a file just written).
void RememberSaveFolder(const QString& savedFile);

}  // namespace ui
