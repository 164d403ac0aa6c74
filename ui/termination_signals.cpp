// The self-pipe: the only thing a signal handler may safely do in a Qt
// program is a write() to a file descriptor the event loop watches.
#include "ui/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <QSocketNotifier>

namespace ui {
namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

// Shared with the handler; set while an object lives.
int g_writeEnd = -1;
volatile sig_atomic_t g_caught = 0;

void OnSignal(int signal) {
    if (g_caught) {
        // A second signal: the default action, now.  The signal is blocked
        // while its handler runs, so it arrives as soon as this returns.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    g_caught = signal;
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (::pipe2(pipe_.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_ = {-1, -1};
        return;
    }
    g_writeEnd = pipe_[1];
    g_caught = 0;
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::OnReadable);

    struct sigaction action {};
    action.sa_handler = OnSignal;
    // The three never interrupt each other's handler; interrupted system
    // calls resume.
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], nullptr, &previous_[i]);
        // Started under nohup, or in the background by a shell script: the
        // signal stays ignored, as the one who started us asked.
        if (previous_[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_) return;
    for (size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    g_writeEnd = -1;
    notifier_->setEnabled(false);  // before its descriptor goes
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void TerminationSignals::OnReadable() {
    unsigned char byte = 0;
    if (::read(pipe_[0], &byte, 1) != 1) return;
    // One signal is all the handler ever writes.
    notifier_->setEnabled(false);
    emit received(byte);
}

}  // namespace ui
