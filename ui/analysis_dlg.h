// CAnalysisDlg: the analysis window.
//
// The user sets a period (two date-time ends, a preset, or a recorded copy
// time), a user, a scope and the include-unlearned flag, and presses
// "解析開始"; the report appears in the report box, can be edited, and copied
// to the clipboard wrapped for a web page, after which the end of the period
// may be recorded in a ten-entry history.  Built from template 102 with menu
// 129.  ツール, 学習グラフ opens the charts of the request 解析開始 would
// analyse, in a window of their own (history_charts_wnd.h); 学習カレンダー
// opens the study calendar (study_calendar_wnd.h), whose chosen days come
// back as the period of 解析開始; 詳細分析 opens the window of drill-down
// tabs (detail_analysis_wnd.h), which follows the request 解析開始 would
// analyse and may have a set or a user analysed here.  ファイル, 学習ページ
// として保存 writes the study page of that request as one HTML file
// (study_page_command.cpp).  The window reads
// its two settings when it opens and writes them back when it closes (any way
// it closes), and also whenever the history changes, so that a recorded or
// deleted entry outlives a program that is killed.  A save writes the
// window's own changes into the file as it is then, and the history box
// shows what the file then holds.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>

#include "app/reminder.h"
#include "db/sqliteplus.h"
#include "report/clipboard.h"
#include "report/report.h"
#include "ui/detail_tabs.h"
#include "ui/dialog_builder.h"
#include "ui/study_page_save_dlg.h"

class QComboBox;
class QMenu;
class QDateTimeEdit;
class QTimer;

namespace ui {

class CDetailAnalysisWnd;

// The window's part of the program's settings.
struct WindowSettings {
    bool includeUnlearned = true;
    // Newest first; an entry of 0 or below is an empty slot.
    report::CopyHistorySlots copyTimeHistory = report::kEmptyCopyHistory;
    // What the window recorded and deleted since the history above was read;
    // a save applies them to the file as it is then and hands back the
    // history it saved.
    std::vector<report::CopyHistoryChange> copyHistoryChanges;
};

// What the window needs of the running program.
struct AnalysisDlgContext {
    sqliteplus::SqliteConnection* connection = nullptr;  // the open host database
    WindowSettings* settings = nullptr;
    std::function<std::string()> hostUserName;     // the host's current user name
    std::function<std::string()> hostLastSection;  // the host's last question-set path
    // Writes `settings` to the settings file now; called after the window has
    // put its values there.  May be empty.  The window shows the history in
    // `settings` afterwards.
    std::function<void()> saveSettings;
    // The daily study goal in minutes as the settings file holds it now, and
    // writing a new one there (false with a one-line reason when it was not
    // written).  Either may be empty: no goal, none written.
    std::function<int()> dailyGoal;
    std::function<bool(int minutes, std::string& error)> setDailyGoal;
    // The rest days a week, the same way.
    std::function<int()> restDays;
    std::function<bool(int days, std::string& error)> setRestDays;
    // The evening reminder's switch (the systemd user timer); none: the
    // calendar's reminder control is disabled.
    const app::ReminderSwitch* reminder = nullptr;
};

// Chooses a question set: given the database, the current choice and the
// owner window, answers the chosen element id, or nothing when cancelled.
using SectionChooser = std::function<std::optional<int32_t>(const sqliteplus::StatementPtr&,
                                                            int32_t current, QWidget* owner)>;

class CAnalysisDlg : public TemplateDialog {
    Q_OBJECT
  public:
    explicit CAnalysisDlg(AnalysisDlgContext context, QWidget* parent = nullptr);
    ~CAnalysisDlg() override;

    // The window title: `text`, or the standard title when there is none.
    bool SetCaption(const std::optional<QString>& text = std::nullopt);
    static QString StandardTitle();
    // One moment from the date of `date` and the time of day (with seconds) of
    // `time`, in local time; -1 when it cannot be represented.
    static int64_t CombineDateTime(const QDateTimeEdit* date, const QDateTimeEdit* time);
    // Sets both pickers to the moment `t`.
    static void SetPickers(QDateTimeEdit* date, QDateTimeEdit* time, int64_t t);

    // true: controls to members; false: members to controls.
    void UpdateData(bool saveAndValidate);

    // Handlers.
    void OnInitDialog();
    void OnAnalyze();
    void OnNow();
    void OnSelchangePreset();
    void ApplyPreset(int code);
    void OnCopyToClipboard();
    void OnSelchangeHistory();
    void OnSelectSection();
    void OnExit();
    void OnAbout();
    void OnOptions();
    void OnCharts();
    void OnCalendar();
    void OnDetailAnalysis();
    void OnSavePage();
    void OnDestroy();
    // Puts the flag and the history into the settings and has them written
    // (context.saveSettings).  Nothing before the window is initialised or
    // after it has closed.
    void SaveSettingsNow();

    void FillPresetCombo();
    void FillHistoryCombo();
    static bool CopyTextToClipboard(const QString& text);

