// The 問題集 and 時間帯 tabs of the 詳細分析 window, on three weeks of
// basic.db for 山田太郎: the tree holds one row per set and folder of the
// breakdown, sorts by its figures, has a set analysed on a double-click and
// writes its CSV; the grid has 168 cells, each with its tooltip's figures,
// its thin cells follow the threshold, and the view is written as a picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <QChart>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include "charts/week_view.h"
#include "harness.h"
#include "report/breakdown.h"
#include "support/fixtures.h"
#include "ui/detail_analysis_wnd.h"
#include "ui/hours_tab.h"
#include "ui/resources.h"
#include "ui/sets_tab.h"

namespace {

using namespace testsupport;

// The shared wait, and no message in place of what the tab shows.
void WaitForTabWithoutMessage(ui::CDetailTab& tab) {
    WaitForTab(tab);
    EXPECT_TRUE(tab.Message().isEmpty()) << tab.Message().toStdString();
}

struct TabsOnFixture {
    TabsOnFixture() : env(Local("2006-03-27 23:59:59")), w("basic", "山田", "問題集/例題セットA") {
        ui::CAnalysisDlg& dlg = w.open();
        ui::CAnalysisDlg::SetPickers(dlg.m_fromDate, dlg.m_fromTime, Local("2006-03-07 00:00:00"));
        ui::CAnalysisDlg::SetPickers(dlg.m_toDate, dlg.m_toTime, Local("2006-03-27 23:59:59"));
        QTest::mouseClick(dlg.GetDlgItem(ui::IDC_SCOPE_ALL), Qt::LeftButton);
        dlg.FindCommand(ui::ID_TOOL_DETAIL)->trigger();
        const auto windows = dlg.findChildren<ui::CDetailAnalysisWnd*>();
        window = windows.size() == 1 ? windows[0] : nullptr;
    }
    template <typename T>
    T* Show(const char* key) {
        if (!window) return nullptr;
        auto* tab = dynamic_cast<T*>(window->showTab(QString::fromUtf8(key)));
        QCoreApplication::processEvents();
        if (tab) WaitForTabWithoutMessage(*tab);
        return tab;
    }
    // The breakdown the tabs should show: the request 解析開始 analyses.
    report::Breakdown Expected() {
        report::AnalysisRequest request;
        request.start = Local("2006-03-07 00:00:00");
        request.end = Local("2006-03-27 23:59:59");
        request.uid = 1;
        auto db = w.connection.createStatement();
        report::PrepareRequest(request, db, 0, nullptr);
        return report::ComputeBreakdown(request, db);
    }

    MessageBoxScript boxes;
    PinnedEnvironment env;
    WindowOnFixture w;
    ui::CDetailAnalysisWnd* window = nullptr;
};

std::vector<QTreeWidgetItem*> AllItems(QTreeWidget& tree) {
    std::vector<QTreeWidgetItem*> items;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        items.push_back(item);
        for (int i = 0; i < item->childCount(); ++i) walk(item->child(i));
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i) walk(tree.topLevelItem(i));
    return items;
}

QTreeWidgetItem* ItemOf(QTreeWidget& tree, int eid) {
    for (QTreeWidgetItem* item : AllItems(tree))
        if (item->data(0, ui::CSetsTab::kElementIdRole).toInt() == eid) return item;
    return nullptr;
}

// A point on the item's name (its row spans every column, wider than the view).
QPoint NameCell(QTreeWidget& tree, QTreeWidgetItem* item) {
    const QRect row = tree.visualItemRect(item);
    return {tree.header()->sectionViewportPosition(0) + tree.header()->sectionSize(0) - 4,
            row.center().y()};
}

// A double-click as the view receives it from a user: the first click, then
// the second one, which the platform reports as the double-click.
void DoubleClick(QTreeWidget& tree, QTreeWidgetItem* item) {
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, NameCell(tree, item));
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, NameCell(tree, item));
}

