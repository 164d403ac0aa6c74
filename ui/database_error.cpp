/*
 * Chooses a Japanese sentence by the exception's dynamic type, adds the exception's message
 * through WithDetails, and shows the result with TellUser.
 */
#include "ui/database_error.h"

#include "ui/message_box.h"
#include "ui/resources.h"

namespace ui {

QString DatabaseErrorText(const sqliteplus::SqliteException& e) {
    const bool fileUnread = dynamic_cast<const sqliteplus::ConnectionException*>(&e) != nullptr;
    const QString sentence = fileUnread
                                 ? QStringLiteral("Orvalis のデータベースを読み込めませんでした。")
                                 : QStringLiteral("データベースの読み出しに失敗しました。");
    return WithDetails(sentence, e.message);
}

QString WithDetails(const QString& sentence, const std::string& reason) {
    if (reason.empty()) return sentence;
    // Both places are filled in one pass, so a "%2" inside the sentence stays as text.
    return QStringLiteral("%1\n詳細: %2").arg(sentence, QString::fromStdString(reason));
}

void ShowDatabaseError(QWidget* owner, const sqliteplus::SqliteException& e) {
    TellUser(owner, DatabaseErrorText(e));
}

}  // namespace ui
