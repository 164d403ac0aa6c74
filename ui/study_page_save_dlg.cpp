// The study page's save dialog: a non-native file dialog with the check box
// added as a last row of its grid.
#include "ui/study_page_save_dlg.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>

#include "ui/save_folder.h"

namespace ui {

CStudyPageSaveDlg::CStudyPageSaveDlg(QWidget* parent, const QString& folder,
                                     bool questionsAvailable)
    : QFileDialog(parent, QStringLiteral("学習ページとして保存")) {
    // This comes before the other settings because the check box needs the widgets and the grid of
    // Qt's own dialog; a native dialog would have no place for it.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilter(QStringLiteral("Web ページ (*.html *.htm)"));
    setDefaultSuffix(QStringLiteral("html"));
    setDirectory(folder);
    selectFile(QDir(folder).filePath(QStringLiteral("学習ページ.html")));

    m_includeQuestions = new QCheckBox(QStringLiteral("苦手な問題を含める"), this);
    m_includeQuestions->setChecked(false);
    m_includeQuestions->setEnabled(questionsAvailable);
    m_includeQuestions->setToolTip(
        questionsAvailable ? QStringLiteral("正答率の低い問題を、問題文とともにページに載せます")
                           : QStringLiteral("このバージョンでは苦手な問題を載せられません"));
    // rowCount() is the index of the first free row, so the box lands below the existing rows and
    // spans all their columns.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(m_includeQuestions, grid->rowCount(), 0, 1, grid->columnCount());
}

StudyPageChoice CStudyPageSaveDlg::choice() const {
    StudyPageChoice chosen;
    chosen.path = selectedFiles().value(0);
    // A bare name such as page becomes page.html, while page.txt is returned as it is. An empty
    // path stays empty, because AskStudyPagePath takes that to mean no choice.
    if (!chosen.path.isEmpty() && QFileInfo(chosen.path).suffix().isEmpty())
        chosen.path += QStringLiteral(".html");
    // A disabled box counts as unchecked, whatever its check state.
    chosen.includeQuestions = m_includeQuestions->isEnabled() && m_includeQuestions->isChecked();
    return chosen;
}

std::optional<StudyPageChoice> AskStudyPagePath(QWidget* owner) {
    CStudyPageSaveDlg dialog(owner, LastSaveFolder(), true);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    StudyPageChoice chosen = dialog.choice();
    if (chosen.path.isEmpty()) return std::nullopt;
    return chosen;
}

}  // namespace ui
