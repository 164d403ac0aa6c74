// ツール, 学習グラフ: the charts window opens, beside the analysis window, for
// the request 解析開始 would analyse, with a series per mode and per grade,
// follows the step choice, refuses without a user as the analysis does and
// a step too short for its period in Japanese, and saves its picture.  The
// history is computed beside the window's thread on a copy of its own: the
// tests wait for the window to say it is drawn, the step chosen last is the
// one drawn, and the window, the analysis window or the connection may go
// meanwhile.
#include <gtest/gtest.h>

#include <utility>

#include <QAbstractSeries>
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include "harness.h"
#include "report/report.h"
#include "support/fixtures.h"
#include "ui/computing.h"
#include "ui/history_charts_wnd.h"
#include "ui/resources.h"
#include "ui/study_calendar_wnd.h"
#include "ui/window_placement.h"

namespace {

using namespace testsupport;

// Lets the window's computations end and waits for it to say so; the busy
// bar is gone then.
void WaitForCharts(ui::CHistoryChartsWnd& window) {
    if (window.IsComputing()) {
        QSignalSpy shown(&window, &ui::CHistoryChartsWnd::HistoryShown);
        EXPECT_TRUE(shown.wait(60000));
    }
    EXPECT_FALSE(window.IsComputing());
    EXPECT_TRUE(window.m_progress->isHidden());
}

// The analysis window on basic.db for 山田太郎 (modes 3 and 5) over three
// weeks, the charts opened from the menu (their computation started).
struct ChartsStarted {
    ChartsStarted() : env(Local("2006-03-27 23:59:59")), w("basic", "山田", "問題集/例題セットA") {
        window = OpenToolWindow<ui::CHistoryChartsWnd>(w.open(), ui::ID_TOOL_CHARTS,
                                                       Local("2006-03-07 00:00:00"),
                                                       Local("2006-03-27 23:59:59"));
    }
    MessageBoxScript boxes;
    PinnedEnvironment env;
    WindowOnFixture w;
    ui::CHistoryChartsWnd* window = nullptr;
};

// The same, the charts drawn.
struct ChartsOnFixture : ChartsStarted {
    ChartsOnFixture() {
        if (window) WaitForCharts(*window);
    }
};

QStringList SeriesNames(const QChart* chart) {
    QStringList names;
    for (const QAbstractSeries* s : chart->series()) names << s->name();
    return names;
}

qsizetype LinePoints(const ui::CHistoryChartsWnd& window) {
    const auto series = window.m_charts->chart(1)->series();
    auto* line = series.isEmpty() ? nullptr : qobject_cast<QLineSeries*>(series[0]);
    return line ? line->count() : -1;
}

TEST(ChartsWindow, OpensNonModalWithThreeChartsAndFollowsTheStep) {
    ChartsOnFixture f;
    ASSERT_TRUE(f.window);
    ui::CHistoryChartsWnd& window = *f.window;
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isWindow());
    EXPECT_FALSE(window.isModal());
    EXPECT_LT(window.minimumSize().width(), window.maximumSize().width());  // resizable
    EXPECT_TRUE(f.boxes.shown.empty());

    const QStringList modes = {"４択モード", "カードモード"};
    EXPECT_EQ(window.m_charts->chart(0)->title().toStdString(), "学習時間");
    EXPECT_EQ(SeriesNames(window.m_charts->chart(0)), modes);
    EXPECT_EQ(SeriesNames(window.m_charts->chart(1)), modes);
    EXPECT_EQ(SeriesNames(window.m_charts->chart(2)),
              QStringList({"S", "A", "B", "C", "D", "E", "F"}));

    // 自動 over three weeks is a day: the start, 20 midnights, the end.
    EXPECT_EQ(window.m_stepCombo->currentText().toStdString(), "自動");
    EXPECT_EQ(LinePoints(window), 22);
    // Weeks: the start (a Tuesday), the Sundays 12, 19 and 26 March, the end.
    Choose(window.m_stepCombo, window.m_stepCombo->findText(QStringLiteral("週")));
    WaitForCharts(window);
    EXPECT_EQ(LinePoints(window), 5);
    Choose(window.m_stepCombo, window.m_stepCombo->findText(QStringLiteral("月")));
    WaitForCharts(window);
    EXPECT_EQ(LinePoints(window), 2);

    // The analysis window is left as it was.
    EXPECT_TRUE(f.w.dlg->item<QPlainTextEdit>(ui::IDC_REPORT)->toPlainText().isEmpty());
    EXPECT_EQ(f.w.dlg->windowTitle(), ui::CAnalysisDlg::StandardTitle());
}

