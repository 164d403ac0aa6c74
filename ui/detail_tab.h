// CDetailTab: one tab of the 詳細分析 window (detail_analysis_wnd.h), the
// base of every tab.  The window hands each tab the request 解析開始 would
// analyse now (prepared with report::PrepareRequest) whenever the analysis
// window's user, scope, period or 未学習 flag changes or the host file was
// read again; a tab computes what it shows from it with Compute, off the
// window's thread, on a private copy of the connection's database
// (SqliteConnection::openCopyOf).
//
// Compute runs one computation at a time on the shared pool
// (ui/computing.h).  One asked for while another runs waits, and replaces
// any that was already waiting; the running one's result is then stale and
// is dropped, never applied.  The busy bar shows when a computation takes
// longer than a tenth of a second.  A failure is told as one Japanese line
// at the top of the tab, where the tab also says what is missing when no
// request can be made (no user chosen, say).  A tab closed mid-computation
// leaves the worker its own copy; its result is dropped.
//
// A tab lays out its own widgets in body().  Its signals analyseSet and
// analyseUser have the analysis window analyse that set or that user.
#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QWidget>

#include "db/sqliteplus.h"
#include "report/report.h"

class QLabel;
class QVBoxLayout;
template <typename T>
class QFutureWatcher;

namespace ui {

class CBusyBar;

class CDetailTab : public QWidget {
    Q_OBJECT
  public:
    explicit CDetailTab(QWidget* parent = nullptr);
    ~CDetailTab() override;

    // The request to show now; `connection` is the analysis window's, read
    // on the window's thread only (Compute copies it).
    virtual void setRequest(sqliteplus::SqliteConnection& connection,
                            const report::AnalysisRequest& request) = 0;

    // What the window calls: `request` (kept for Compute with its
    // connection, the line above cleared), or none with the line that says
    // why.  Following nothing drops the computation under way and any
    // waiting, and calls clearRequest.
    void Follow(sqliteplus::SqliteConnection& connection, const report::AnalysisRequest& request);
    void FollowNothing(const QString& missing);

    // Whether a computation runs or waits.
    bool IsComputing() const;
    // The line at the top of the tab (a failure, what is missing); empty
    // when none shows.
    QString Message() const;

    CBusyBar* m_busy = nullptr;
    QLabel* m_message = nullptr;

    // The calendar's rules of a studied day and of a streak as the settings
    // hold them now (report/calendar.h), for a tab that counts streaks; set
    // by the analysis window.  Empty: no daily goal, no rest days.
    struct CalendarRules {
        int goalMinutes = 0;
        int restDaysPerWeek = 0;
    };
    std::function<CalendarRules()> calendarRules;

  signals:
    // The result last asked for has been applied, or its failure told.
    void Computed();
    // Scope := that one set, then 解析開始 (in the analysis window).
    void analyseSet(int sid);
    // That user, then 解析開始.
    void analyseUser(int uid);

  protected:
    // What a computation does beside the window's thread, on `copy`: it
    // returns what applies its result on the window's thread.  It must touch
    // nothing of the tab (it may carry `this` only to hand it to the closure
    // it returns); the closure may, and is run only while the tab lives and
    // its result is the one last asked for.  Either may throw: the
    // failure is told on the line (the database's words, the analysis's
    // message, or 「計算できませんでした。」).
    using Work = std::function<std::function<void()>(sqliteplus::SqliteConnection& copy)>;
    void Compute(Work work);
    // There is no request now: empty what the tab shows.  Nothing by default.
    virtual void clearRequest() {}
    // Shows `line` at the top of the tab; empty hides it.
    void ShowMessage(const QString& line);
    // Writes the CSV `csv` makes to `path` (chosen in a save dialog) by the
    // one rule of every output file, and remembers its folder; on the line,
    // why not when the name does not end in .csv (nothing made or written)
    // or the file could not be written.
    void SaveCsvTo(const QString& path, const std::function<std::string()>& csv);
    // Where the tab's own widgets go, below the line.
    QVBoxLayout* body() const { return m_body; }

  private:
    struct Outcome;
    void Start(Work work);
    void OnFinished();

    sqliteplus::SqliteConnection* m_connection = nullptr;
    QVBoxLayout* m_body = nullptr;
    QFutureWatcher<Outcome>* m_watcher = nullptr;
    bool m_running = false;
    bool m_stale = false;  // the running computation's result is to be dropped
    std::optional<Work> m_waiting;
};

}  // namespace ui
