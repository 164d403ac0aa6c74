// The calendar window: the year asked of the analysis window, computed by
// report/ (ComputeCalendar, CalendarYearOf) and drawn by charts/
// (CalendarView); the summary in a label beside the grid; the goal written
// through the hook the program gives.  Every failure is told in a Japanese
// message box.
#include "ui/study_calendar_wnd.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "app/settings.h"
#include "report/calendar.h"
#include "report/calendar_year.h"
#include "ui/database_error.h"
#include "ui/environment.h"
#include "ui/message_box.h"
#include "ui/resources.h"

namespace ui {
namespace {

constexpr const char* kGoalNotKept = "1 日の目標を保存できませんでした：%1";
constexpr const char* kRestDaysNotKept = "休息日の数を保存できませんでした：%1";
constexpr const char* kReminderNotSet = "お知らせを設定できませんでした：%1";

}  // namespace

CStudyCalendarWnd::CStudyCalendarWnd(sqliteplus::SqliteConnection& connection,
                                     StudyCalendarHooks hooks, const report::CivilDate& first,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window), m_connection(connection), m_hooks(std::move(hooks)) {
    // The window deletes itself when closed, so a plain pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("学習カレンダー"));

    m_previous = new QPushButton(QStringLiteral("◀ 前の年"), this);
    m_next = new QPushButton(QStringLiteral("次の年 ▶"), this);
    m_view = new charts::CalendarView(this);
    // The summary's lines are whole sentences: shown below the grid, where
    // the year's width gives them room, each on one line.
    m_summary = new QLabel(this);
    m_summary->setWordWrap(false);
    m_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Must run before the connections below: it puts the stored values into the controls, and with
    // the signals connected that would write them straight back through the hooks and recompute
    // the year. LayOutControls in turn needs the controls made here.
    MakeSettingsControls();
    LayOutControls();

    connect(m_previous, &QPushButton::clicked, this, [this] { ShowYear(m_year - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { ShowYear(m_year + 1); });
    connect(m_view, &charts::CalendarView::yearStepRequested, this,
            [this](int delta) { ShowYear(m_year + delta); });
    connect(m_view, &charts::CalendarView::rangeChosen, this,
            [this](int from, int to) { OnRangeChosen(from, to); });
    connect(m_goal, &QSpinBox::valueChanged, this, [this](int minutes) { OnGoalChanged(minutes); });
    connect(m_restDays, &QSpinBox::valueChanged, this,
            [this](int days) { OnRestDaysChanged(days); });
    connect(m_remind, &QCheckBox::toggled, this, [this] { OnReminderChanged(); });
    // A time edited while the reminder is off is not sent anywhere yet; OnReminderChanged reads
    // the time box when the switch is turned on.
    connect(m_remindTime, &QTimeEdit::editingFinished, this, [this] {
        if (m_remind->isChecked()) OnReminderChanged();
    });

    // The year has to be shown before a day in it can take the focus. The index counts from 0 at
    // January 1, so March 7, 2006 is 31 + 28 + 6 = 65.
    ShowYear(first.year);
    m_view->setFocusIndex(
        static_cast<int>(report::DayNumber(first) - report::DayNumber({first.year, 1, 1})));
    m_view->setFocus();
}

// The goal, the rest days and the reminder, each showing what the hooks
// hold now (a reminder without its switch is shown disabled).
void CStudyCalendarWnd::MakeSettingsControls() {
    m_goal = new QSpinBox(this);
    m_goal->setRange(0, app::kMaxDailyGoalMinutes);
    m_goal->setSuffix(QStringLiteral(" 分"));
    // Qt shows this text in place of the minimum, so a goal of 0 reads "なし".
    m_goal->setSpecialValueText(QStringLiteral("なし"));
    // Holds back valueChanged until typing is finished. Otherwise entering 120 would save and
    // recompute for 1, then 12, then 120.
    m_goal->setKeyboardTracking(false);
    // A missing hook is treated as no goal.
    m_goal->setValue(m_hooks.goal ? m_hooks.goal() : 0);
    m_restDays = new QSpinBox(this);
    m_restDays->setRange(0, 3);
    m_restDays->setSuffix(QStringLiteral(" 日"));
    m_restDays->setSpecialValueText(QStringLiteral("なし"));
    m_restDays->setKeyboardTracking(false);
    m_restDays->setToolTip(QStringLiteral(
        "週 (日曜から土曜) にこの日数まで、学習しない日があっても連続学習日数が続きます"));
    m_restDays->setValue(m_hooks.restDays ? m_hooks.restDays() : 0);
    m_remind = new QCheckBox(QStringLiteral("目標に届いていない日は"), this);
    m_remindTime = new QTimeEdit(this);
    m_remindTime->setDisplayFormat(QStringLiteral("HH:mm"));
    // The controls start from the reminder's real state. Without a reminder hook both are disabled
    // and 20:00 is merely displayed.
    if (m_hooks.reminder) {
        const app::ReminderTime time = m_hooks.reminder->time();
        m_remindTime->setTime(QTime(time.hour, time.minute));
        m_remind->setChecked(m_hooks.reminder->enabled());
    } else {
        m_remindTime->setTime(QTime(20, 0));
        m_remind->setEnabled(false);
        m_remindTime->setEnabled(false);
    }
}

// The year's buttons above the grid; the summary and the settings below it.
void CStudyCalendarWnd::LayOutControls() {
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_previous);
    bar->addWidget(m_next);
    bar->addStretch();
    auto* goalRow = new QHBoxLayout;
    goalRow->addWidget(new QLabel(QStringLiteral("1 日の目標："), this));
    goalRow->addWidget(m_goal);
    goalRow->addStretch();
    auto* restRow = new QHBoxLayout;
    restRow->addWidget(new QLabel(QStringLiteral("休息日 (1 週あたり)："), this));
    restRow->addWidget(m_restDays);
    restRow->addStretch();
    auto* remindRow = new QHBoxLayout;
    remindRow->addWidget(m_remind);
    remindRow->addWidget(m_remindTime);
    remindRow->addWidget(new QLabel(QStringLiteral("にお知らせ"), this));
    remindRow->addStretch();
    auto* settings = new QVBoxLayout;
    settings->addLayout(goalRow);
    settings->addLayout(restRow);
    settings->addLayout(remindRow);
    settings->addStretch();
    auto* below = new QHBoxLayout;
    below->addWidget(m_summary);
    below->addSpacing(24);
    below->addLayout(settings);
    below->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    // The stretch factor gives spare height to the grid, while the rows above and below keep their
    // own.
    layout->addWidget(m_view, 1);
    layout->addLayout(below);
}

// Computes the year first and changes the window afterwards. If the year has no period, the hook
// gives no request or the database fails, the function returns early, and m_year, the grid and the
// summary still describe the year shown before.
void CStudyCalendarWnd::ShowYear(int year) {
    const std::optional<report::Period> period = report::YearPeriod(year);
    if (!period || !m_hooks.request) return;
    std::optional<report::AnalysisRequest> request = m_hooks.request(period->start, period->end);
    if (!request) return;
    // Read once, so that the calendar and the year's summary are worked out for the same moment.
    const int64_t now = CurrentTime();
    report::Calendar calendar;
    try {
        // Goal and rest days come from the spin boxes, not from the hooks, so the grid follows
        // what the user sees there even when storing the value failed.
        calendar = report::ComputeCalendar(*request, m_connection.createStatement(),
                                           m_goal->value(), now, m_restDays->value());
    } catch (const sqliteplus::SqliteException& e) {
        TellUser(this, DatabaseErrorText(e));
        return;
    }
    m_year = year;
    const report::CalendarYear shown = report::CalendarYearOf(calendar, year, now);
    QStringList lines;
    for (const std::string& line : shown.summary) lines << QString::fromStdString(line);
    m_summary->setText(lines.join(QLatin1Char('\n')));
    m_view->setYear(shown);
    // The same test that ShowYear makes on entry, so a button is disabled when its step would do
    // nothing.
    m_previous->setEnabled(report::YearPeriod(year - 1).has_value());
    m_next->setEnabled(report::YearPeriod(year + 1).has_value());
    setWindowTitle(QStringLiteral("学習カレンダー %1年").arg(year));
}

// Runs after the user finishes a change. A failure to store the goal is told, but the year is
// recomputed either way; without a setGoal hook the new goal affects the display alone.
void CStudyCalendarWnd::OnGoalChanged(int minutes) {
    std::string error;
    if (m_hooks.setGoal && !m_hooks.setGoal(minutes, error))
        TellUser(this, QString::fromUtf8(kGoalNotKept).arg(QString::fromStdString(error)));
    Refresh();
}

void CStudyCalendarWnd::OnRestDaysChanged(int days) {
    std::string error;
    if (m_hooks.setRestDays && !m_hooks.setRestDays(days, error))
        TellUser(this, QString::fromUtf8(kRestDaysNotKept).arg(QString::fromStdString(error)));
    Refresh();
}

// Serves both the switch and the time box: the two are read together, so changing the time while
// the reminder is on turns it on again with the new time.
void CStudyCalendarWnd::OnReminderChanged() {
    if (!m_hooks.reminder) return;
    const app::ReminderSwitch& reminder = *m_hooks.reminder;
    const QTime time = m_remindTime->time();
    std::string error;
    const bool done = m_remind->isChecked() ? reminder.turnOn({time.hour(), time.minute()}, error)
                                            : reminder.turnOff(error);
    if (done) return;
    // Without systemd's user manager the message is what to run; otherwise
    // the step that failed.
    TellUser(this, reminder.available()
                       ? QString::fromUtf8(kReminderNotSet).arg(QString::fromStdString(error))
                       : QString::fromStdString(error));
    // Puts the box back to what the reminder really is, for example unticked after a failed turnOn
    // that left it off. The blocker keeps toggled from calling this function again, which would
    // repeat the attempt and the message.
    const QSignalBlocker quiet(m_remind);
    m_remind->setChecked(reminder.enabled());
}

void CStudyCalendarWnd::OnRangeChosen(int first, int last) {
    const auto& squares = m_view->year().squares;
    // Both ends are positions in the year's squares and both are included, so first equal to last
    // is a single day and 0 to 6 covers seven. Negative values must be refused before the casts
    // below, where they would turn into huge indexes.
    if (first < 0 || first > last || last >= static_cast<int>(squares.size())) return;
    const std::optional<report::Period> period =
        report::DaysPeriod(squares[static_cast<std::size_t>(first)].date,
                           squares[static_cast<std::size_t>(last)].date);
    if (!period || !m_hooks.analyse) return;
    m_hooks.analyse(period->start, period->end);
    // The analysis may have read a changed file: show what it found.
    Refresh();
}

}  // namespace ui
