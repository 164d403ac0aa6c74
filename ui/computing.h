// What the windows that compute off their own thread share: the pool they
// compute on, the busy bar that shows when a computation takes a while, and
// the words that tell a computation's failure.
//
// The pool is not Qt's global one: the raster painter hands parts of its
// work to that one and waits for them, so a computation there could hold up
// a window's drawing.  It has one thread: computations run one after the
// other, in the order they were started.
#pragma once

#include <exception>

#include <QProgressBar>
#include <QString>

class QThreadPool;
class QTimer;

namespace ui {

// The pool, owned by the application (which waits for a computation still
// running when it ends); made again for an application made again.
QThreadPool& ComputingPool();

// What went wrong, in Japanese: the database's words for a database error,
// the analysis's own message for an analysis error, `otherwise` for
// anything else.
QString ComputingFailureText(const std::exception_ptr& failure, const QString& otherwise);

// A busy bar, hidden until a computation has run a tenth of a second.
class CBusyBar : public QProgressBar {
    Q_OBJECT
  public:
    explicit CBusyBar(QWidget* parent);
    // A computation started: the bar shows unless it ends within the delay.
    void Begin();
    // It ended: the bar goes.
    void End();

  private:
    QTimer* m_delay = nullptr;
};

}  // namespace ui
