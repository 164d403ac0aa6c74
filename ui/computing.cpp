/*
 * Makes the shared pool on first use, picks the words for a stored exception by its type, and
 * drives the busy bar from a single-shot timer.
 */
#include "ui/computing.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include "db/sqliteplus.h"
#include "report/report.h"
#include "ui/database_error.h"

namespace ui {
namespace {

// How long a computation runs before the busy bar shows, in milliseconds.
constexpr int kBusyBarDelay = 100;

}  // namespace

QThreadPool& ComputingPool() {
    static QPointer<QThreadPool> pool;
    // The QPointer turns null when the application deletes its child pool, so the next call builds
    // a new one instead of using a dangling pointer.
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
    }
    return *pool;
}

QString ComputingFailureText(const std::exception_ptr& failure, const QString& otherwise) {
    try {
        std::rethrow_exception(failure);
    } catch (const sqliteplus::SqliteException& e) {
        return DatabaseErrorText(e);
    } catch (const report::AnalysisError& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return otherwise;
    }
}

CBusyBar::CBusyBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 0);  // busy, with no share done to show
    setMaximumWidth(160);
    setTextVisible(false);
    hide();
    m_delay = new QTimer(this);
    m_delay->setSingleShot(true);
    m_delay->setInterval(kBusyBarDelay);
    connect(m_delay, &QTimer::timeout, this, &QWidget::show);
}

void CBusyBar::Begin() {
    // While the bar is hidden, another Begin restarts the full 100 ms; a bar already showing
    // stays.
    if (isHidden()) m_delay->start();
}

void CBusyBar::End() {
    // Without the stop, a computation that ended early would still bring up the bar.
    m_delay->stop();
    hide();
}

}  // namespace ui
