// ツール, 詳細分析: the window of drill-down tabs.  The menu item is there
// only when a tab is; the window opens beside the analysis window, on its
// screen, and is raised when open; every tab follows the request 解析開始
// would analyse (the user, the scope, the period, the 未学習 flag, the host
// file read again) and may have a set or a user analysed there.  A tab's
// computation runs on a copy of its own beside the window's thread; a
// result made stale by a newer request is dropped, a failure told in one
// line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QThreadPool>

#include "harness.h"
#include "support/fixtures.h"
#include "ui/computing.h"
#include "ui/detail_analysis_wnd.h"
#include "ui/detail_tab.h"
#include "ui/resources.h"
#include "ui/window_placement.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

// A tab that records the requests it is given and, for each, counts the
// elements of its copy of the database beside the window's thread.
class RecordingTab : public ui::CDetailTab {
  public:
    void setRequest(sqliteplus::SqliteConnection&,
                    const report::AnalysisRequest& request) override {
        requests.push_back(request);
        const std::size_t index = requests.size() - 1;
        // The worker only hands the tab on to the closure it returns.
        Compute([tab = this, index](sqliteplus::SqliteConnection& copy) -> std::function<void()> {
            auto cursor = copy.createStatement()->query("SELECT count(*) FROM element_info");
            const int count = cursor->next() ? cursor->getInt(0) : -1;
            return [tab, index, count] {
                tab->applied.push_back(index);
                tab->elements = count;
            };
        });
    }
    using CDetailTab::Compute;

    std::vector<report::AnalysisRequest> requests;
    std::vector<std::size_t> applied;  // the requests whose result was applied, in order
    int elements = -1;                 // as counted for the last of them
    int cleared = 0;

  protected:
    void clearRequest() override { ++cleared; }
};

// The shared wait, and the busy bar hidden again.
void WaitForTabAndBar(ui::CDetailTab& tab) {
    WaitForTab(tab);
    EXPECT_TRUE(tab.m_busy->isHidden());
}

// The analysis window for 山田太郎 over three weeks of March 2006, the chosen
// set 問題集/例題セットA, with one recording tab (or none).
struct DetailOnFixture {
    explicit DetailOnFixture(bool withTab = true, const std::string& fixture = "basic")
        : env(Local("2006-03-27 23:59:59")), w(fixture, "山田", "問題集/例題セットA") {
        ui::CAnalysisDlg& dlg = w.open();
        if (withTab)
            dlg.setDetailTabKinds({{QStringLiteral("test"), QStringLiteral("テスト"), [this] {
                                        tab = new RecordingTab;
                                        return tab.data();
                                    }}});
        else
            dlg.setDetailTabKinds({});
        ui::CAnalysisDlg::SetPickers(dlg.m_fromDate, dlg.m_fromTime, Local("2006-03-07 00:00:00"));
        ui::CAnalysisDlg::SetPickers(dlg.m_toDate, dlg.m_toTime, Local("2006-03-27 23:59:59"));
    }
    ui::CAnalysisDlg& dlg() { return *w.dlg; }
    // The menu command; the one detail window there is then, or null.
    ui::CDetailAnalysisWnd* open() {
        dlg().FindCommand(ui::ID_TOOL_DETAIL)->trigger();
        const auto windows = dlg().findChildren<ui::CDetailAnalysisWnd*>();
        window = windows.size() == 1 ? windows[0] : nullptr;
        return window;
    }
    // The follow that a run of changes asks for, once their events are handled.
    void Settle() {
        QCoreApplication::processEvents();
        if (tab) WaitForTabAndBar(*tab);
    }
    // What 解析開始 analyses now: its "sid" and "期間" lines.
    std::string AnalysedLines() {
        testing::internal::CaptureStdout();
        dlg().item<QPushButton>(ui::IDC_ANALYZE)->click();
        const std::string out = testing::internal::GetCapturedStdout();
        std::size_t end = out.find('\n');
        end = end == std::string::npos ? end : out.find('\n', end + 1);
        return out.substr(0, end == std::string::npos ? end : end + 1);
    }
    std::string Report() {
        return dlg().item<QPlainTextEdit>(ui::IDC_REPORT)->toPlainText().toStdString();
    }