TEST(SetsTab, OneRowPerSetAndFolderSortedByItsFiguresAndASetAnalysedOnADoubleClick) {
    TabsOnFixture f;
    ASSERT_TRUE(f.window);
    ui::CSetsTab* tab = f.Show<ui::CSetsTab>("sets");
    ASSERT_TRUE(tab);
    EXPECT_EQ(f.window->m_tabs->tabText(f.window->m_tabs->currentIndex()).toStdString(), "問題集");
    QTreeWidget& tree = *tab->m_tree;

    // Every set and folder once here (none lies in two folders), under the
    // folder the chooser shows it in.
    const report::Breakdown expected = f.Expected();
    std::multiset<int> eids, expectedEids;
    for (QTreeWidgetItem* item : AllItems(tree))
        eids.insert(item->data(0, ui::CSetsTab::kElementIdRole).toInt());
    for (const report::BreakdownEntry& entry : expected.entries) expectedEids.insert(entry.eid);
    EXPECT_EQ(eids, expectedEids);
    EXPECT_EQ(eids, (std::multiset<int>{100, 101, 102, 103, 104}));
    ASSERT_TRUE(ItemOf(tree, 104));
    EXPECT_EQ(ItemOf(tree, 104)->parent(), ItemOf(tree, 102));
    EXPECT_EQ(ItemOf(tree, 104)->text(0).toStdString(), "例題セットB");
    EXPECT_EQ(ItemOf(tree, 104)->text(2).toStdString(), "11");  // sessions (TZ Asia/Tokyo)

    // Sorted by study time, as numbers: 問題集 (1899 s) after SmartLearning
    // (1766 s) ascending, and inside it B (909 s) before A (990 s).
    tree.sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(tree.topLevelItem(0)->data(0, ui::CSetsTab::kElementIdRole).toInt(), 100);
    EXPECT_EQ(tree.topLevelItem(1)->data(0, ui::CSetsTab::kElementIdRole).toInt(), 102);
    EXPECT_EQ(ItemOf(tree, 102)->child(0)->data(0, ui::CSetsTab::kElementIdRole).toInt(), 104);
    tree.sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(ItemOf(tree, 102)->child(0)->data(0, ui::CSetsTab::kElementIdRole).toInt(), 103);
    // By the sessions column: 12 > 11, not "12" < "9" as text would have it.
    tree.sortByColumn(2, Qt::DescendingOrder);
    EXPECT_EQ(ItemOf(tree, 102)->child(0)->data(0, ui::CSetsTab::kElementIdRole).toInt(), 103);

    // A double-click on a folder does nothing; on a set, that set is analysed.
    ui::CAnalysisDlg& dlg = *f.w.dlg;
    tree.scrollToItem(ItemOf(tree, 102));
    DoubleClick(tree, ItemOf(tree, 102));
    EXPECT_TRUE(dlg.item<QRadioButton>(ui::IDC_SCOPE_ALL)->isChecked());
    tree.expandAll();  // the double-click folded it
    QCoreApplication::processEvents();
    QTreeWidgetItem* setB = ItemOf(tree, 104);
    tree.scrollToItem(setB);
    testing::internal::CaptureStdout();
    DoubleClick(tree, setB);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(dlg.item<QRadioButton>(ui::IDC_SCOPE_ONE)->isChecked());
    EXPECT_EQ(dlg.m_sectionId, 104);
    const std::string report =
        dlg.item<QPlainTextEdit>(ui::IDC_REPORT)->toPlainText().toStdString();
    EXPECT_NE(report.find("使用問題集 : 問題集/例題セットB\n"), std::string::npos) << report;
    // The tab follows the new scope, and keeps the order the user chose.
    QCoreApplication::processEvents();
    WaitForTabWithoutMessage(*tab);
    // Only B's questions are in scope now: set A's sessions have none (the
    // smart-learning list's have some).
    EXPECT_TRUE(ItemOf(tree, 104));
    EXPECT_FALSE(ItemOf(tree, 103));
    EXPECT_EQ(tree.header()->sortIndicatorSection(), 2);
    EXPECT_EQ(tree.header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_TRUE(f.boxes.shown.empty());
}

TEST(SetsTab, SavesTheTableAsTheCommandLineWritesIt) {
    TabsOnFixture f;
    ui::CSetsTab* tab = f.Show<ui::CSetsTab>("sets");
    ASSERT_TRUE(tab);
    testsupport::TempDir scratch;
    const std::string path = (scratch / "sets.csv").string();
    tab->m_choosePath = [&](QWidget*) { return QString::fromStdString(path); };
    ASSERT_TRUE(tab->m_saveCsv->isEnabled());
    QTest::mouseClick(tab->m_saveCsv, Qt::LeftButton);
    EXPECT_EQ(readFile(path), report::BreakdownSetsCsv(f.Expected()));
    // A place that cannot be written: one message, no file.
    const std::string missing = (scratch / "no-such-folder" / "sets.csv").string();
    tab->m_choosePath = [&](QWidget*) { return QString::fromStdString(missing); };
    QTest::mouseClick(tab->m_saveCsv, Qt::LeftButton);
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(HoursTab, TheGridHas168CellsWithTheirFiguresAndThinCellsFollowTheThreshold) {
    TabsOnFixture f;
    ui::CHoursTab* tab = f.Show<ui::CHoursTab>("hours");
    ASSERT_TRUE(tab);
    charts::WeekGrid& grid = *tab->m_view->grid();
    const report::Breakdown expected = f.Expected();

    // 168 cells, each where the hit test finds it, none overlapping.
    std::set<std::pair<int, int>> seen;
    int busiestW = 0, busiestH = 0;
    for (int w = 0; w < report::kWeekdays; ++w)
        for (int h = 0; h < report::kHoursPerDay; ++h) {
            const QRect r = grid.cellRect(w, h);
            ASSERT_FALSE(r.isEmpty());
            int atW = -1, atH = -1;
            ASSERT_TRUE(grid.cellAt(r.center(), atW, atH));
            seen.insert({atW, atH});
            const auto& cell = expected.week[w][h];
            EXPECT_EQ(grid.cells()[w][h].studySeconds, cell.studySeconds);
            if (cell.answers > expected.week[busiestW][busiestH].answers) {
                busiestW = w;
                busiestH = h;
            }
        }
    EXPECT_EQ(seen.size(), 168u);

    // The busiest cell's tooltip holds its figures.
    const report::BreakdownSums& cell = expected.week[busiestW][busiestH];
    ASSERT_GT(cell.answers, 0);
    const std::string tip = grid.cellToolTip(busiestW, busiestH).toStdString();
    EXPECT_NE(tip.find(std::to_string(busiestH) + "時台"), std::string::npos) << tip;
    EXPECT_NE(tip.find("セッション: " + std::to_string(cell.sessions)), std::string::npos) << tip;
    EXPECT_NE(tip.find("解答数: " + std::to_string(cell.answers) + " (正解 " +
                       std::to_string(cell.correct) + ")"),
              std::string::npos)
        << tip;
    EXPECT_NE(tip.find("４択モード"), std::string::npos) << tip;

    // Thin below the threshold: hatched, no rate; the threshold is the user's.
    EXPECT_EQ(tab->m_threshold->value(), 20);
    tab->m_threshold->setValue(static_cast<int>(cell.answers) + 1);
    EXPECT_TRUE(grid.isThin(busiestW, busiestH));
    EXPECT_TRUE(grid.cellLabel(busiestW, busiestH).isEmpty());
    tab->m_threshold->setValue(static_cast<int>(cell.answers));
    EXPECT_FALSE(grid.isThin(busiestW, busiestH));
    EXPECT_EQ(grid.cellLabel(busiestW, busiestH).toInt(),
              std::lround(100.0 * cell.correct / cell.answers));

    // The bars: one per hour and one per weekday.
    EXPECT_EQ(tab->m_view->hourChart()->series().size(), 1);
    EXPECT_EQ(tab->m_view->weekdayChart()->series().size(), 1);

    testsupport::TempDir scratch;
    const std::string path = (scratch / "week.png").string();
    tab->m_choosePath = [&](QWidget*) { return QString::fromStdString(path); };
    QTest::mouseClick(tab->m_saveImage, Qt::LeftButton);
    EXPECT_EQ(readFile(path).substr(0, 4), "\x89PNG");
    EXPECT_TRUE(f.boxes.shown.empty());
}

}  // namespace
