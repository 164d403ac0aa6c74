// Saving a window's picture where the user says: the save dialog, in the
// folder of the last file saved, and the writing with its failures told in a
// Japanese message box.  The charts window and the 時間帯 tab both save this way.
#pragma once

#include <functional>

#include <QString>

class QWidget;

namespace ui {

// Asks for the name to save the picture as; empty when cancelled.
using ImagePathChooser = std::function<QString(QWidget* owner)>;

// The save dialog for a PNG or SVG picture, opening in the folder of the last
// file saved with `suggestedName` filled in; a name without an extension takes
// the chosen type's.  Empty when cancelled.
QString AskImagePath(QWidget* owner, const QString& suggestedName);

// Writes the picture at `path` with `write` (false and why in `error` when it
// could not).  A name that is not .png or .svg, or a failed write, is told in
// a message box over `owner`; a picture written remembers its folder.
void SaveImage(QWidget* owner, const QString& path,
               const std::function<bool(const QString& path, QString& error)>& write);

}  // namespace ui
