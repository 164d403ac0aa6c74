// The 問題 tab of 詳細分析: the engine's rows for the window's request, one
// line per mode with the report's numbers, the state filter, the report
// box's 「この数の問題を表示」 on a low-rate and a grade line (and not on an
// edited one), the detail pane with every answer, CSV に保存....
#include "ui/questions_tab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>

#include "db/query.h"
#include "harness.h"
#include "report/format.h"
#include "report/questions.h"
#include "report/report.h"
#include "support/fixtures.h"
#include "ui/detail_analysis_wnd.h"
#include "ui/resources.h"

namespace {

using namespace testsupport;
using Show = ui::CQuestionsTab::Show;

// The analysis window on basic.db, 山田太郎 chosen, three weeks of March
// 2006 analysed; the same request prepared for the library.
struct QuestionsOnFixture {
    // Reaches the same analysis twice: through the window's pickers and button, and directly
    // through the library. The tests take their expected values from figures and table, so both
    // sides must keep the same period and user.
    QuestionsOnFixture() : env(Local("2006-03-27 23:59:59")), w("basic", "山田", "") {
        ui::CAnalysisDlg& dlg = w.open();
        ui::CAnalysisDlg::SetPickers(dlg.m_fromDate, dlg.m_fromTime, Local("2006-03-07 00:00:00"));
        ui::CAnalysisDlg::SetPickers(dlg.m_toDate, dlg.m_toTime, Local("2006-03-27 23:59:59"));
        dlg.item<QPushButton>(ui::IDC_ANALYZE)->click();
        request.start = Local("2006-03-07 00:00:00");
        request.end = Local("2006-03-27 23:59:59");
        request.uid = 1;
        request.includeUnlearned = true;
        db = w.connection.createStatement();
        // Runs before both calculations, which share the prepared request; that is what lets the
        // tests check counts in figures against rows in table.
        report::PrepareRequest(request, db, 0, nullptr);
        report::ReportGenerator generator;
        generator.diagnostics = nullptr;
        figures = generator.Compute(request, db);
        table = report::ComputeQuestions(request, db);
    }
    ui::CAnalysisDlg& dlg() { return *w.dlg; }
    // Goes through the menu command as a user would, then waits until the tab is ready to be read.
    // Returns null unless there is exactly one detail window and its "questions" tab has the
    // expected type, so callers assert the result first.
    ui::CQuestionsTab* OpenTab() {
        dlg().FindCommand(ui::ID_TOOL_DETAIL)->trigger();
        const auto windows = dlg().findChildren<ui::CDetailAnalysisWnd*>();
        if (windows.size() != 1) return nullptr;
        auto* tab = qobject_cast<ui::CQuestionsTab*>(windows[0]->showTab("questions"));
        QCoreApplication::processEvents();
        if (tab) WaitForTab(*tab);
        return tab;
    }
    // The context menu of the report box on the line that reads `line`.
    std::unique_ptr<QMenu> MenuOnLine(const std::string& line) {
        // Compares whole lines and takes the first match, then asks for the menu at the cursor's
        // place at the start of that line. Null means that the box holds no such line, which is
        // different from a menu without the action.
        auto* box = dlg().item<QPlainTextEdit>(ui::IDC_REPORT);
        for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next())
            if (block.text().toStdString() == line) {
                QTextCursor cursor(block);
                // The caller owns the menu, so an action found in it has to be triggered while
                // this pointer is alive.
                return std::unique_ptr<QMenu>(
                    dlg().ReportBoxMenu(box->cursorRect(cursor).center()));
            }
        return nullptr;
    }
    static QAction* ShowAction(QMenu& menu) {
        for (QAction* action : menu.actions())
            if (action->text() == QStringLiteral("この数の問題を表示")) return action;
        return nullptr;
    }
    std::set<int32_t> Qids(const std::function<bool(const report::QuestionRow&)>& keep) const {
        std::set<int32_t> qids;
        for (const report::QuestionRow& row : table.rows)
            if (keep(row)) qids.insert(row.qid);
        return qids;
    }

