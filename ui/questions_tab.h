// CQuestionsTab: the 問題 tab of the 詳細分析 window.  The questions behind
// the report's low-rate counts and memory grades for the request 解析開始
// would analyse now (report/questions.h), one row per question: the texts,
// the sets, the chosen mode's rate at the end and its change, the answers
// and misses of the period, its seconds in all and per answer, the memory
// level at the end and its change, the last answer.
//
// Above the table one line per mode says what the report's line is made of
// (「４択モード：苦手 21 問（新たに苦手 3、克服 22）」, the count the report's
// own).  The mode chooser (the report's modes, or 全モード: all of them
// together), the state filter (苦手, 新たに苦手, 克服, 未学習, すべて), the
// memory grade filter and the search over question and answer choose the
// rows shown.  They come first with what to drill now (report's DrillOrder
// for the chosen mode) until a column heading is clicked.  The pane below
// shows the selected question: its texts, every answer of the user to it
// and when each memory level was reached.  CSV に保存... writes the rows
// shown as orvtamo-report --questions writes its rows; コピー copies the
// selected rows as tab-separated text.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "report/questions.h"
#include "ui/detail_tab.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTableWidget;

namespace ui {

class CQuestionsModel;
class CQuestionsFilter;

class CQuestionsTab : public CDetailTab {
    Q_OBJECT
  public:
    explicit CQuestionsTab(QWidget* parent = nullptr);

    void setRequest(sqliteplus::SqliteConnection& connection,
                    const report::AnalysisRequest& request) override;

    // The state filter's choices, in its order.
    enum class Show { Low, Entered, Left, Unlearned, All };
    // Chooses the mode `mid` (nothing: 全モード), the state and the grade
    // (an index of report::kGradeLevels; nothing: every grade), now or, while
    // the table is being computed, once it is shown.
    void ShowQuestions(std::optional<int32_t> mid, Show show, std::optional<std::size_t> grade);

    // Where CSV に保存... writes: asked of the user by default (empty:
    // cancelled); tests replace it.
    using CsvPathChooser = std::function<QString(QWidget* owner)>;
    void setCsvPathChooser(CsvPathChooser chooser) { m_choosePath = std::move(chooser); }

    // The table shown, if any.
    const report::QuestionTable* table() const { return m_table.get(); }
    // The qids of the rows shown, top to bottom.
    std::vector<int32_t> ShownQuestions() const;
    // The selected rows as tab-separated text, with the headings first.
    QString SelectedText() const;

    QLabel* m_modeLines = nullptr;
    QComboBox* m_mode = nullptr;
    QComboBox* m_state = nullptr;
    QComboBox* m_grade = nullptr;
    QLineEdit* m_search = nullptr;
    QTableView* m_view = nullptr;
    QPlainTextEdit* m_texts = nullptr;
    QTableWidget* m_answers = nullptr;
    QLabel* m_levels = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_copy = nullptr;

  protected:
    void clearRequest() override;

  private:
    QAction* MakeTable();
    void LayOut();
    void ShowTable(std::shared_ptr<const report::QuestionTable> table);
    void ApplyWanted();
    void OnModeChanged();
    void OnFilterChanged();
    void OnSelectionChanged();
    void OnSave();
    void OnCopy();
    std::optional<std::size_t> ChosenMode() const;

    CQuestionsModel* m_model = nullptr;
    CQuestionsFilter* m_filter = nullptr;
    std::shared_ptr<const report::QuestionTable> m_table;
    sqliteplus::SqliteConnection* m_connection = nullptr;
    std::optional<report::AnalysisRequest> m_request;
    // What ShowQuestions asked for before the table came.
    struct Wanted {
        std::optional<int32_t> mid;
        Show show = Show::All;
        std::optional<std::size_t> grade;
    };
    std::optional<Wanted> m_wanted;
    CsvPathChooser m_choosePath;
};

}  // namespace ui
