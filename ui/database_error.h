// How the window tells the user that the database could not be read: a box
// in Japanese, like every other text of the window.  The database layer's
// own words (English, naming the file and the cause) follow on a line of
// their own, for whoever is asked to help.
#pragma once

#include <QString>

#include "db/sqliteplus.h"

class QWidget;

namespace ui {

// "Orvalis のデータベースを読み込めませんでした。" when the file could not be
// read (again), "データベースの読み出しに失敗しました。" when a statement
// failed; then "詳細: " and the exception's message.
QString DatabaseErrorText(const sqliteplus::SqliteException& e);

// `sentence`, then, when there is one, "詳細: " and the `reason` of the
// layer below (English, one line) on a line of its own: the start-up box's
// database that could not be opened, a picture that could not be saved.
QString WithDetails(const QString& sentence, const std::string& reason);

// Shows the text above in an OK box owned by `owner`.
void ShowDatabaseError(QWidget* owner, const sqliteplus::SqliteException& e);

}  // namespace ui
