// The save dialog of the study page (ファイル, 学習ページとして保存): Qt's own
// file dialog, not the desktop's, so that it carries the page's one choice
// below the name: 「苦手な問題を含める」, whether the page lists the weakest
// questions with their texts.  Off by default, since a page is published.
#pragma once

#include <functional>
#include <optional>

#include <QFileDialog>
#include <QString>

class QCheckBox;

namespace ui {

// What the user chose: where the page goes and whether it lists the
// weakest questions.
struct StudyPageChoice {
    QString path;
    bool includeQuestions = false;
};

// Asks where to save the page; nothing when cancelled.
using StudyPageChooser = std::function<std::optional<StudyPageChoice>(QWidget* owner)>;

class CStudyPageSaveDlg : public QFileDialog {
    Q_OBJECT
  public:
    // Opens in `folder` with the name 学習ページ.html; the check box is
    // enabled only with `questionsAvailable`.
    CStudyPageSaveDlg(QWidget* parent, const QString& folder, bool questionsAvailable);

    // The name chosen (.html added when it has no extension) and the check
    // box; meaningful once the dialog was accepted.
    StudyPageChoice choice() const;

    QCheckBox* m_includeQuestions = nullptr;
};

// Runs the dialog in the folder of the last file saved.
std::optional<StudyPageChoice> AskStudyPagePath(QWidget* owner);

}  // namespace ui