    // Declaration order matters: the message box script and the clock are in place before the
    // window fixture is built, and in the reverse order of destruction the statement in db goes
    // before the connection in w.
    MessageBoxScript boxes;
    PinnedEnvironment env;
    WindowOnFixture w;
    report::AnalysisRequest request;
    sqliteplus::StatementPtr db;
    report::ReportFigures figures;
    report::QuestionTable table;
};

// Drops the order, for checks where only membership counts.
std::set<int32_t> AsSet(const std::vector<int32_t>& qids) { return {qids.begin(), qids.end()}; }

TEST(QuestionsTab, TheEnginesRowsAndTheReportsNumbers) {
    QuestionsOnFixture f;
    ui::CQuestionsTab* tab = f.OpenTab();
    ASSERT_TRUE(tab) << "the window has a 問題 tab";
    EXPECT_EQ(tab->Message(), "");
    ASSERT_TRUE(tab->table());
    // The tests index modes 0 and 1 directly, so any other count has to stop here.
    ASSERT_EQ(f.figures.modes.size(), 2u);

    // 全モード, すべて: every row of the engine, in its drill order.
    EXPECT_EQ(tab->m_mode->currentText(), "全モード");
    // DrillOrder yields indexes into the table's rows, turned into question ids here. Comparing
    // vectors rather than sets makes the order part of the check.
    std::vector<int32_t> drill;
    for (std::size_t i : report::DrillOrder(f.table, std::nullopt))
        drill.push_back(f.table.rows[i].qid);
    EXPECT_EQ(tab->ShownQuestions(), drill);

    // One line per mode, with the report's count.
    const QStringList lines = tab->m_modeLines->text().split('\n');
    ASSERT_EQ(lines.size(), 2);
    for (std::size_t m = 0; m < 2; ++m) {
        const auto entered = f.Qids([&](const report::QuestionRow& r) {
            return r.modes[m].change() == report::StateChange::Entered;
        });
        const auto left = f.Qids([&](const report::QuestionRow& r) {
            return r.modes[m].change() == report::StateChange::Left;
        });
        // The never-studied clause disappears when its count is zero. With 12 low, 3 never
        // studied, 4 entered and 1 left, the brackets hold "うち未学習 3、新たに苦手 4、克服 1"; with 0 never
        // studied they begin at "新たに苦手".
        const int64_t never = f.table.modes[m].neverStudiedAtEnd;
        const QString expected =
            QStringLiteral("%1：苦手 %2 問（%3新たに苦手 %4、克服 %5）")
                .arg(QString::fromStdString(report::ModeName(f.figures.modes[m].mid)))
                .arg(f.figures.modes[m].lowRateAtEnd)
                .arg(never > 0 ? QStringLiteral("うち未学習 %1、").arg(never) : QString())
                .arg(entered.size())
                .arg(left.size());
        EXPECT_EQ(lines[static_cast<int>(m)], expected);
    }

    // 新たに苦手 in the first mode: the questions that entered there.
    Choose(tab->m_mode, 1);
    // Show values double as positions in the state combo. The mode combo has all modes at 0, so
    // its entry 1 corresponds to modes[0] in a row.
    Choose(tab->m_state, static_cast<int>(Show::Entered));
    const auto entered = f.Qids([](const report::QuestionRow& r) {
        return r.modes[0].change() == report::StateChange::Entered;
    });
    // An empty set would let the comparison pass without proving anything, and begin() below could
    // not be dereferenced.
    ASSERT_FALSE(entered.empty());
    EXPECT_EQ(AsSet(tab->ShownQuestions()), entered);
    // A search narrows them to the texts holding it.
    const report::QuestionRow* one = nullptr;
    for (const auto& row : f.table.rows)
        if (row.qid == *entered.begin()) one = &row;
    ASSERT_TRUE(one && !one->question.empty());
    // Searching for one question's full text must leave at least that question, while the loop
    // below checks that the search brings in nothing from outside the state filter.
    tab->m_search->setText(QString::fromStdString(one->question));
    for (int32_t qid : tab->ShownQuestions()) EXPECT_TRUE(entered.count(qid));
    EXPECT_TRUE(AsSet(tab->ShownQuestions()).count(one->qid));
}