    // The question-set chooser run by the "選択" button: RunSelectSectionDlg
    // unless replaced; an empty function makes the button do nothing.
    void setSectionChooser(SectionChooser chooser) { m_chooseSection = std::move(chooser); }
    // Where ファイル, 学習ページとして保存 saves the page: AskStudyPagePath
    // unless replaced.
    void setStudyPageChooser(StudyPageChooser chooser) { m_choosePage = std::move(chooser); }

    // The 詳細分析 window, made on first use with the tabs of the kinds set
    // (DetailTabKinds unless replaced before) and placed beside this window;
    // not shown by this.  The menu item is disabled while there is no kind.
    CDetailAnalysisWnd& DetailWindow();
    void setDetailTabKinds(std::vector<DetailTabKind> kinds);
    // Scope := the set `sid`, as the chooser sets it, then 解析開始.
    void AnalyseSet(int32_t sid);
    // The user `uid` chosen, then 解析開始; nothing when the list has no such user.
    void AnalyseUser(int32_t uid);
    // The report box's context menu at `at` (the box's coordinates), the
    // caller's to delete: Qt's own, and 「この数の問題を表示」 on a count line
    // of the report still as generated, which ShowCountedQuestions serves
    // (questions_command.cpp).
    QMenu* ReportBoxMenu(const QPoint& at);
    void ShowCountedQuestions(const report::CountLine& line);

    // Members, as the handlers use them.
    std::string m_report;
    // The figures of the report last generated (none after a failure).
    std::optional<report::ReportFigures> m_figures;
    QComboBox* m_presetCombo = nullptr;
    QDateTimeEdit* m_fromTime = nullptr;
    QDateTimeEdit* m_fromDate = nullptr;
    QDateTimeEdit* m_toTime = nullptr;
    QDateTimeEdit* m_toDate = nullptr;
    QComboBox* m_userCombo = nullptr;
    std::string m_sectionPath;
    int32_t m_sectionId = -1;
    std::vector<int32_t> m_copyHistory;
    int m_includeUnlearned = 1;
    QComboBox* m_historyCombo = nullptr;

  public slots:
    void done(int result) override;

  protected:
    void OnCommand(int id) override;
    void showEvent(QShowEvent* event) override;

  private:
    void DoDataExchange(bool saveAndValidate);
    void ShowUsersAndHostChoice();
    void LoadHistory();
    void SaveHistory();
    void StoreSettings();
    void ShowProgress(const QString& caption);
    int CheckedScopeButton() const;
    bool FollowHostFile();
    // FollowHostFile, telling the user when the file could not be read
    // again: false then.
    bool FollowHostFileOrTell();
    // The host file followed, `request` prepared on it (its diagnostic lines
    // to `diagnostics`) and `work` run on the same statement: nothing when
    // all of it went well, else the one text saying what failed (the
    // analysis's own words, or the database's), for the caller to tell.
    std::optional<QString> PrepareOnHostFile(
        report::AnalysisRequest& request, std::FILE* diagnostics,
        const std::function<void(const sqliteplus::StatementPtr&)>& work = {});
    void FollowChosenSet(const sqliteplus::StatementPtr& db);
    // The request the controls ask for now (after UpdateData(true)), not yet
    // prepared; nothing, once the user has been told, when no user is
    // selected, or when an end of the period cannot be represented.
    std::optional<report::AnalysisRequest> CurrentRequest();
    // The same without a message: nothing, with `missing` saying why.
    std::optional<report::AnalysisRequest> RequestOfControls(QString& missing) const;
    // Has `changed` called, while `receiver` lives, when the user, the scope
    // buttons or the chosen set change; with `periodAndFlag`, when a period
    // field or the 未学習 flag changes too.
    void WatchRequestControls(QObject* receiver, const std::function<void()>& changed,
                              bool periodAndFlag);
    // A tool window's title: `name`, the user and the period's two ends.
    QString ToolWindowTitle(const QString& name, const report::AnalysisRequest& request) const;
    void ShowChosenSet(const sqliteplus::StatementPtr& db, int32_t sid);
    // Hands the open 詳細分析 window the request of the controls now, or why
    // there is none; the host file is not read again for it.  Soon: once the
    // events of now are handled, so that a run of changes is followed once.
    void FollowDetail();
    void FollowDetailSoon();
    // The current request over [start, end) instead of the pickers' period,
    // prepared after the host file was followed; nothing once the user has
    // been told why.
    std::optional<report::AnalysisRequest> CalendarRequest(int64_t start, int64_t end);

    AnalysisDlgContext m_context;
    SectionChooser m_chooseSection;
    StudyPageChooser m_choosePage;
    QPointer<QWidget> m_calendar;  // the calendar window while it is open
    std::vector<DetailTabKind> m_detailTabKinds;
    QPointer<CDetailAnalysisWnd> m_detail;
    QPointer<QTimer> m_detailFollow;
    bool m_initialised = false;
    bool m_destroyed = false;
};

}  // namespace ui
