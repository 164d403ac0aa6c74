// Qt's own texts in the desktop's language.
//
// The program's texts are Japanese already; what Qt draws itself (the
// buttons of a message box, a text box's context menu, the calendar's
// tooltips) is English unless Qt's translation catalogue for the language
// is loaded.  Debian ships the catalogues (qt6-translations-l10n) in Qt's
// translations folder as qtbase_<language>.qm.
#pragma once

#include <QLocale>

class QCoreApplication;

namespace ui {

// Installs Qt's catalogue for `locale` (by default the desktop's, which Qt
// reads from LC_ALL, LC_MESSAGES and LANG) into `app`; the catalogue lives as
// long as `app`.  Returns false, changing nothing, when no catalogue fits,
// as for a desktop in English.
bool InstallQtTranslations(QCoreApplication& app, const QLocale& locale = QLocale::system());

}  // namespace ui
