/*
 * Carries a request to the shared pool and brings its result back to the window's thread. Follow
 * keeps the connection, Compute starts or parks the work, Start copies the database and launches
 * the worker, and OnFinished applies the result, drops it or starts the parked work. The state
 * between these steps is m_running, m_stale and m_waiting, and the worker's closure captures none
 * of them. Follow must come before Compute, since Start copies from the connection kept there.
 */
#include "ui/detail_tab.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

#include <QFile>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "files/replace_file.h"
#include "ui/computing.h"
#include "ui/database_error.h"
#include "ui/save_folder.h"

namespace ui {
namespace {

constexpr const char* kNotComputed = "計算できませんでした。";
constexpr const char* kCsvNotSaved = "CSV を保存できませんでした：%1";  // then why, after 詳細
constexpr const char* kNotACsvName = "CSV の名前は .csv で終わるものにしてください：%1";

}  // namespace

// What a computation gives back: what applies its result, or why there is none.
struct CDetailTab::Outcome {
    std::function<void()> apply;
    // Both members may be empty, when the work returned an empty function; OnFinished then just
    // emits Computed.
    std::exception_ptr failure;
};

CDetailTab::CDetailTab(QWidget* parent) : QWidget(parent) {
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->hide();
    m_busy = new CBusyBar(this);
    m_watcher = new QFutureWatcher<Outcome>(this);

    auto* top = new QHBoxLayout;
    top->addWidget(m_message, 1);
    top->addWidget(m_busy);
    m_body = new QVBoxLayout;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(m_body, 1);

    // Connected before any future is set, so no finish is missed.
    connect(m_watcher, &QFutureWatcherBase::finished, this, [this] { OnFinished(); });
}

CDetailTab::~CDetailTab() = default;

void CDetailTab::Follow(sqliteplus::SqliteConnection& connection,
                        const report::AnalysisRequest& request) {
    // Set before setRequest, which may call Compute at once; clearing the line first lets a
    // message from setRequest stay.
    m_connection = &connection;
    ShowMessage({});
    setRequest(connection, request);
}

void CDetailTab::FollowNothing(const QString& missing) {
    m_waiting.reset();
    // OnFinished returns early for a stale run without ending the busy bar, so the bar is ended
    // here.
    if (m_running) m_stale = true;
    m_busy->End();
    clearRequest();
    ShowMessage(missing);
}

bool CDetailTab::IsComputing() const { return m_waiting.has_value() || (m_running && !m_stale); }

QString CDetailTab::Message() const {
    // isHidden reflects the label's own state, so the text is found even while the whole tab is
    // off screen.
    return m_message->isHidden() ? QString() : m_message->text();
}

void CDetailTab::ShowMessage(const QString& line) {
    // One line: the database's words go after its sentence.
    QString text = line;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

void CDetailTab::SaveCsvTo(const QString& path, const std::function<std::string()>& csv) {
    // A CSV's name by the rule orvtamo-report chooses its outputs' formats by.
    const std::string file = QFile::encodeName(path).toStdString();
    if (files::lowerExtension(file) != "csv") {
        ShowMessage(QString::fromUtf8(kNotACsvName).arg(path));
        return;
    }
    std::string error;
    if (!files::writeOutput(file, csv(), &error)) {
        ShowMessage(WithDetails(QString::fromUtf8(kCsvNotSaved).arg(path), error));
        return;
    }
    ShowMessage({});
    RememberSaveFolder(path);
}

void CDetailTab::Compute(Work work) {
    if (m_running) {
        m_stale = true;  // the work asked for last comes next
        m_waiting = std::move(work);
    } else {
        Start(std::move(work));
    }
}

void CDetailTab::Start(Work work) {
    auto copy = std::make_shared<sqliteplus::SqliteConnection>();
    try {
        if (!m_connection) throw std::logic_error("no connection to compute on");
        // Copied before the worker starts, so the worker never touches the window's connection.
        copy->openCopyOf(*m_connection);
    } catch (...) {
        // On a restart from OnFinished the bar of the previous run is still on, so this failure
        // has to end it.
        m_busy->End();
        ShowMessage(
            ComputingFailureText(std::current_exception(), QString::fromUtf8(kNotComputed)));
        emit Computed();
        return;
    }
    m_running = true;
    m_stale = false;
    m_watcher->setFuture(
        QtConcurrent::run(&ComputingPool(), [copy = std::move(copy), work = std::move(work)] {
            Outcome out;
            try {
                out.apply = work(*copy);
            } catch (...) {
                out.failure = std::current_exception();
            }
            return out;
        }));
    m_busy->Begin();
}

void CDetailTab::OnFinished() {
    // Cleared first, so that a Compute called from the result's closure starts directly instead of
    // waiting.
    m_running = false;
    Outcome outcome = m_watcher->future().takeResult();
    if (std::exchange(m_stale, false)) {
        // If A runs while B and then C are asked for, C has overwritten B and starts here once A
        // ends.
        if (m_waiting) Start(*std::exchange(m_waiting, std::nullopt));
        return;  // the result is of a request no longer shown
    }
    m_busy->End();
    if (!outcome.failure && outcome.apply) {
        ShowMessage({});
        try {
            outcome.apply();
        } catch (...) {
            outcome.failure = std::current_exception();
        }
    }
    if (outcome.failure)
        ShowMessage(ComputingFailureText(outcome.failure, QString::fromUtf8(kNotComputed)));
    emit Computed();
}

}  // namespace ui
