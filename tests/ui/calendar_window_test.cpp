// ツール, 学習カレンダー: the calendar window opens on the year of the period's
// end with a square per day, and days chosen on it, by a click, a drag or
// the keyboard, become the analysis window's period and its report; the
// day's study time on the square is the report's.  It follows the user, and
// the goal set in it is handed to the program and outlines the days that met
// it.
#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QToolTip>

#include "app/reminder.h"
#include "harness.h"
#include "report/calendar.h"
#include "report/calendar_year.h"
#include "support/fixtures.h"
#include "ui/resources.h"
#include "ui/study_calendar_wnd.h"

namespace {

using namespace testsupport;

// The window on basic.db for 山田太郎 with the period of three weeks of March
// 2006, the calendar opened from the menu.
struct CalendarOnFixture {
    CalendarOnFixture() : env(Local("2006-03-27 12:00:00")), w("basic", "山田", "") {}
    ui::CStudyCalendarWnd* open() {
        window = OpenToolWindow<ui::CStudyCalendarWnd>(w.open(), ui::ID_TOOL_CALENDAR,
                                                       Local("2006-03-07 00:00:00"),
                                                       Local("2006-03-27 23:59:59"));
        return window;
    }
    // The square of a day of the year shown, or -1.
    int Square(int month, int day) const {
        const auto& squares = window->m_view->year().squares;
        for (std::size_t i = 0; i < squares.size(); ++i)
            if (squares[i].date == report::CivilDate{window->year(), month, day})
                return static_cast<int>(i);
        return -1;
    }
    QPoint Centre(int month, int day) const {
        return window->m_view->squareRect(Square(month, day)).center();
    }
    std::string Period() const {
        return PickerValue(w.dlg->m_fromDate) + " / " + PickerValue(w.dlg->m_toDate);
    }
    std::string Report() const {
        return w.dlg->item<QPlainTextEdit>(ui::IDC_REPORT)->toPlainText().toStdString();
    }
    MessageBoxScript boxes;
    PinnedEnvironment env;
    WindowOnFixture w;
    ui::CStudyCalendarWnd* window = nullptr;
};

// The rest of the line of `text` that begins with `prefix`.
std::string LineAfter(const std::string& text, const std::string& prefix) {
    const std::size_t at = text.find(prefix);
    if (at == std::string::npos) return {};
    const std::size_t from = at + prefix.size();
    return text.substr(from, text.find_first_of("\r\n", from) - from);
}

TEST(CalendarWindow, HasOneSquarePerDayOfEachYearShown) {
    CalendarOnFixture f;
    ASSERT_TRUE(f.open());
    ui::CStudyCalendarWnd& window = *f.window;
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isWindow());
    EXPECT_FALSE(window.isModal());
    EXPECT_TRUE(f.boxes.shown.empty());
    EXPECT_EQ(window.year(), 2006) << "the year of the period's end";
    EXPECT_EQ(window.m_view->focusIndex(), f.Square(3, 27));
    const report::CalendarSquare& today =
        window.m_view->year().squares.at(static_cast<std::size_t>(f.Square(3, 27)));
    EXPECT_TRUE(today.today);

    // 2000 begins on a Saturday and has 366 days: its 31 December, a Sunday,
    // opens a 54th column.
    const struct {
        int year;
        std::size_t days;
        int columns;
    } years[] = {{2006, 365, 53}, {2008, 366, 53}, {2000, 366, 54}};
    for (const auto& y : years) {
        SCOPED_TRACE(y.year);
        window.ShowYear(y.year);
        ASSERT_EQ(window.year(), y.year);
        const report::CalendarYear& shown = window.m_view->year();
        ASSERT_EQ(shown.squares.size(), y.days);
        EXPECT_EQ(shown.columns, y.columns);
        EXPECT_EQ(shown.months.size(), 12u);
        QSet<QPair<int, int>> places;
        for (int i = 0; i < static_cast<int>(y.days); ++i) {
            const report::CalendarSquare& square = shown.squares[static_cast<std::size_t>(i)];
            EXPECT_EQ(report::DayNumber(square.date), report::DayNumber({y.year, 1, 1}) + i);
            const QRect r = window.m_view->squareRect(i);
            ASSERT_FALSE(r.isEmpty());
            EXPECT_TRUE(window.m_view->rect().contains(r));
            EXPECT_EQ(window.m_view->squareAt(r.center()), i);
            places.insert({r.x(), r.y()});
            // 日 at the top, the weekdays in order down a column.
            EXPECT_EQ(square.row, report::WeekdayOf(report::DayNumber(square.date)));
        }
        EXPECT_EQ(static_cast<std::size_t>(places.size()), y.days);
    }

    // The year buttons, PageUp and PageDown; none of them analyses.
    window.ShowYear(2006);
    window.m_next->click();
    EXPECT_EQ(window.year(), 2007);
    QTest::keyClick(window.m_view, Qt::Key_PageUp);
    QTest::keyClick(window.m_view, Qt::Key_PageUp);
    EXPECT_EQ(window.year(), 2005);
    QTest::keyClick(window.m_view, Qt::Key_PageDown);
    window.m_previous->click();
    EXPECT_EQ(window.year(), 2005);
    EXPECT_TRUE(f.Report().empty());
    EXPECT_TRUE(f.boxes.shown.empty());
}

// A period ending at a new year's midnight opens the old year on its last
// day, as orvtamo-report --calendar draws that year (report::LastDayOf).
TEST(CalendarWindow, OpensOnThePeriodsLastDay) {
    MessageBoxScript boxes;
    PinnedEnvironment env(Local("2006-03-27 12:00:00"));
    WindowOnFixture w("basic", "山田", "");
    const int64_t start = Local("2005-12-01 00:00:00"), end = Local("2006-01-01 00:00:00");
    auto* window =
        OpenToolWindow<ui::CStudyCalendarWnd>(w.open(), ui::ID_TOOL_CALENDAR, start, end);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->year(), 2005);
    EXPECT_EQ(window->year(), report::LastDayOf(start, end).year);
    const auto& squares = window->m_view->year().squares;
    ASSERT_GE(window->m_view->focusIndex(), 0);
    EXPECT_EQ(squares.at(static_cast<std::size_t>(window->m_view->focusIndex())).date,
              (report::CivilDate{2005, 12, 31}));
}

TEST(CalendarWindow, AClickReportsOnThatDayAndAgreesWithIt) {
    CalendarOnFixture f;
    ASSERT_TRUE(f.open());
    const report::CalendarSquare& square =
        f.window->m_view->year().squares.at(static_cast<std::size_t>(f.Square(3, 8)));
    EXPECT_GT(square.shade, 0);
    const std::string tip = square.toolTip;
    EXPECT_EQ(tip.substr(0, tip.find('\n')), "2006/03/08(水)");
    EXPECT_EQ(LineAfter(tip, "  ４択モード : "), "2分19秒");
    EXPECT_EQ(LineAfter(tip, "  カードモード : "), "2分39秒");
    EXPECT_EQ(LineAfter(tip, "セッション : "), "3 回");
    EXPECT_EQ(LineAfter(tip, "解答 : "), "28 問");
    // The mouse resting on the square shows it.
    QHelpEvent help(QEvent::ToolTip, f.Centre(3, 8), f.window->m_view->mapToGlobal(f.Centre(3, 8)));
    QApplication::sendEvent(f.window->m_view, &help);
    EXPECT_EQ(QToolTip::text().toStdString(), tip);

    QTest::mouseClick(f.window->m_view, Qt::LeftButton, {}, f.Centre(3, 8));
    EXPECT_EQ(f.Period(), "2006-03-08 00:00:00 / 2006-03-09 00:00:00");
    const std::string report = f.Report();
    ASSERT_EQ(report.rfind("2006/03/08(水) 00:00 から 2006/03/09(木) 00:00", 0), 0u) << report;
    // The square's study time is the report's.
    const std::string time = LineAfter(report, "学習時間 : ");
    EXPECT_EQ(LineAfter(tip, "学習時間 : "), time.substr(0, time.find(" (")));
    EXPECT_EQ(LineAfter(tip, "学習時間 : "), "4分58秒");
    EXPECT_TRUE(f.boxes.shown.empty());

    // A day without study is grey and still reports.
    const report::CalendarSquare& empty =
        f.window->m_view->year().squares.at(static_cast<std::size_t>(f.Square(3, 16)));
    EXPECT_EQ(empty.shade, 0);
    QTest::mouseClick(f.window->m_view, Qt::LeftButton, {}, f.Centre(3, 16));
    EXPECT_EQ(f.Period(), "2006-03-16 00:00:00 / 2006-03-17 00:00:00");
    EXPECT_EQ(f.Report().rfind("2006/03/16(木) 00:00 から 2006/03/17(金) 00:00", 0), 0u);
}

