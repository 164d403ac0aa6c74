/*
 * Shows the program's modal message boxes, or hands them to an installed answerer. ShowMessageBox
 * asks the one answerer shared by the whole program first, and builds a QMessageBox only when that
 * function is empty. TellUser is its one-button form.
 */
#include "ui/message_box.h"

#include <QMessageBox>
#include <QPushButton>

#include "model/program.h"

namespace ui {
namespace {

MessageBoxAnswerer& Answerer() {
    static MessageBoxAnswerer answerer;
    return answerer;
}

}  // namespace

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) { Answerer() = std::move(answerer); }

MessageAnswer ShowMessageBox(QWidget* owner, const QString& text, const QString& caption,
                             MessageButtons buttons) {
    if (Answerer()) return Answerer()({owner, text, caption, buttons});

    QMessageBox box(owner);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(caption);
    box.setText(text);
    // Plain text is forced because Qt otherwise guesses the format, and a message holding
    // something like a tag could be shown as rich text.
    box.setTextFormat(Qt::PlainText);
    if (buttons == MessageButtons::Ok) {
        QPushButton* ok = box.addButton(QMessageBox::Ok);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        box.exec();
        return MessageAnswer::Ok;
    }
    QPushButton* yes = box.addButton(QMessageBox::Yes);
    QPushButton* no = box.addButton(QMessageBox::No);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes ? MessageAnswer::Yes : MessageAnswer::No;
}

void TellUser(QWidget* owner, const QString& text) {
    ShowMessageBox(owner, text, QString::fromUtf8(model::kProgramName), MessageButtons::Ok);
}

}  // namespace ui