TEST(QuestionsTab, TheReportBoxOpensTheQuestionsOfALine) {
    QuestionsOnFixture f;
    std::string text = report::FormatReport(f.figures);
    std::vector<std::string> lines;
    // Splits at "\r\n": for "AB\r\nC\r\n" the lines start at 0 and 4. The last line needs that
    // ending too, because npos + 2 wraps round to 1 and the scan would start over.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    auto lineOf = [&](const std::string& needle) {
        for (const std::string& line : lines)
            if (line.find(needle) != std::string::npos) return line;
        return std::string();
    };
    // No action on a line that is no count.
    auto plain = f.MenuOnLine(lineOf("学習時間 :"));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(QuestionsOnFixture::ShowAction(*plain));

    // The second mode's low-rate line: that mode, 苦手.
    const std::string modeName = report::ModeName(f.figures.modes[1].mid);
    // A line qualifies with both the bracketed mode name and an opening parenthesis; the loop does
    // not stop at a match, so the last one is kept.
    std::string lowRateLine;
    for (const std::string& line : lines)
        if (line.find("[" + modeName + "]") != std::string::npos &&
            line.find('(') != std::string::npos)
            lowRateLine = line;
    auto menu = f.MenuOnLine(lowRateLine);
    ASSERT_TRUE(menu);
    QAction* show = QuestionsOnFixture::ShowAction(*menu);
    ASSERT_TRUE(show);
    show->trigger();
    const auto windows = f.dlg().findChildren<ui::CDetailAnalysisWnd*>();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(windows[0]->isVisible());
    // Uses tab() rather than showTab(), so that the check of the current widget shows what the
    // action itself brought to the front.
    auto* tab = qobject_cast<ui::CQuestionsTab*>(windows[0]->tab("questions"));
    ASSERT_TRUE(tab);
    EXPECT_EQ(windows[0]->m_tabs->currentWidget(), tab);
    WaitForTab(*tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(tab->m_mode->currentText().toStdString(), modeName);
    EXPECT_EQ(tab->m_state->currentIndex(), static_cast<int>(Show::Low));
    const auto low = f.Qids([](const report::QuestionRow& r) {
        return r.modes[1].stateAtEnd == report::QuestionState::Low;
    });
    EXPECT_EQ(AsSet(tab->ShownQuestions()), low);
    // Never-studied questions are counted by the report but are not among the low rows, so they
    // are added back: 9 low rows and 3 never studied would match a reported 12.
    EXPECT_EQ(static_cast<int64_t>(low.size()) + f.table.modes[1].neverStudiedAtEnd,
              f.figures.modes[1].lowRateAtEnd);

    // A grade line: every mode, that grade at the end.
    auto gradeMenu = f.MenuOnLine(lineOf(" Level D :"));
    ASSERT_TRUE(gradeMenu);
    ASSERT_TRUE(QuestionsOnFixture::ShowAction(*gradeMenu));
    QuestionsOnFixture::ShowAction(*gradeMenu)->trigger();
    // The tab found earlier is read again, so the second action has to reuse that window, and its
    // new rows must be waited for.
    WaitForTab(*tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(tab->m_mode->currentText(), "全モード");
    const std::size_t d = 4;  // S A B C D
    const auto gradeD =
        f.Qids([&](const report::QuestionRow& r) { return report::GradeAtEnd(r) == d; });
    EXPECT_EQ(AsSet(tab->ShownQuestions()), gradeD);
    EXPECT_EQ(static_cast<int32_t>(gradeD.size()), f.figures.grades[d].atEnd);

    // Once the line is edited it is no longer the report's: no action.
    auto* box = f.dlg().item<QPlainTextEdit>(ui::IDC_REPORT);
    // Comes from the formatted report and not from the box, so it still holds the original text
    // after the edit.
    const std::string edited = lineOf(" Level D :");
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next())
        if (block.text().toStdString() == edited) {
            QTextCursor cursor(block);
            // A cursor made from a block stands at its start; moving to the end appends the text
            // and keeps the line in one block.
            cursor.movePosition(QTextCursor::EndOfBlock);
            cursor.insertText(QStringLiteral(" (edited)"));
        }
    auto editedMenu = f.MenuOnLine(edited + " (edited)");
    ASSERT_TRUE(editedMenu);
    EXPECT_FALSE(QuestionsOnFixture::ShowAction(*editedMenu));
}