TEST(CalendarWindow, ThreeDaysByADragAndByShiftArrowsAndEnter) {
    CalendarOnFixture f;
    ASSERT_TRUE(f.open());
    charts::CalendarView* view = f.window->m_view;

    QTest::mousePress(view, Qt::LeftButton, {}, f.Centre(3, 13));
    QTest::mouseMove(view, f.Centre(3, 14));
    QTest::mouseMove(view, f.Centre(3, 15));
    EXPECT_TRUE(f.Report().empty()) << "nothing runs before the button is released";
    QTest::mouseRelease(view, Qt::LeftButton, {}, f.Centre(3, 15));
    EXPECT_EQ(f.Period(), "2006-03-13 00:00:00 / 2006-03-16 00:00:00");
    EXPECT_EQ(f.Report().rfind("2006/03/13(月) 00:00 から 2006/03/16(木) 00:00", 0), 0u);

    // Dragged backwards, from the 22nd to the 20th.
    QTest::mousePress(view, Qt::LeftButton, {}, f.Centre(3, 22));
    QTest::mouseMove(view, f.Centre(3, 20));
    QTest::mouseRelease(view, Qt::LeftButton, {}, f.Centre(3, 20));
    EXPECT_EQ(f.Period(), "2006-03-20 00:00:00 / 2006-03-23 00:00:00");

    // From the 9th up two days with Shift (a column is a week), then Enter.
    view->setFocusIndex(f.Square(3, 9));
    QTest::keyClick(view, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(f.Period(), "2006-03-07 00:00:00 / 2006-03-10 00:00:00");
    EXPECT_EQ(f.Report().rfind("2006/03/07(火) 00:00 から 2006/03/10(金) 00:00", 0), 0u);

    // An arrow without Shift starts afresh; Right is a week later.
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Enter);
    EXPECT_EQ(f.Period(), "2006-03-14 00:00:00 / 2006-03-16 00:00:00");
    EXPECT_TRUE(f.boxes.shown.empty());
}

TEST(CalendarWindow, KeepsTheGoalSetInItAndFollowsTheUser) {
    CalendarOnFixture f;
    std::vector<int> kept;
    bool keeps = true;
    f.w.dailyGoal = [] { return 0; };
    f.w.setDailyGoal = [&](int minutes, std::string& error) {
        kept.push_back(minutes);
        if (!keeps) error = "cannot write option.ini";
        return keeps;
    };
    ASSERT_TRUE(f.open());
    auto square = [&](int day) {
        return f.window->m_view->year().squares.at(static_cast<std::size_t>(f.Square(3, day)));
    };
    auto count = [&](auto what) {
        int n = 0;
        for (const auto& s : f.window->m_view->year().squares) n += what(s) ? 1 : 0;
        return n;
    };
    auto studied = [](const report::CalendarSquare& s) { return s.shade > 0; };
    auto goalMet = [](const report::CalendarSquare& s) { return s.goalMet; };
    const int mine = count(studied);
    EXPECT_GT(mine, 0);
    EXPECT_EQ(count(goalMet), 0) << "no goal, no outline";

    // Five minutes: of March's days only the 13th (333 s), the 14th (318 s),
    // the 18th (378 s), the 21st (316 s) and the 26th (376 s) reach 300 s.
    f.window->m_goal->setValue(5);
    EXPECT_EQ(kept, std::vector<int>({5}));
    for (int day : {13, 14, 18, 21, 26}) EXPECT_TRUE(square(day).goalMet) << day;
    EXPECT_FALSE(square(8).goalMet) << "298 s";
    EXPECT_NE(f.window->m_summary->text().indexOf(QStringLiteral("1 日の目標 : 5 分")), -1);
    EXPECT_TRUE(f.boxes.shown.empty());

    // A goal that was not kept is said; the calendar still shows it.
    keeps = false;
    f.window->m_goal->setValue(6);
    EXPECT_EQ(kept, std::vector<int>({5, 6}));
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_EQ(f.boxes.shown[0].text.toStdString(),
              "1 日の目標を保存できませんでした：cannot write option.ini");
    EXPECT_EQ(f.boxes.shown[0].owner, f.window);
    EXPECT_FALSE(square(13).goalMet) << "333 s < 360 s";

    // Another user in the analysis window: the calendar shows theirs.
    QComboBox* users = f.w.dlg->m_userCombo;
    ASSERT_GT(users->count(), 1);
    const QString before = f.window->m_summary->text();
    Choose(users, users->currentIndex() == 0 ? 1 : 0);
    EXPECT_NE(count(studied), mine);
    EXPECT_NE(f.window->m_summary->text(), before);
}

