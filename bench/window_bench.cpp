// window_bench: the window on the five-year bench database, on Qt's offscreen
// platform, for the user with the most answers, over the five years up to
// the database's last session:
//   AnalyzeAfterWrite  解析開始 right after the host wrote the file: the
//                      copy made again, then the analysis shown
//   ChartsByDay        学習グラフ switched from 月 to 日: the time until the
//                      charts are drawn, and (counter max_hold_ms) the longest
//                      the window's thread was held without returning to wait
//                      for events meanwhile, the drawing included
//   DetailSetsAndHours 詳細分析's 問題集 and 時間帯 tabs following a change of
//                      the 未学習 flag: the time until both show the new
//                      breakdown, and (max_hold_ms) the longest hold of the
//                      window's thread meanwhile
//   DetailQuestions    詳細分析's 問題 tab following a change of the 未学習
//                      flag: the time until its table shows the new
//                      questions (some 18 000 rows), and (max_hold_ms) the
//                      longest hold of the window's thread meanwhile, the
//                      table's filling included
// Times are wall clock; CPU is the whole process's, every thread included.
//
//   window_bench [Google Benchmark options]
//
// The database is copied into a scratch folder of its own, whose copy the
// "host" touches; $ORV_BENCH_DB names a plain database to copy instead of
// the packed one (bench/large_db.h).  A measuring tool, not a test: its
// figures depend on the machine.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>

#include "bench/large_db.h"
#include "db/sqliteplus.h"
#include "model/schema.h"
#include "ui/analysis_dlg.h"
#include "ui/detail_analysis_wnd.h"
#include "ui/detail_tab.h"
#include "ui/history_charts_wnd.h"
#include "ui/message_box.h"
#include "ui/resources.h"

namespace fs = std::filesystem;

namespace {

// A copy of the bench database in a scratch folder, removed at the end.
class ScratchCopy {
  public:
    ScratchCopy() {
        const char* named = std::getenv("ORV_BENCH_DB");
        const std::string source = named && *named ? named : bench::largeDbPath();
        if (source.empty()) return;
        std::string pattern = (fs::temp_directory_path() / "orv-window-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        dir_ = pattern;
        std::error_code error;
        if (fs::copy_file(source, dir_ / "large.db", error)) path_ = (dir_ / "large.db").string();
    }
    ~ScratchCopy() {
        std::error_code error;
        if (!dir_.empty()) fs::remove_all(dir_, error);
    }
    ScratchCopy(const ScratchCopy&) = delete;
    ScratchCopy& operator=(const ScratchCopy&) = delete;
    // Empty when there is no copy.
    const std::string& path() const { return path_; }

  private:
    fs::path dir_;
    std::string path_;
};

// The window open on the copy for five years up to its last session; any
// message box is counted.
struct BenchWindow {
    explicit BenchWindow(const std::string& path) : connection(schema::importPlan()) {
        connection.open(path);
        auto db = connection.createStatement();
        auto cursor = db->query(
            "SELECT name FROM user_info WHERE uid = (SELECT uid FROM log_id, daily_question_log,"
            " daily_log WHERE log_id.lid = daily_log.lid AND daily_log.did ="
            " daily_question_log.did GROUP BY uid ORDER BY count(*) DESC LIMIT 1)");
        if (cursor->next()) user = cursor->getString(0);
        cursor = db->query("SELECT max(EndTime) FROM daily_log");
        if (cursor->next()) end = cursor->getInt(0);
        ui::SetMessageBoxAnswerer([this](const ui::MessageBoxRequest&) {
            ++messages;
            return ui::MessageAnswer::Ok;
        });
        ui::AnalysisDlgContext context;
        context.connection = &connection;
        context.settings = &settings;
        context.hostUserName = [this] { return user; };
        context.hostLastSection = [] { return std::string(); };
        dlg = std::make_unique<ui::CAnalysisDlg>(context);
        dlg->show();
        const int64_t start = end - (5 * 365 + 1) * 86400;
        ui::CAnalysisDlg::SetPickers(dlg->m_fromDate, dlg->m_fromTime, start);
        ui::CAnalysisDlg::SetPickers(dlg->m_toDate, dlg->m_toTime, end);
    }
    ~BenchWindow() { ui::SetMessageBoxAnswerer({}); }

