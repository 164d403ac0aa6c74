// TerminationSignals: SIGTERM, SIGINT and SIGHUP as an event of the window's
// event loop.
//
// The desktop ends a program at logout with SIGTERM, a closed terminal sends
// SIGHUP and Ctrl+C SIGINT.  Their default action kills the process before
// the window has handed its settings back, so while an object of this class
// lives the three signals are caught instead.  The handler does nothing but
// write the signal's number into a pipe; a QSocketNotifier on the pipe's
// other end turns it into received() inside the event loop, where the
// program can close its window as usual.  A second signal, of any of the
// three, arriving after the first ends the process at once with that
// signal's default action: a user who insists is not kept waiting.  A
// signal that was ignored when the program started (nohup) stays ignored.
// When no pipe can be made, the signals keep their default action.
//
// One object at a time; the destructor puts the previous handlers back.
#pragma once

#include <signal.h>

#include <array>
#include <memory>

#include <QObject>

class QSocketNotifier;

namespace ui {

class TerminationSignals : public QObject {
    Q_OBJECT
  public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

  signals:
    // Once, for the first signal caught.
    void received(int signal);

  private:
    void OnReadable();

    std::array<int, 2> pipe_ = {-1, -1};
    std::array<struct sigaction, 3> previous_{};
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace ui