// Rest days set in the window are handed to the program and drawn: each
// rest square pale blue, its kind in the legend, the days left in the
// summary; the seven days' average runs under the grid up to today.
TEST(CalendarWindow, KeepsTheRestDaysSetInItAndDrawsThem) {
    CalendarOnFixture f;
    std::vector<int> kept;
    f.w.dailyGoal = [] { return 5; };
    f.w.restDays = [] { return 0; };
    f.w.setRestDays = [&](int days, std::string&) {
        kept.push_back(days);
        return true;
    };
    ASSERT_TRUE(f.open());
    auto rests = [&] {
        std::vector<int> out;
        const auto& squares = f.window->m_view->year().squares;
        for (std::size_t i = 0; i < squares.size(); ++i)
            if (squares[i].rest) out.push_back(static_cast<int>(i));
        return out;
    };
    EXPECT_TRUE(rests().empty());
    EXPECT_EQ(f.window->m_summary->text().indexOf(QStringLiteral("今週の休息日")), -1);
    EXPECT_NE(f.window->m_summary->text().indexOf(QStringLiteral("今週の平均 ")), -1);

    f.window->m_restDays->setValue(2);
    EXPECT_EQ(kept, std::vector<int>({2}));
    const std::vector<int> rest = rests();
    ASSERT_FALSE(rest.empty());
    EXPECT_NE(f.window->m_summary->text().indexOf(QStringLiteral("今週の休息日 : 残り ")), -1);
    const QImage picture = f.window->m_view->grab().toImage();
    for (int i : rest) {
        const auto& square = f.window->m_view->year().squares.at(static_cast<std::size_t>(i));
        EXPECT_FALSE(square.goalMet);
        EXPECT_NE(square.toolTip.find("休息日"), std::string::npos);
        const QPoint corner = f.window->m_view->squareRect(i).topLeft() + QPoint(2, 2);
        EXPECT_EQ(picture.pixel(corner) & 0xffffff, 0xb9d3eeu) << square.toolTip;
    }
    // The average line: drawn through the days up to today (27 March
    // 2006), not beyond; the goal's line inside the strip.
    const int today = f.Square(3, 27);
    auto inked = [&](QPointF at) {
        const QPoint p = at.toPoint();
        for (int dy = -1; dy <= 1; ++dy)
            if ((picture.pixel(p + QPoint(0, dy)) & 0xffffff) != 0xffffffu) return true;
        return false;
    };
    EXPECT_TRUE(inked(f.window->m_view->averagePoint(today)));
    EXPECT_TRUE(inked(f.window->m_view->averagePoint(f.Square(3, 14))));
    EXPECT_FALSE(inked(f.window->m_view->averagePoint(f.Square(6, 10)) - QPointF(0, 8)))
        << "nothing drawn after today";
    const double goal = f.window->m_view->goalLineY();
    EXPECT_GT(goal, f.window->m_view->squareRect(today).bottom());
    EXPECT_LT(f.window->m_view->averagePoint(f.Square(3, 14)).y(),
              f.window->m_view->averagePoint(f.Square(1, 5)).y())
        << "a week of study stands above an empty one";
}

// 目標に届いていない日は HH:MM にお知らせ: the check box turns the reminder's
// timer on at the time field's time and off, through a stand-in systemctl
// that logs what it is asked (the user's own systemd is never asked) and a
// scratch configuration folder for the drop-in; without a user manager the
// window says what to run and leaves the box unchecked.
TEST(CalendarWindow, TheReminderSwitchRunsSystemctlOrSaysWhatToRun) {
    testsupport::TempDir scratch;
    const std::filesystem::path log = scratch / "log";
    const std::filesystem::path systemctl = scratch / "systemctl";
    testsupport::writeFile(systemctl, "#!/bin/sh\necho \"$*\" >> '" + log.string() +
                                          "'\n[ \"$2\" = is-enabled ] && exit 1\nexit 0\n");
    std::filesystem::permissions(systemctl, std::filesystem::perms::owner_all);
    const app::ReminderSwitch reminder(systemctl.string(), (scratch / "config").string());
    auto logged = [&] {
        const std::string text =
            std::filesystem::exists(log) ? testsupport::readFile(log) : std::string();
        std::filesystem::remove(log);
        return text;
    };
    {
        CalendarOnFixture f;
        f.w.reminder = &reminder;
        ASSERT_TRUE(f.open());
        EXPECT_EQ(f.window->m_remind->text(), QStringLiteral("目標に届いていない日は"));
        EXPECT_FALSE(f.window->m_remind->isChecked());
        EXPECT_EQ(f.window->m_remindTime->time(), QTime(20, 0));
        EXPECT_EQ(logged(), "--user is-enabled orvtamo-remind.timer\n");

        f.window->m_remindTime->setTime(QTime(21, 15));
        f.window->m_remind->setChecked(true);
        EXPECT_EQ(logged(),
                  "--user show-environment\n--user daemon-reload\n"
                  "--user enable --now orvtamo-remind.timer\n"
                  "--user restart orvtamo-remind.timer\n");
        EXPECT_NE(testsupport::readFile(reminder.dropInPath()).find("OnCalendar=*-*-* 21:15:00"),
                  std::string::npos);
        // A new time while on is written and taken at once.
        f.window->m_remindTime->setTime(QTime(6, 30));
        emit f.window->m_remindTime->editingFinished();
        EXPECT_EQ(reminder.time(), (app::ReminderTime{6, 30}));
        EXPECT_NE(logged().find("restart orvtamo-remind.timer"), std::string::npos);
        f.window->m_remind->setChecked(false);
        EXPECT_EQ(logged(), "--user show-environment\n--user disable --now orvtamo-remind.timer\n");
        EXPECT_TRUE(f.boxes.shown.empty());
    }
    {
        // The time is read back from the drop-in when the window opens.
        const app::ReminderSwitch none((scratch / "no-systemctl").string(),
                                       (scratch / "config").string());
        CalendarOnFixture f;
        f.w.reminder = &none;
        ASSERT_TRUE(f.open());
        EXPECT_EQ(f.window->m_remindTime->time(), QTime(6, 30));
        f.window->m_remind->setChecked(true);
        ASSERT_EQ(f.boxes.shown.size(), 1u);
        const std::string text = f.boxes.shown[0].text.toStdString();
        EXPECT_NE(text.find("systemctl --user enable --now orvtamo-remind.timer"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("30 6 * * *"), std::string::npos) << text;
        EXPECT_FALSE(f.window->m_remind->isChecked());
    }
    {
        // Without a switch (no hook), the control cannot be used.
        CalendarOnFixture f;
        ASSERT_TRUE(f.open());
        EXPECT_FALSE(f.window->m_remind->isEnabled());
        EXPECT_FALSE(f.window->m_remindTime->isEnabled());
    }
}

TEST(CalendarWindow, WithoutAUserGivesTheAnalysisMessageAndNoWindow) {
    MessageBoxScript boxes;
    WindowOnFixture w("basic", "nobody", "");
    ui::CAnalysisDlg& dlg = w.open();
    ASSERT_EQ(dlg.m_userCombo->currentIndex(), -1);
    dlg.FindCommand(ui::ID_TOOL_CALENDAR)->trigger();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.toStdString(), "ユーザを選んでください");
    EXPECT_TRUE(dlg.findChildren<ui::CStudyCalendarWnd*>().isEmpty());
}

// The summary lies below the grid, a sentence a line, each line whole:
// not wrapped into a narrow column beside the grid.
TEST(CalendarWindow, TheSummaryShowsEachLineWholeBelowTheGrid) {
    CalendarOnFixture f;
    ASSERT_TRUE(f.open());
    f.window->m_goal->setValue(3);
    QCoreApplication::processEvents();
    const QLabel& summary = *f.window->m_summary;
    EXPECT_FALSE(summary.wordWrap());
    EXPECT_GE(summary.y(), f.window->m_view->geometry().bottom());
    const QStringList lines = summary.text().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, summary.fontMetrics().horizontalAdvance(line));
    EXPECT_GE(summary.contentsRect().width(), widest);
    EXPECT_GE(summary.contentsRect().height(),
              static_cast<int>(lines.size()) * summary.fontMetrics().lineSpacing() - 2);
    EXPECT_LE(summary.geometry().right(), f.window->width());
}

}  // namespace
