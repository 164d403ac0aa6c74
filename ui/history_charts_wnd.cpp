// The charts window: the history of its request at the chosen step,
// computed on a thread of its own pool and drawn by charts/, and its picture
// saved where the user says.  Every failure is told in a Japanese message
// box, once the computation has come back to the window's thread.
#include "ui/history_charts_wnd.h"

#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "report/format.h"
#include "ui/database_error.h"
#include "ui/message_box.h"
#include "ui/resources.h"
#include "ui/save_image.h"

namespace ui {
namespace {

// The window's own messages.  The failures below it speak English to the
// command line (a series too long, a picture not written): here they are
// said in Japanese.
constexpr const char* kTooManyMoments =
    "期間が長すぎて、この間隔ではグラフを描けません。もっと長い間隔を選んでください。";
constexpr const char* kNoHistory = "学習の履歴を計算できませんでした。";

}  // namespace

CHistoryChartsWnd::CHistoryChartsWnd(sqliteplus::SqliteConnection& connection,
                                     report::AnalysisRequest request, const QString& title,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_connection(connection),
      m_request(std::move(request)),
      m_choosePath(
          [](QWidget* owner) { return AskImagePath(owner, QStringLiteral("学習グラフ.png")); }) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);

    m_stepCombo = new QComboBox(this);
    const std::pair<const char*, report::SeriesStep> steps[] = {{"自動", report::SeriesStep::Auto},
                                                                {"日", report::SeriesStep::Day},
                                                                {"週", report::SeriesStep::Week},
                                                                {"月", report::SeriesStep::Month}};
    for (const auto& [text, step] : steps)
        m_stepCombo->addItem(QString::fromUtf8(text), static_cast<int>(step));
    auto* save = new QPushButton(QStringLiteral("画像として保存..."), this);
    m_charts = new charts::HistoryChartsView(this);
    m_progress = new CBusyBar(this);
    m_watcher = new QFutureWatcher<Computed>(this);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("間隔："), this));
    bar->addWidget(m_stepCombo);
    bar->addWidget(m_progress);
    bar->addStretch();
    bar->addWidget(save);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_charts, 1);
    resize(900, 720);

    connect(m_stepCombo, &QComboBox::activated, this, [this] { OnSelchangeStep(); });
    connect(save, &QPushButton::clicked, this, [this] { OnSaveImage(); });
    connect(m_watcher, &QFutureWatcherBase::finished, this, [this] { OnComputed(); });
    OnSelchangeStep();
}

bool CHistoryChartsWnd::IsComputing() const { return m_computing; }

void CHistoryChartsWnd::OnSelchangeStep() {
    if (m_computing)
        m_stepPending = true;  // the running result is stale: the step chosen last comes next
    else
        StartComputing();
}

void CHistoryChartsWnd::StartComputing() {
    const auto step = static_cast<report::SeriesStep>(m_stepCombo->currentData().toInt());
    auto copy = std::make_shared<sqliteplus::SqliteConnection>();
    try {
        copy->openCopyOf(m_connection);
    } catch (...) {
        m_progress->End();
        ShowFailure(std::current_exception());
        emit HistoryShown();
        return;
    }
    m_computing = true;
    m_watcher->setFuture(QtConcurrent::run(&ComputingPool(), [copy = std::move(copy),
                                                              request = m_request, step] {
        Computed out;
        try {
            const std::vector<int64_t> moments =
                report::SeriesMoments(request.start, request.end, step);
            out.data.history = report::ComputeHistory(request, copy->createStatement(), moments);
            for (int32_t mid : out.data.history.modes)
                out.data.modeNames.push_back(report::ModeName(mid));
        } catch (...) {
            out.failure = std::current_exception();
        }
        return out;
    }));
    m_progress->Begin();
}

void CHistoryChartsWnd::OnComputed() {
    m_computing = false;
    if (std::exchange(m_stepPending, false)) {
        StartComputing();  // the result is of a step no longer chosen
        return;
    }
    m_progress->End();
    Computed computed = m_watcher->future().takeResult();
    if (computed.failure) {
        ShowFailure(computed.failure);
    } else {
        m_data = std::move(computed.data);
        m_charts->setData(m_data);
    }
    emit HistoryShown();
}

// Tells why there is no history; the charts drawn before stay.
void CHistoryChartsWnd::ShowFailure(const std::exception_ptr& failure) {
    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const std::length_error&) {
        text = QString::fromUtf8(kTooManyMoments);
    } catch (...) {
        text = ComputingFailureText(failure, QString::fromUtf8(kNoHistory));
    }
    TellUser(this, text);
}

void CHistoryChartsWnd::OnSaveImage() {
    const QString path = m_choosePath ? m_choosePath(this) : QString();
    if (path.isEmpty()) return;
    SaveImage(this, path, [this](const QString& to, QString& error) {
        return charts::SaveChartImage(m_data, to, charts::kDefaultImageSize, error);
    });
}

}  // namespace ui
