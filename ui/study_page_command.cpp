// The study page command of the analysis window (ファイル, 学習ページとして
// 保存): the request 解析開始 would analyse now, with its checks and messages
// (the host file read again when it changed), made into the page
// (report/study_page.h) with the calendar's goal and rest days of the
// settings, its pictures drawn by charts/, and written where the save dialog
// says by the program's one rule for its files.  The report box and the
// title are left as they are.  Every failure is one Japanese message box.
#include <optional>

#include <QApplication>
#include <QCursor>

#include "charts/page_pictures.h"
#include "files/replace_file.h"
#include "report/study_page.h"
#include "ui/analysis_dlg.h"
#include "ui/database_error.h"
#include "ui/environment.h"
#include "ui/message_box.h"
#include "ui/resources.h"
#include "ui/save_folder.h"

namespace ui {
namespace {

constexpr const char* kNotAPageName = "ページの名前は .html か .htm で終わるものにしてください：%1";
constexpr const char* kNotDrawn = "学習ページの図を描けませんでした。";
constexpr const char* kNotSaved = "学習ページを保存できませんでした：%1";  // then why, after 詳細

// The wait cursor while the page is made: the window's thread is busy.
class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

void CAnalysisDlg::OnSavePage() {
    UpdateData(true);
    std::optional<report::AnalysisRequest> request = CurrentRequest();
    if (!request) return;
    const std::optional<StudyPageChoice> choice =
        m_choosePage ? m_choosePage(this) : std::optional<StudyPageChoice>();
    if (!choice) return;
    const std::string path = choice->path.toStdString();
    auto tell = [this](const QString& text) { TellUser(this, text); };
    if (!report::IsStudyPageName(path))
        return tell(QString::fromUtf8(kNotAPageName).arg(choice->path));

    std::optional<QString> failure;
    std::string html;
    bool drawn = false;
    {
        WaitCursor busy;
        failure = PrepareOnHostFile(*request, nullptr, [&](const sqliteplus::StatementPtr& db) {
            report::StudyPageOptions options;
            options.questions = choice->includeQuestions;
            const report::StudyPage page = report::ComputeStudyPage(
                *request, db, options, m_context.dailyGoal ? m_context.dailyGoal() : 0,
                m_context.restDays ? m_context.restDays() : 0, CurrentTime());
            report::StudyPagePictures pictures;
            QString error;
            drawn = charts::RenderStudyPagePictures(page, pictures, error);
            if (drawn) html = report::StudyPageHtml(page, pictures);
        });
    }
    if (!failure && !drawn) failure = QString::fromUtf8(kNotDrawn);
    if (failure) return tell(*failure);
    std::string why;
    if (!files::replaceFileContents(path, html, &why))
        return tell(WithDetails(QString::fromUtf8(kNotSaved).arg(choice->path), why));
    RememberSaveFolder(choice->path);
}

}  // namespace ui