    MessageBoxScript boxes;
    PinnedEnvironment env;
    WindowOnFixture w;
    QPointer<RecordingTab> tab;
    ui::CDetailAnalysisWnd* window = nullptr;
};

// The lines PrepareRequest writes for `request`.
std::string LinesOf(const report::AnalysisRequest& request) {
    char text[128];
    std::snprintf(text, sizeof text, "sid : %d\n期間 : %d to %d\n", request.sid,
                  static_cast<int32_t>(request.start), static_cast<int32_t>(request.end));
    return text;
}

// The rest of the line of `text` that begins with `prefix`.
std::string LineAfter(const std::string& text, const std::string& prefix) {
    const std::size_t at = text.find(prefix);
    if (at == std::string::npos) return {};
    const std::size_t from = at + prefix.size();
    return text.substr(from, text.find_first_of("\r\n", from) - from);
}

TEST(DetailWindow, TheMenuItemIsDisabledWithoutTabsAndOpensOrRaisesTheWindowWithOne) {
    {
        DetailOnFixture f(false);
        QAction* item = f.dlg().FindCommand(ui::ID_TOOL_DETAIL);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->text().toStdString(), "詳細分析(&D)...");
        EXPECT_FALSE(item->isEnabled());
        EXPECT_FALSE(f.open());
    }
    DetailOnFixture f;
    EXPECT_TRUE(f.dlg().FindCommand(ui::ID_TOOL_DETAIL)->isEnabled());
    ASSERT_TRUE(f.open());
    ui::CDetailAnalysisWnd& window = *f.window;
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isWindow());
    EXPECT_FALSE(window.isModal());
    ASSERT_TRUE(f.tab);
    EXPECT_EQ(window.tabCount(), 1);
    EXPECT_EQ(window.m_tabs->tabText(0).toStdString(), "テスト");
    EXPECT_EQ(window.tab(QStringLiteral("test")), f.tab.data());
    EXPECT_EQ(window.tab(QStringLiteral("none")), nullptr);
    // Opening gave the tab the request of the controls, and it computed on it.
    ASSERT_EQ(f.tab->requests.size(), 1u);
    WaitForTabAndBar(*f.tab);
    EXPECT_EQ(f.tab->applied, std::vector<std::size_t>({0}));
    EXPECT_EQ(f.tab->elements, 8);
    EXPECT_EQ(window.windowTitle().toStdString(),
              "詳細分析 山田太郎  2006/03/07(火) 00:00 〜 2006/03/27(月) 23:59");
    EXPECT_TRUE(f.Report().empty()) << "opening analyses nothing";

    // Opened again: the same window, raised, its tab not asked again.
    EXPECT_EQ(f.open(), &window);
    EXPECT_EQ(f.tab->requests.size(), 1u);
    // Closed, it is hidden, not gone, and follows nothing; opened again, it
    // is where it was and follows the controls as they are then.
    const QPoint place = window.pos();
    window.close();
    EXPECT_FALSE(window.isVisible());
    f.dlg().m_userCombo->setCurrentIndex(f.dlg().m_userCombo->findData(2));
    f.Settle();
    EXPECT_EQ(f.tab->requests.size(), 1u);
    EXPECT_EQ(f.open(), &window);
    EXPECT_EQ(window.pos(), place);
    ASSERT_EQ(f.tab->requests.size(), 2u);
    EXPECT_EQ(f.tab->requests[1].uid, 2);
    EXPECT_EQ(window.showTab(QStringLiteral("test")), f.tab.data());
    EXPECT_TRUE(f.dlg().isVisible());
    EXPECT_TRUE(f.boxes.shown.empty());
}

