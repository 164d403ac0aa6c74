// The calendar command of the analysis window (ツール, 学習カレンダー): one
// calendar window, brought to the front when it is open, which asks here for
// the request of each year it shows and hands chosen days back as the period
// of 解析開始.  It follows the user and the scope chosen here: a change of
// either shows its year again (WatchRequestControls; the 詳細分析 window
// follows the same controls).
#include <optional>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QRadioButton>

#include "report/calendar_year.h"
#include "report/report.h"
#include "ui/analysis_dlg.h"
#include "ui/message_box.h"
#include "ui/resources.h"
#include "ui/study_calendar_wnd.h"
#include "ui/window_placement.h"

namespace ui {

// The checks and messages of 解析開始 (the host file read again when it
// changed) for another period, without touching the report or the title.
std::optional<report::AnalysisRequest> CAnalysisDlg::CalendarRequest(int64_t start, int64_t end) {
    UpdateData(true);
    std::optional<report::AnalysisRequest> request = CurrentRequest();
    if (!request) return std::nullopt;
    request->start = start;
    request->end = end;
    const std::optional<QString> failure = PrepareOnHostFile(*request, nullptr);
    if (!failure) return request;
    TellUser(this, *failure);
    return std::nullopt;
}

void CAnalysisDlg::WatchRequestControls(QObject* receiver, const std::function<void()>& changed,
                                        bool periodAndFlag) {
    connect(m_userCombo, &QComboBox::currentIndexChanged, receiver, changed);
    for (int id : {IDC_SCOPE_ALL, IDC_SCOPE_SMART, IDC_SCOPE_ONE})
        connect(item<QRadioButton>(id), &QRadioButton::toggled, receiver, [changed](bool checked) {
            if (checked) changed();
        });
    // The chooser has run when the button's click comes here.
    connect(item<QPushButton>(IDC_SELECT_SECTION), &QPushButton::clicked, receiver, changed);
    if (!periodAndFlag) return;
    for (QDateTimeEdit* field : {m_fromDate, m_fromTime, m_toDate, m_toTime})
        connect(field, &QDateTimeEdit::dateTimeChanged, receiver, changed);
    connect(item<QCheckBox>(IDC_INCLUDE_UNLEARNED), &QCheckBox::toggled, receiver, changed);
}

void CAnalysisDlg::OnCalendar() {
    if (m_calendar) {
        m_calendar->raise();
        m_calendar->activateWindow();
        return;
    }
    UpdateData(true);
    std::optional<report::AnalysisRequest> request = CurrentRequest();
    if (!request) return;

    StudyCalendarHooks hooks;
    hooks.request = [this](int64_t start, int64_t end) { return CalendarRequest(start, end); };
    hooks.analyse = [this](int64_t start, int64_t end) {
        SetPickers(m_fromDate, m_fromTime, start);
        SetPickers(m_toDate, m_toTime, end);
        OnAnalyze();
    };
    hooks.goal = m_context.dailyGoal;
    hooks.setGoal = m_context.setDailyGoal;
    hooks.restDays = m_context.restDays;
    hooks.setRestDays = m_context.setRestDays;
    hooks.reminder = m_context.reminder;
    auto* window = new CStudyCalendarWnd(*m_context.connection, std::move(hooks),
                                         report::LastDayOf(request->start, request->end), this);
    m_calendar = window;
    WatchRequestControls(
        window, [window] { window->Refresh(); }, false);
    window->adjustSize();  // the size its layout asks for, to be placed with
    PlaceBeside(window, this);
    window->show();
}

}  // namespace ui
