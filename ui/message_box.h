// Every message box of the program goes through ShowMessageBox: no icon, the
// first button the default.  Tests install an answerer that records the box
// and answers it, so that no test waits for a person.
#pragma once

#include <functional>

#include <QString>

class QWidget;

namespace ui {

enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct MessageBoxRequest {
    QWidget* owner;
    QString text;
    QString caption;
    MessageButtons buttons;
};

using MessageBoxAnswerer = std::function<MessageAnswer(const MessageBoxRequest&)>;

// Shows the box (modal) and returns the button pressed.  Closing a Yes/No box
// without a button answers No.
MessageAnswer ShowMessageBox(QWidget* owner, const QString& text, const QString& caption,
                             MessageButtons buttons);

// An OK box captioned with the program's name: how a window tells the user
// one thing (a failure, a missing choice).
void TellUser(QWidget* owner, const QString& text);

// Replaces the real box by `answerer`; an empty function restores it.
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);

}  // namespace ui
