// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Shared between the signal handler and the object; -1 while no object exists.
int s_pipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int signalNumber)
{
    // write may change errno, and the code the signal interrupted may be about to read it.
    const int savedErrno = errno;
    const char number = static_cast<char>(signalNumber);
    // A full pipe already holds a signal that has not been read.
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &number, 1);
    errno = savedErrno;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    Q_ASSERT(s_pipe[0] < 0);
    // Non-blocking: a full pipe makes the handler's write fail at once, and readPipe's loop ends
    // once the pipe is empty.
    if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        qFatal("no pipe for the termination signals: %s", qPrintable(qt_error_string(errno)));
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    setHandler(onTerminationSignal);
}

TerminationSignals::~TerminationSignals()
{
    // The handlers are reset before the pipe is closed, so a late signal has no closed descriptor
    // to write to.
    setHandler(SIG_DFL);
    delete m_notifier;
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

void TerminationSignals::readPipe()
{
    char numbers[16];
    ssize_t got = 0;
    int first = 0;
    // Drains every byte so the notifier does not fire again for old signals, and keeps only the
    // first number.
    while ((got = ::read(s_pipe[0], numbers, sizeof numbers)) > 0) {
        if (!first)
            first = numbers[0];
    }
    // After the first signal, later bytes are read and dropped.
    if (!first || m_arrived)
        return;
    m_arrived = first;
    // A second signal ends the program at once, should the first one's
    // clean-up hang.
    setHandler(SIG_DFL);
    emit terminationRequested(first);
}