// Each change of the controls reaches the tab once, as the request 解析開始
// then analyses (its diagnostic lines).
TEST(DetailWindow, TheTabsFollowTheUserTheScopeThePeriodAndTheFlag) {
    DetailOnFixture f;
    ASSERT_TRUE(f.open());
    ui::CAnalysisDlg& dlg = f.dlg();
    RecordingTab& tab = *f.tab;
    f.Settle();
    const struct {
        const char* change;
        std::function<void()> make;
        std::function<void(const report::AnalysisRequest&)> check;
    } changes[] = {
        {"the user", [&] { Choose(dlg.m_userCombo, dlg.m_userCombo->findData(3)); },
         [](const report::AnalysisRequest& r) { EXPECT_EQ(r.uid, 3); }},
        {"the user back", [&] { Choose(dlg.m_userCombo, dlg.m_userCombo->findData(1)); },
         [](const report::AnalysisRequest& r) { EXPECT_EQ(r.uid, 1); }},
        {"all sets", [&] { QTest::mouseClick(dlg.GetDlgItem(ui::IDC_SCOPE_ALL), Qt::LeftButton); },
         [](const report::AnalysisRequest& r) {
             EXPECT_EQ(r.scope, report::ScopeKind::AllSets);
             EXPECT_EQ(r.sid, 0);
         }},
        {"the smart list",
         [&] { QTest::mouseClick(dlg.GetDlgItem(ui::IDC_SCOPE_SMART), Qt::LeftButton); },
         [](const report::AnalysisRequest& r) {
             EXPECT_EQ(r.scope, report::ScopeKind::SmartLearningList);
             EXPECT_EQ(r.sid, 101);
         }},
        {"one set", [&] { dlg.item<QRadioButton>(ui::IDC_SCOPE_ONE)->setChecked(true); },
         [](const report::AnalysisRequest& r) {
             EXPECT_EQ(r.scope, report::ScopeKind::OneSet);
             EXPECT_EQ(r.sid, 103);
         }},
        {"another set chosen",
         [&] {
             dlg.setSectionChooser(
                 [](const sqliteplus::StatementPtr&, int32_t, QWidget*) { return 104; });
             dlg.item<QPushButton>(ui::IDC_SELECT_SECTION)->click();
         },
         [](const report::AnalysisRequest& r) {
             EXPECT_EQ(r.scope, report::ScopeKind::OneSet);
             EXPECT_EQ(r.sid, 104);
         }},
        {"a preset", [&] { Choose(dlg.m_presetCombo, 1); },
         [](const report::AnalysisRequest& r) {
             EXPECT_NE(r.start, Local("2006-03-07 00:00:00"));
         }},
        {"the period's start",
         [&] {
             ui::CAnalysisDlg::SetPickers(dlg.m_fromDate, dlg.m_fromTime,
                                          Local("2006-03-01 08:30:00"));
         },
         [](const report::AnalysisRequest& r) {
             EXPECT_EQ(r.start, Local("2006-03-01 08:30:00"));
         }},
        {"the period's end", [&] { dlg.m_toTime->setTime(QTime(12, 0)); },
         [&](const report::AnalysisRequest& r) {
             EXPECT_EQ(testsupport::LocalText(r.end).substr(11), "12:00:00");
         }},
        {"the flag", [&] { dlg.item<QCheckBox>(ui::IDC_INCLUDE_UNLEARNED)->click(); },
         [](const report::AnalysisRequest& r) { EXPECT_FALSE(r.includeUnlearned); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        const std::size_t before = tab.requests.size();
        c.make();
        f.Settle();
        ASSERT_EQ(tab.requests.size(), before + 1) << "one request for one change";
        const report::AnalysisRequest& r = tab.requests.back();
        c.check(r);
        dlg.UpdateData(true);
        EXPECT_EQ(r.includeUnlearned, dlg.m_includeUnlearned != 0);
        EXPECT_FALSE(r.userLogsSql.empty()) << "prepared";
        EXPECT_EQ(LinesOf(r), f.AnalysedLines());
        EXPECT_EQ(tab.applied.back(), tab.requests.size() - 1);
        EXPECT_TRUE(tab.Message().isEmpty());
    }
    EXPECT_TRUE(f.boxes.shown.empty());

    // No user: no message box while merely following; the tab says what is
    // missing and empties itself, the title names no one.
    const std::size_t before = tab.requests.size();
    dlg.m_userCombo->setCurrentIndex(-1);
    f.Settle();
    EXPECT_EQ(tab.requests.size(), before);
    EXPECT_EQ(tab.Message().toStdString(), "ユーザを選んでください");
    EXPECT_EQ(tab.cleared, 1);
    EXPECT_EQ(f.window->windowTitle().toStdString(), "詳細分析");
    EXPECT_TRUE(f.boxes.shown.empty());
    Choose(dlg.m_userCombo, dlg.m_userCombo->findData(2));
    f.Settle();
    ASSERT_EQ(tab.requests.size(), before + 1);
    EXPECT_EQ(tab.requests.back().uid, 2);
    EXPECT_TRUE(tab.Message().isEmpty());
}

// 解析開始 and 選択 read a changed host file again: the tabs follow the new file.
TEST(DetailWindow, TheTabsFollowTheHostFileReadAgain) {
    testsupport::TempDir tmp;
    const fs::path file = tmp / "host.db";
    testsupport::writeFile(file, testsupport::readFile(testsupport::dataPath("basic.db")));
    DetailOnFixture f;
    f.w.connection.close();
    f.w.connection.open(file.string());
    f.dlg().setSectionChooser(
        [](const sqliteplus::StatementPtr&, int32_t current, QWidget*) { return current; });
    ASSERT_TRUE(f.open());
    f.Settle();
    EXPECT_EQ(f.tab->elements, 8);

    const struct {
        const char* by;
        const char* file;
    } reads[] = {{"解析開始", "empty.db"}, {"選択", "basic.db"}};
    for (const auto& read : reads) {
        SCOPED_TRACE(read.by);
        testsupport::renameOver(file, testsupport::readFile(testsupport::dataPath(read.file)));
        sqliteplus::SqliteConnection fresh;
        fresh.open(testsupport::dataPath(read.file).string());
        auto cursor = fresh.createStatement()->query("SELECT count(*) FROM element_info");
        const int expected = cursor->next() ? cursor->getInt(0) : -1;
        ASSERT_NE(expected, f.tab->elements);
        const std::size_t before = f.tab->requests.size();
        if (std::string(read.by) == "解析開始")
            f.AnalysedLines();
        else
            f.dlg().item<QPushButton>(ui::IDC_SELECT_SECTION)->click();
        f.Settle();
        EXPECT_EQ(f.tab->requests.size(), before + 1);
        EXPECT_EQ(f.tab->elements, expected);
    }
}

// A tab's analyseSet and analyseUser: the analysis window takes that set or
// user, analyses, and its report says so.
TEST(DetailWindow, ATabHasASetOrAUserAnalysed) {
    DetailOnFixture f;
    ASSERT_TRUE(f.open());
    ui::CAnalysisDlg& dlg = f.dlg();
    QTest::mouseClick(dlg.GetDlgItem(ui::IDC_SCOPE_ALL), Qt::LeftButton);
    f.Settle();

    testing::internal::CaptureStdout();
    emit f.tab->analyseSet(104);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(dlg.item<QRadioButton>(ui::IDC_SCOPE_ONE)->isChecked());
    EXPECT_EQ(dlg.m_sectionId, 104);
    EXPECT_EQ(dlg.item<QLineEdit>(ui::IDC_SECTION_PATH)->text().toStdString(),
              "問題集/例題セットB");
    EXPECT_EQ(LineAfter(f.Report(), "使用問題集 : "), "問題集/例題セットB");
    f.Settle();
    EXPECT_EQ(f.tab->requests.back().sid, 104);

    QTest::mouseClick(dlg.GetDlgItem(ui::IDC_SCOPE_ALL), Qt::LeftButton);
    testing::internal::CaptureStdout();
    emit f.tab->analyseUser(2);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(dlg.m_userCombo->currentData().toInt(), 2);
    // A set only suzuki studied.
    EXPECT_NE(LineAfter(f.Report(), "使用問題集 : ").find("Level 1/Unit 1/Words 1"),
              std::string::npos);
    f.Settle();
    EXPECT_EQ(f.tab->requests.back().uid, 2);

    // A user the list does not hold changes nothing.
    const std::string report = f.Report();
    emit f.tab->analyseUser(99);
    EXPECT_EQ(dlg.m_userCombo->currentData().toInt(), 2);
    EXPECT_EQ(f.Report(), report);
    EXPECT_TRUE(f.boxes.shown.empty());
}

// Requests given while a computation runs: only the last one's result is
// applied, once; a failure is one line; a request that cannot be made
// drops the result under way.
TEST(DetailWindow, AComputationMadeStaleIsDroppedAndAFailureIsOneLine) {
    DetailOnFixture f;
    ASSERT_TRUE(f.open());
    f.Settle();
    RecordingTab& tab = *f.tab;
    ui::CAnalysisDlg& dlg = f.dlg();
    {
        PoolHeld held;
        QSignalSpy computed(&tab, &ui::CDetailTab::Computed);
        for (int uid : {2, 3, 1}) {
            dlg.m_userCombo->setCurrentIndex(dlg.m_userCombo->findData(uid));
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(tab.requests.size(), 4u);
        EXPECT_TRUE(tab.IsComputing());
        QTRY_VERIFY_WITH_TIMEOUT(tab.m_busy->isVisible(), 10000);
        // The analysis window stays usable meanwhile.
        EXPECT_FALSE(f.AnalysedLines().empty());
        held.release();
        WaitForTabAndBar(tab);
        EXPECT_EQ(computed.count(), 1);
        EXPECT_EQ(tab.applied, std::vector<std::size_t>({0, 3})) << "the first and the last";
    }
    {
        PoolHeld held;
        dlg.m_userCombo->setCurrentIndex(dlg.m_userCombo->findData(2));
        QCoreApplication::processEvents();
        ASSERT_TRUE(tab.IsComputing());
        dlg.m_userCombo->setCurrentIndex(-1);
        QCoreApplication::processEvents();
        EXPECT_FALSE(tab.IsComputing()) << "nothing waits";
        held.release();
        ui::ComputingPool().waitForDone();
        QCoreApplication::processEvents();
        EXPECT_EQ(tab.applied.size(), 2u) << "the result under way is dropped";
        EXPECT_EQ(tab.Message().toStdString(), "ユーザを選んでください");
    }

    const struct {
        const char* name;
        std::function<void()> fail;
        std::string line;
    } failures[] = {
        {"an analysis error", [] { throw report::AnalysisError("未学習の問題数を数えられません"); },
         "未学習の問題数を数えられません"},
        {"a database error", [] { throw sqliteplus::SqliteException("no such table: x"); },
         "データベースの読み出しに失敗しました。 詳細: no such table: x"},
        {"anything else", [] { throw std::runtime_error("boom"); }, "計算できませんでした。"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        for (const bool inApply : {false, true}) {
            tab.Compute([&c, inApply](sqliteplus::SqliteConnection&) -> std::function<void()> {
                if (!inApply) c.fail();
                return c.fail;
            });
            WaitForTabAndBar(tab);
            EXPECT_EQ(tab.Message().toStdString(), c.line);
        }
    }
    // The next result clears the line.
    tab.Compute([](sqliteplus::SqliteConnection&) -> std::function<void()> { return [] {}; });
    WaitForTabAndBar(tab);
    EXPECT_TRUE(tab.Message().isEmpty());
    EXPECT_TRUE(f.boxes.shown.empty());
}

// A tab closed, or the whole analysis window gone, mid-computation: the
// worker ends on its own copy and nothing is applied.
TEST(DetailWindow, ClosingMidComputationIsSafe) {
    PoolHeld held;
    DetailOnFixture f;
    ASSERT_TRUE(f.open());
    QPointer<ui::CDetailAnalysisWnd> window = f.window;
    ASSERT_TRUE(f.tab->IsComputing());
    f.w.dlg.reset();
    f.w.connection.close();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(f.tab.isNull());
    held.release();
    ui::ComputingPool().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.boxes.shown.empty());
}

TEST(WindowPlacement, BesideTheOwnerInsideTheScreen) {
    const QRect screen(0, 0, 1920, 1040);
    const struct {
        const char* name;
        QRect window, owner, expected;
    } cases[] = {
        {"room on the right", {0, 0, 600, 400}, {100, 50, 640, 500}, {740, 50, 600, 400}},
        {"room only on the left", {0, 0, 600, 400}, {1200, 80, 640, 500}, {600, 80, 600, 400}},
        {"no room either side", {0, 0, 900, 400}, {500, 80, 900, 500}, {1020, 80, 900, 400}},
        {"low owner: moved up", {0, 0, 600, 700}, {100, 600, 640, 400}, {740, 340, 600, 700}},
        {"larger than the screen", {0, 0, 2500, 1400}, {100, 50, 640, 500}, {0, 0, 1920, 1040}},
        {"owner partly off the left", {0, 0, 600, 400}, {-700, 50, 640, 500}, {0, 50, 600, 400}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui::BesideRect(c.window, c.owner, screen), c.expected);
    }
    // A screen that does not begin at 0, 0 (the second of two).
    EXPECT_EQ(ui::BesideRect({0, 0, 600, 400}, {2000, 30, 640, 500}, {1920, 0, 1600, 900}),
              QRect(2640, 30, 600, 400));

    // Windows on the screen there is: a small owner at the screen's corner
    // and a window that fits beside it.
    QWidget owner;
    owner.resize(200, 150);
    const QRect available = owner.screen()->availableGeometry();
    owner.move(available.topLeft());
    owner.show();
    QWidget window(&owner, Qt::Window);
    window.resize(300, 120);
    ui::PlaceBeside(&window, &owner);
    window.show();
    EXPECT_EQ(window.frameGeometry().topLeft(), owner.frameGeometry().topRight() + QPoint(1, 0));
    EXPECT_EQ(window.size(), QSize(300, 120));
    // One larger than the screen is shrunk into it.
    QWidget large(&owner, Qt::Window);
    large.resize(available.size() * 2);
    ui::PlaceBeside(&large, &owner);
    large.show();
    EXPECT_TRUE(available.contains(large.frameGeometry()));
}

TEST(DetailWindow, OpensBesideTheAnalysisWindowOnItsScreen) {
    DetailOnFixture f;
    ui::CAnalysisDlg& dlg = f.dlg();
    const QRect available = dlg.screen()->availableGeometry();
    dlg.move(available.topLeft());
    ASSERT_TRUE(f.open());
    const QRect frame = f.window->frameGeometry();
    EXPECT_TRUE(available.contains(frame)) << "on the screen";
    EXPECT_EQ(f.window->screen(), dlg.screen());
    EXPECT_EQ(frame, ui::BesideRect(frame, dlg.frameGeometry(), available));
    if (available.width() >= dlg.frameGeometry().width() + frame.width()) {
        EXPECT_FALSE(frame.intersects(dlg.frameGeometry())) << "beside, not over it";
    }
}

}  // namespace
