// CSetsTab: the 問題集 tab of the 詳細分析 window.  Where the study time of
// the request's period went, question set by question set: a tree of the
// folders and sets as the question-set chooser shows it (report/breakdown.h;
// a set under several folders appears, and counts, in each), one column per
// figure, every column sortable (numbers as numbers; a folder's children
// sort within it).  A double-click on a set has the analysis window analyse
// that set (analyseSet); CSV として保存... writes the table as
// orvtamo-report --sets writes it.
#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "report/breakdown.h"
#include "ui/detail_tab.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ui {

class CSetsTab : public CDetailTab {
    Q_OBJECT
  public:
    explicit CSetsTab(QWidget* parent = nullptr);

    void setRequest(sqliteplus::SqliteConnection& connection,
                    const report::AnalysisRequest& request) override;

    // The item roles: an entry's element id and whether it is a set.
    static constexpr int kElementIdRole = Qt::UserRole;
    static constexpr int kIsSetRole = Qt::UserRole + 1;

    QTreeWidget* m_tree = nullptr;
    QPushButton* m_saveCsv = nullptr;
    // Where CSV として保存... writes; a save dialog unless a test sets it.
    std::function<QString(QWidget*)> m_choosePath;

  protected:
    void clearRequest() override;

  private:
    void Show(report::Breakdown breakdown);
    void OnItemActivated(QTreeWidgetItem* item);
    void OnSaveCsv();

    std::optional<report::Breakdown> m_breakdown;
    bool m_sorted = false;  // a table was shown: its order is the user's
};

}  // namespace ui