TEST(QuestionsTab, TheDetailPaneListsEveryAnswerAndTheCsvTheRowsShown) {
    QuestionsOnFixture f;
    ui::CQuestionsTab* tab = f.OpenTab();
    ASSERT_TRUE(tab);
    // The question answered most often by the user, in any mode.
    const sqliteplus::StatementPtr& db = f.db;
    // Ties go to the smallest qid, so the same question is picked on each run.
    const int32_t qid = sqliteplus::queryInt(
        db,
        "SELECT qid FROM daily_question_log AS dql, daily_log AS dl, log_id AS li WHERE "
        "dl.did=dql.did AND dl.lid=li.lid AND li.uid=1 GROUP BY qid ORDER BY count(*) DESC, qid "
        "LIMIT 1");
    // Neither query limits the dates or the mode, so the pane has to list answers beyond the
    // analysed period as well.
    const int32_t rows = sqliteplus::queryInt(
        db,
        "SELECT count(*) FROM daily_question_log AS dql, daily_log AS dl, log_id AS li WHERE "
        "dl.did=dql.did AND dl.lid=li.lid AND li.uid=1 AND qid=" +
            std::to_string(qid));
    // With a single answer, a pane that showed just one row would pass unnoticed.
    ASSERT_GT(rows, 1);
    const std::vector<int32_t> shown = tab->ShownQuestions();
    const auto at = std::find(shown.begin(), shown.end(), qid);
    ASSERT_NE(at, shown.end());
    // A question's position in ShownQuestions is used as its row number in the view.
    tab->m_view->selectRow(static_cast<int>(at - shown.begin()));
    EXPECT_EQ(tab->m_answers->rowCount(), rows);
    EXPECT_NE(tab->m_texts->toPlainText().indexOf(QStringLiteral("問題：")), -1);
    EXPECT_FALSE(tab->m_levels->text().isEmpty());
    const QString copied = tab->SelectedText();
    // Two line ends: one for the heading and one for the single selected question.
    EXPECT_EQ(copied.count('\n'), 2) << copied.toStdString();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("ID\t問題\t")));

    // CSV に保存...: the rows shown, as the command line writes them.
    Choose(tab->m_state, static_cast<int>(Show::Low));
    testsupport::TempDir dir;
    const std::string path = (dir / "weak.csv").string();
    // Stands in for the file dialog, so the click runs through to the end without a user.
    tab->setCsvPathChooser([&](QWidget*) { return QString::fromStdString(path); });
    tab->m_save->click();
    EXPECT_EQ(tab->Message(), "");
    // Maps the shown ids back to row indexes in the order shown, since the file is compared as a
    // whole and a different row order would fail.
    std::vector<std::size_t> order;
    for (int32_t q : tab->ShownQuestions())
        for (std::size_t i = 0; i < f.table.rows.size(); ++i)
            if (f.table.rows[i].qid == q) order.push_back(i);
    EXPECT_EQ(readFile(path), report::QuestionsCsv(f.table, order));

    // A name that is not a CSV's is refused and nothing is written; a file
    // that cannot be written says why, on one line.
    const std::string text = (dir / "weak.txt").string(), folder = (dir / "folder.csv").string();
    // A directory called folder.csv passes the check on the name but cannot be opened as a file,
    // which forces the write error.
    std::filesystem::create_directory(folder);
    tab->setCsvPathChooser([&](QWidget*) { return QString::fromStdString(text); });
    tab->m_save->click();
    EXPECT_TRUE(tab->Message().startsWith("CSV の名前は .csv で終わるもの"))
        << tab->Message().toStdString();
    EXPECT_FALSE(std::filesystem::exists(text));
    tab->setCsvPathChooser([&](QWidget*) { return QString::fromStdString(folder); });
    tab->m_save->click();
    EXPECT_TRUE(tab->Message().startsWith("CSV を保存できませんでした"))
        << tab->Message().toStdString();
    EXPECT_FALSE(tab->Message().contains('\n'));
    // The failed save must leave what stood at that path in place.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace
