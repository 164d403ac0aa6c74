// A window on a fixture database, with the message boxes answered from a
// script, "now" pinned and the Ctrl key under the test's control.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDateTime>
#include <QSemaphore>

#include "db/sqliteplus.h"
#include "model/schema.h"
#include "support/fixtures.h"
#include "ui/analysis_dlg.h"
#include "ui/message_box.h"

class QThreadPool;

namespace ui {
class CDetailTab;
}

namespace testsupport {

// Opens the golden fixture tests/data/NAME.db.
void OpenFixture(sqliteplus::SqliteConnection& connection, const std::string& name);

// A registry string as Wine writes it: backslash and quote escaped, every
// UTF-16 unit beyond ASCII as \xNNNN.
std::string WineString(const std::string& utf8);

// A local moment from "yyyy-MM-dd HH:mm:ss".
int64_t Local(const char* text);
// A moment as "yyyy-MM-dd HH:mm:ss" local time.
std::string LocalText(int64_t t);

// Records every message box and answers it from `answers` (Ok for an OK
// box, No for a Yes/No box once the script is used up).
class MessageBoxScript {
  public:
    MessageBoxScript();
    ~MessageBoxScript();
    std::vector<ui::MessageBoxRequest> shown;
    std::deque<ui::MessageAnswer> answers;
};

// Pins "now" and the modifier keys for the test's length.
class PinnedEnvironment {
  public:
    explicit PinnedEnvironment(int64_t now);
    ~PinnedEnvironment();
    int64_t now;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct WindowOnFixture {
    explicit WindowOnFixture(const std::string& fixture = "basic", std::string userName = "suzuki",
                             std::string lastSection = "問題集/例題セットA");
    // Shows the window (which initialises it).
    ui::CAnalysisDlg& open();

    sqliteplus::SqliteConnection connection{schema::importPlan()};
    ui::WindowSettings settings;
    // Handed to the window as its daily goal's hooks (may stay empty).
    std::function<int()> dailyGoal;
    std::function<bool(int minutes, std::string& error)> setDailyGoal;
    std::function<int()> restDays;
    std::function<bool(int days, std::string& error)> setRestDays;
    const app::ReminderSwitch* reminder = nullptr;
    std::string userName;
    std::string lastSection;
    std::unique_ptr<ui::CAnalysisDlg> dlg;
};

// Sets the window's period from `from` to `to`, runs the menu command
// `command` and returns the one window of kind W it opened beside it (null
// when there is none, or more than one).
template <typename W>
W* OpenToolWindow(ui::CAnalysisDlg& dlg, int command, int64_t from, int64_t to) {
    ui::CAnalysisDlg::SetPickers(dlg.m_fromDate, dlg.m_fromTime, from);
    ui::CAnalysisDlg::SetPickers(dlg.m_toDate, dlg.m_toTime, to);
    dlg.FindCommand(command)->trigger();
    const auto windows = dlg.findChildren<W*>();
    return windows.size() == 1 ? windows[0] : nullptr;
}

// Keeps the computations the windows start waiting until release(): their
// pool (ui::ComputingPool) is held to one thread, which waits.  Restores the
// pool at the end.
class PoolHeld {
  public:
    PoolHeld();
    ~PoolHeld();
    PoolHeld(const PoolHeld&) = delete;
    PoolHeld& operator=(const PoolHeld&) = delete;
    void release();

  private:
    QThreadPool& m_pool;
    const int m_threads;
    QSemaphore m_gate;
    bool m_released = false;
};

// Chooses entry `index` of `combo` as the user would.
void Choose(class QComboBox* combo, int index);
// The full date-time a picker holds, as "yyyy-MM-dd HH:mm:ss".
std::string PickerValue(const class QDateTimeEdit* picker);

// The window as it opens on basic.db where the host's registry names the
// user "suzuki" and the last set 問題集/例題セットA, at 2006-03-27 10:15:30:
// that user and that set chosen, the period the day up to now.
void ExpectOpenedAsTheHostLeftIt(ui::CAnalysisDlg& dlg);

// Waits, a minute at most, until a tab of the 詳細分析 window has shown what it
// computed, and fails the test if it has not.
void WaitForTab(ui::CDetailTab& tab);

}  // namespace testsupport