    sqliteplus::SqliteConnection connection;
    ui::WindowSettings settings;
    std::string user;
    int64_t end = 0;
    int messages = 0;
    std::unique_ptr<ui::CAnalysisDlg> dlg;
};

void BM_AnalyzeAfterWrite(benchmark::State& state) {
    ScratchCopy copy;
    if (copy.path().empty()) return state.SkipWithError("no copy of the bench database");
    BenchWindow w(copy.path());
    auto* analyze = w.dlg->item<QPushButton>(ui::IDC_ANALYZE);
    auto* report = w.dlg->item<QPlainTextEdit>(ui::IDC_REPORT);
    const int copies = w.connection.copiesMade();
    for (auto _ : state) {
        state.PauseTiming();
        report->clear();
        // A write by the host changes the file's times.  The pause stands for
        // the time before the user's click: a file changed in the very clock
        // tick of the read would be read twice to be sure of it.
        ::utimensat(AT_FDCWD, copy.path().c_str(), nullptr, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state.ResumeTiming();
        analyze->click();
    }
    if (w.messages > 0 || report->toPlainText().isEmpty())
        state.SkipWithError("the analysis gave a message or no report");
    if (w.connection.copiesMade() != copies + static_cast<int>(state.iterations()))
        state.SkipWithError("the changed file was not read again each time");
}
BENCHMARK(BM_AnalyzeAfterWrite)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The longest stretch the window's thread works without waiting for events,
// between start() and stop(): from a wake (or from start()) to the next wait
// (or to stop()).
class HoldClock {
  public:
    HoldClock() {
        QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &guard_,
                         [this] { since_ = clock_.nsecsElapsed(); });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &guard_,
                         [this] { note(); });
        clock_.start();
    }
    void start() {
        since_ = clock_.nsecsElapsed();
        armed_ = true;
    }
    void stop() {
        note();
        armed_ = false;
    }
    double longestMs() const { return static_cast<double>(longest_) / 1e6; }

  private:
    void note() {
        if (armed_) longest_ = std::max(longest_, clock_.nsecsElapsed() - since_);
    }
    QObject guard_;
    QElapsedTimer clock_;
    qint64 since_ = 0;
    qint64 longest_ = 0;
    bool armed_ = false;
};

// Chooses the step as the user would and lets the window compute and draw it.
void ChooseStep(ui::CHistoryChartsWnd& window, const QString& text) {
    const int index = window.m_stepCombo->findText(text);
    window.m_stepCombo->setCurrentIndex(index);
    emit window.m_stepCombo->activated(index);
    if (window.IsComputing()) {
        QEventLoop computed;
        QObject::connect(&window, &ui::CHistoryChartsWnd::HistoryShown, &computed,
                         &QEventLoop::quit);
        computed.exec();
    }
    window.repaint();
}

void BM_ChartsByDay(benchmark::State& state) {
    ScratchCopy copy;
    if (copy.path().empty()) return state.SkipWithError("no copy of the bench database");
    BenchWindow w(copy.path());
    w.dlg->FindCommand(ui::ID_TOOL_CHARTS)->trigger();
    auto* window = w.dlg->findChild<ui::CHistoryChartsWnd*>();
    if (!window) return state.SkipWithError("no charts window");
    HoldClock holds;
    for (auto _ : state) {
        state.PauseTiming();
        ChooseStep(*window, QStringLiteral("月"));
        holds.start();
        state.ResumeTiming();
        ChooseStep(*window, QStringLiteral("日"));
        holds.stop();
    }
    state.counters["max_hold_ms"] = holds.longestMs();
    if (w.messages > 0) state.SkipWithError("the charts gave a message");
}
BENCHMARK(BM_ChartsByDay)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(5);

// Waits until `tab` has shown its result.
void WaitForTab(ui::CDetailTab& tab) {
    if (!tab.IsComputing()) return;
    QEventLoop computed;
    QObject::connect(&tab, &ui::CDetailTab::Computed, &computed, &QEventLoop::quit);
    computed.exec();
}

// Opens the 詳細分析 window on the tabs of `keys` (the first one shown),
// then times the 未学習 flag's click until every one of them has shown
// its result and been painted.
void TimeDetailTabs(benchmark::State& state, std::initializer_list<const char*> keys) {
    ScratchCopy copy;
    if (copy.path().empty()) return state.SkipWithError("no copy of the bench database");
    BenchWindow w(copy.path());
    w.dlg->FindCommand(ui::ID_TOOL_DETAIL)->trigger();
    auto* window = w.dlg->findChild<ui::CDetailAnalysisWnd*>();
    if (!window) return state.SkipWithError("no 詳細分析 window");
    std::vector<ui::CDetailTab*> tabs;
    for (const char* key : keys) {
        ui::CDetailTab* tab = window->tab(QString::fromUtf8(key));
        if (!tab) return state.SkipWithError("a tab is missing");
        tabs.push_back(tab);
    }
    window->showTab(QString::fromUtf8(*keys.begin()));
    QCoreApplication::processEvents();
    for (ui::CDetailTab* tab : tabs) WaitForTab(*tab);
    auto* flag = w.dlg->item<QCheckBox>(ui::IDC_INCLUDE_UNLEARNED);
    HoldClock holds;
    for (auto _ : state) {
        holds.start();
        flag->click();
        QCoreApplication::processEvents();
        for (ui::CDetailTab* tab : tabs) WaitForTab(*tab);
        QCoreApplication::processEvents();  // the tables painted
        holds.stop();
        for (ui::CDetailTab* tab : tabs)
            if (!tab->Message().isEmpty()) return state.SkipWithError("a tab failed");
    }
    state.counters["max_hold_ms"] = holds.longestMs();
    if (w.messages > 0) state.SkipWithError("the window gave a message");
}

void BM_DetailSetsAndHours(benchmark::State& state) { TimeDetailTabs(state, {"sets", "hours"}); }
BENCHMARK(BM_DetailSetsAndHours)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(10);

void BM_DetailQuestions(benchmark::State& state) { TimeDetailTabs(state, {"questions"}); }
BENCHMARK(BM_DetailQuestions)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
