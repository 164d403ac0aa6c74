// CUsersTab: the ユーザー tab of the 詳細分析 window.  Every user of the
// host file side by side for the request 解析開始 would analyse now (its
// period, scope and 未学習 flag; report/overview.h), one row per user: the
// study time, sessions, answers and correct rate, days studied, streaks,
// the last day studied, the low-rate count at the end with its change and
// the memory grades.  The table sorts by any column; a double-click on a
// user has the analysis window analyse that user; CSV に保存... writes the
// table as orvtamo-report --all-users writes it.  Below, the questions hard
// for everyone (report/hard_questions.h), with a CSV of their own as
// --hard-questions writes it.
//
// The streaks take the daily goal and the rest days of the settings, as the
// calendar window does (calendarRules).
#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "report/hard_questions.h"
#include "report/overview.h"
#include "ui/detail_tab.h"

class QPushButton;
class QTableWidget;

namespace ui {

class CUsersTab : public CDetailTab {
    Q_OBJECT
  public:
    explicit CUsersTab(QWidget* parent = nullptr);

    void setRequest(sqliteplus::SqliteConnection& connection,
                    const report::AnalysisRequest& request) override;

    // Where CSV に保存... writes: asked of the user by default, with a name
    // to suggest (empty: cancelled); tests replace it.
    using CsvPathChooser = std::function<QString(QWidget* owner, const QString& suggested)>;
    void setCsvPathChooser(CsvPathChooser chooser) { m_choosePath = std::move(chooser); }

    // The overview and the hard questions shown, if any.
    const std::optional<report::UsersOverview>& overview() const { return m_overview; }
    const std::optional<report::HardQuestions>& hardQuestions() const { return m_hard; }

    QTableWidget* m_users = nullptr;
    QPushButton* m_saveUsers = nullptr;
    QTableWidget* m_questions = nullptr;
    QPushButton* m_saveQuestions = nullptr;

  protected:
    void clearRequest() override;

  private:
    void Show(report::UsersOverview overview, report::HardQuestions hard);
    void ShowQuestions();
    void OnUserActivated(int row);
    void SaveCsv(const std::string& csv, const QString& suggested);

    std::optional<report::UsersOverview> m_overview;
    std::optional<report::HardQuestions> m_hard;
    CsvPathChooser m_choosePath;
};

}  // namespace ui