// Steps chosen while a history is computed: only the one chosen last is
// drawn, once; the results they made stale never reach the charts.
TEST(ChartsWindow, TheStepChosenLastIsTheOneDrawn) {
    ChartsStarted f;
    ASSERT_TRUE(f.window);
    ui::CHistoryChartsWnd& window = *f.window;
    QSignalSpy shown(&window, &ui::CHistoryChartsWnd::HistoryShown);
    ASSERT_TRUE(window.IsComputing());  // 自動, by day
    Choose(window.m_stepCombo, window.m_stepCombo->findText(QStringLiteral("週")));
    Choose(window.m_stepCombo, window.m_stepCombo->findText(QStringLiteral("月")));
    WaitForCharts(window);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(LinePoints(window), 2);

    // Again from drawn charts: 日 then 週, and 週 is drawn.
    Choose(window.m_stepCombo, window.m_stepCombo->findText(QStringLiteral("日")));
    Choose(window.m_stepCombo, window.m_stepCombo->findText(QStringLiteral("週")));
    EXPECT_EQ(LinePoints(window), 2);  // the months stay until the weeks are ready
    WaitForCharts(window);
    EXPECT_EQ(shown.count(), 2);
    EXPECT_EQ(LinePoints(window), 5);
    EXPECT_TRUE(f.boxes.shown.empty());
}

// The computation reads a copy of its own: the connection closed right after
// the command changes nothing that is drawn.
TEST(ChartsWindow, ComputesOnACopyOfItsOwn) {
    ChartsStarted f;
    ASSERT_TRUE(f.window);
    f.w.connection.close();
    WaitForCharts(*f.window);
    EXPECT_TRUE(f.boxes.shown.empty());
    EXPECT_EQ(LinePoints(*f.window), 22);
}

// The charts window closed, or the analysis window and its connection gone,
// while a history is computed: the worker ends on its own copy, its result
// is dropped, and nothing is shown.
TEST(ChartsWindow, ClosingMidComputationIsSafe) {
    for (const bool wholeProgram : {false, true}) {
        SCOPED_TRACE(wholeProgram ? "the analysis window" : "the charts window");
        PoolHeld held;
        ChartsStarted f;
        ASSERT_TRUE(f.window);
        QPointer<ui::CHistoryChartsWnd> window = f.window;
        ASSERT_TRUE(window->IsComputing());
        Choose(window->m_stepCombo, window->m_stepCombo->findText(QStringLiteral("日")));
        if (wholeProgram) {
            f.w.dlg.reset();
            f.w.connection.close();
        } else {
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(window.isNull());
        // The computation runs only now, after the window went.
        held.release();
        ui::ComputingPool().waitForDone();
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.boxes.shown.empty());
    }
}

// A computation that takes a while shows the busy bar after a tenth of a
// second, and the analysis window can analyse meanwhile; the bar goes when
// the charts are drawn.
TEST(ChartsWindow, ABusyBarShowsWhileTheAnalysisWindowStaysUsable) {
    PoolHeld held;
    ChartsStarted f;
    ASSERT_TRUE(f.window);
    ui::CHistoryChartsWnd& window = *f.window;
    EXPECT_TRUE(window.m_progress->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(window.m_progress->isVisible(), 10000);
    EXPECT_TRUE(window.IsComputing());

    f.w.dlg->item<QPushButton>(ui::IDC_ANALYZE)->click();
    EXPECT_FALSE(f.w.dlg->item<QPlainTextEdit>(ui::IDC_REPORT)->toPlainText().isEmpty());
    EXPECT_TRUE(window.IsComputing());

    held.release();
    WaitForCharts(window);
    EXPECT_EQ(LinePoints(window), 22);
    EXPECT_TRUE(f.boxes.shown.empty());
}

TEST(ChartsWindow, WithoutAUserGivesTheAnalysisMessageAndNoWindow) {
    MessageBoxScript boxes;
    WindowOnFixture w("basic", "nobody", "");
    ui::CAnalysisDlg& dlg = w.open();
    ASSERT_EQ(dlg.m_userCombo->currentIndex(), -1);
    dlg.FindCommand(ui::ID_TOOL_CHARTS)->trigger();
    dlg.item<QPushButton>(ui::IDC_ANALYZE)->click();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text.toStdString(), "ユーザを選んでください");
    EXPECT_EQ(boxes.shown[0].owner, &dlg);
    EXPECT_EQ(boxes.shown[0].text, boxes.shown[1].text);
    EXPECT_EQ(boxes.shown[0].caption, boxes.shown[1].caption);
    EXPECT_EQ(boxes.shown[0].buttons, boxes.shown[1].buttons);
    EXPECT_TRUE(dlg.findChildren<ui::CHistoryChartsWnd*>().isEmpty());
}

