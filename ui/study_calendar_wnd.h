// CStudyCalendarWnd: the study calendar a year at a time, in a window of its
// own beside the analysis window (menu ツール, 学習カレンダー).  Unlike the
// charts window it keeps no request: each year it shows is asked of the
// analysis window afresh (its user, scope and 未学習 flag at that moment), so
// it follows them.  Below the grid: the summary of the year, a sentence a
// line, and beside it the daily goal and the rest days a week, which are
// kept in the settings, and the switch of the evening reminder
// (app/reminder.h).  A day or a run of days chosen on the
// grid goes back to the analysis window as its period, and 解析開始 runs
// there with its usual checks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "app/reminder.h"
#include "charts/calendar_view.h"
#include "db/sqliteplus.h"
#include "report/calendar_types.h"
#include "report/report.h"

class QCheckBox;
class QLabel;
class QTimeEdit;
class QPushButton;
class QSpinBox;

namespace ui {

// What the calendar needs of the analysis window and the program.
struct StudyCalendarHooks {
    // The request of the analysis window's user and scope over [start, end),
    // prepared, the host file read again first when it changed; nothing once
    // the user has been told why there is none.
    std::function<std::optional<report::AnalysisRequest>(int64_t start, int64_t end)> request;
    // Sets the analysis window's period to [start, end) and runs 解析開始.
    std::function<void(int64_t start, int64_t end)> analyse;
    // The daily goal in minutes, and keeping a new one (false with a
    // one-line reason when it was not kept).  Either may be empty: no goal
    // read, none kept.
    std::function<int()> goal;
    std::function<bool(int minutes, std::string& error)> setGoal;
    // The rest days a week, the same way.
    std::function<int()> restDays;
    std::function<bool(int days, std::string& error)> setRestDays;
    // The evening reminder's switch; none: the control is disabled.
    const app::ReminderSwitch* reminder = nullptr;
};

class CStudyCalendarWnd : public QWidget {
    Q_OBJECT
  public:
    // Shows the year of `first` first, its focus square on that day.  A
    // top-level window owned by `parent`; deletes itself when closed.
    CStudyCalendarWnd(sqliteplus::SqliteConnection& connection, StudyCalendarHooks hooks,
                      const report::CivilDate& first, QWidget* parent);

    // Computes and shows `year` for the analysis window's user and scope
    // now; a year whose period the host's times cannot hold is not shown.
    void ShowYear(int year);
    // The same year again.
    void Refresh() { ShowYear(m_year); }
    int year() const { return m_year; }
    void OnGoalChanged(int minutes);
    void OnRestDaysChanged(int days);
    // Turns the reminder on at the time field's time, or off, as the check
    // box says; what failed, or what to run, is said in a message box.
    void OnReminderChanged();
    void OnRangeChosen(int first, int last);

    charts::CalendarView* m_view = nullptr;
    QLabel* m_summary = nullptr;
    QSpinBox* m_goal = nullptr;
    QSpinBox* m_restDays = nullptr;
    QCheckBox* m_remind = nullptr;  // 目標に届いていない日は [m_remindTime] にお知らせ
    QTimeEdit* m_remindTime = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;

  private:
    void MakeSettingsControls();
    void LayOutControls();
    sqliteplus::SqliteConnection& m_connection;
    StudyCalendarHooks m_hooks;
    int m_year = 0;
};

}  // namespace ui
