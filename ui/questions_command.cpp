// The report box's way into the 問題 tab: on a line of the report that
// shows a count of questions (a mode's low-rate line, a grade's line) and
// is still as the analysis wrote it, the box's context menu offers
// 「この数の問題を表示」, which opens the 詳細分析 window on the 問題 tab
// showing those questions: the mode's questions low at the end, or the
// questions of that grade at the end in every mode.
#include <algorithm>
#include <memory>

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include "ui/analysis_dlg.h"
#include "ui/detail_analysis_wnd.h"
#include "ui/questions_tab.h"
#include "ui/resources.h"

namespace ui {

namespace {

constexpr const char* kShowQuestions = "この数の問題を表示";
constexpr const char* kQuestionsTab = "questions";

}  // namespace

QMenu* CAnalysisDlg::ReportBoxMenu(const QPoint& at) {
    auto* box = item<QPlainTextEdit>(IDC_REPORT);
    QMenu* menu = box->createStandardContextMenu(at);
    if (!m_figures) return menu;
    const std::string line = box->cursorForPosition(at).block().text().toStdString();
    const std::optional<report::CountLine> count = report::FindCountLine(*m_figures, line);
    const bool hasTab = std::any_of(
        m_detailTabKinds.begin(), m_detailTabKinds.end(),
        [](const DetailTabKind& kind) { return kind.key == QLatin1String(kQuestionsTab); });
    if (!count || !hasTab) return menu;
    menu->addSeparator();
    QAction* show = menu->addAction(QString::fromUtf8(kShowQuestions));
    connect(show, &QAction::triggered, this,
            [this, count = *count] { ShowCountedQuestions(count); });
    return menu;
}

void CAnalysisDlg::ShowCountedQuestions(const report::CountLine& line) {
    if (!m_figures) return;
    std::optional<int32_t> mid;
    CQuestionsTab::Show show = CQuestionsTab::Show::All;
    std::optional<std::size_t> grade;
    if (line.kind == report::CountLine::Kind::LowRate) {
        mid = m_figures->modes.at(line.index).mid;
        show = CQuestionsTab::Show::Low;
    } else {
        grade = line.index;
    }
    if (!FollowHostFileOrTell()) return;
    auto* tab =
        qobject_cast<CQuestionsTab*>(DetailWindow().showTab(QString::fromUtf8(kQuestionsTab)));
    if (tab) tab->ShowQuestions(mid, show, grade);
}

}  // namespace ui