// Three centuries are charted by month, but by day they are more moments than
// a series may have: the window says so in Japanese (not in the English of
// the command line) and keeps the charts it has.
TEST(ChartsWindow, APeriodTooLongForTheStepIsRefusedInJapanese) {
    MessageBoxScript boxes;
    sqliteplus::SqliteConnection connection{schema::importPlan()};
    connection.open(testsupport::dataPath("basic.db").string());
    report::AnalysisRequest request;
    request.start = Local("2006-03-07 00:00:00");
    request.end = request.start + int64_t{300} * 366 * 86400;
    request.uid = 1;
    report::PrepareRequest(request, connection.createStatement(), 0, nullptr);
    QWidget owner;
    auto* window = new ui::CHistoryChartsWnd(connection, request, QStringLiteral("t"), &owner);
    WaitForCharts(*window);
    ASSERT_TRUE(boxes.shown.empty());
    const qsizetype months = LinePoints(*window);  // drawn merged, but drawn
    EXPECT_GT(months, 0);

    Choose(window->m_stepCombo, window->m_stepCombo->findText(QStringLiteral("日")));
    WaitForCharts(*window);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.toStdString(),
              "期間が長すぎて、この間隔ではグラフを描けません。もっと長い間隔を選んでください。");
    EXPECT_EQ(boxes.shown[0].owner, window);
    EXPECT_EQ(boxes.shown[0].buttons, ui::MessageButtons::Ok);
    EXPECT_EQ(LinePoints(*window), months);
}

TEST(ChartsWindow, SavesThePictureWhereTheUserSays) {
    ChartsOnFixture f;
    ASSERT_TRUE(f.window);
    testsupport::TempDir dir;
    QString answer;
    f.window->setImagePathChooser([&](QWidget* owner) {
        EXPECT_EQ(owner, f.window);
        return answer;
    });
    auto* save = f.window->findChild<QPushButton*>();
    ASSERT_TRUE(save);
    EXPECT_EQ(save->text().toStdString(), "画像として保存...");

    answer = QString::fromStdString((dir.path() / "charts.png").string());
    save->click();
    EXPECT_TRUE(f.boxes.shown.empty());
    EXPECT_EQ(QImage(answer, "PNG").size(), QSize(1200, 900));

    // Another kind of name is refused with a message; a cancel does nothing.
    answer = QString::fromStdString((dir.path() / "charts.gif").string());
    save->click();
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_EQ(f.boxes.shown[0].owner, f.window);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "charts.gif"));
    answer.clear();
    save->click();
    EXPECT_EQ(f.boxes.shown.size(), 1u);

    // A place that cannot be written: the box says which and why.
    answer = QString::fromStdString((dir.path() / "no-such-folder" / "charts.png").string());
    save->click();
    ASSERT_EQ(f.boxes.shown.size(), 2u);
    const QStringList lines = f.boxes.shown[1].text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << f.boxes.shown[1].text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("画像を保存できませんでした：") + answer);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("詳細: "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("no-such-folder"))) << lines[1].toStdString();
}

// The save dialog opens in the folder the last picture was saved to, by
// any charts window of the run.
TEST(ChartsWindow, TheSaveDialogOpensInTheFolderLastSavedTo) {
    ChartsOnFixture f;
    ASSERT_TRUE(f.window);
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString((dir.path() / "pictures").string());
    ASSERT_TRUE(QDir().mkpath(folder));
    const ui::ImagePathChooser fileDialog = f.window->imagePathChooser();
    f.window->setImagePathChooser([&](QWidget*) { return folder + QStringLiteral("/a.png"); });
    auto* save = f.window->findChild<QPushButton*>();
    save->click();
    ASSERT_TRUE(f.boxes.shown.empty());

    // The file dialog itself, read and cancelled.
    f.window->setImagePathChooser(fileDialog);
    QString opened;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        opened = dialog->directory().absolutePath();
        dialog->reject();
    });
    save->click();
    EXPECT_EQ(opened, QDir(folder).absolutePath());
}

}  // namespace

namespace {

// The charts and the calendar open beside the analysis window, at its top
// and on its screen (the place ui::BesideRect gives), not at the screen's
// corner over it.  The test screen leaves no room at either side: they keep
// to its right edge, the charts made narrower to fit.
TEST(ToolWindows, OpenBesideTheAnalysisWindow) {
    ChartsOnFixture f;
    ASSERT_TRUE(f.window);
    ui::CAnalysisDlg& dlg = *f.w.dlg;
    const QRect available = dlg.screen()->availableGeometry();
    const auto besideDlg = [&](const QWidget& window) {
        return ui::BesideRect(window.frameGeometry(), dlg.frameGeometry(), available).topLeft();
    };
    EXPECT_EQ(f.window->frameGeometry().topLeft(), besideDlg(*f.window));
    EXPECT_TRUE(available.contains(f.window->frameGeometry()));

    dlg.FindCommand(ui::ID_TOOL_CALENDAR)->trigger();
    auto* calendar = dlg.findChild<ui::CStudyCalendarWnd*>();
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->frameGeometry().topLeft(), besideDlg(*calendar));
    // Its grid needs more than the test screen's width: it starts on it.
    EXPECT_TRUE(available.contains(calendar->frameGeometry().topLeft()));
    calendar->close();
}

}  // namespace
