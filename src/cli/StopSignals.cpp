// SPDX-License-Identifier: GPL-3.0-or-later
#include "StopSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Global because the handler can reach no object; -1 marks that no StopSignals exists.
int g_pipe[2] = {-1, -1};

// Only async-signal-safe work: one write, with errno saved and restored so the interrupted code
// sees its own. The pipe does not block, so when it is full the byte is dropped.
extern "C" void onStopSignal(int signal)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    const ssize_t written = ::write(g_pipe[1], &byte, 1);
    static_cast<void>(written);
    errno = saved;
}

void setDisposition(int signal, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes slow system calls the handler interrupts instead of failing them with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

StopSignals::StopSignals(QObject* parent)
    : QObject(parent)
{
    Q_ASSERT(g_pipe[0] < 0);
    // O_NONBLOCK keeps the handler from blocking and lets the loop in readPipe end once the pipe
    // is empty; O_CLOEXEC keeps both ends out of child processes.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        qFatal("tollhaven-cli: no pipe for signals: %s", strerror(errno));
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::readPipe);
    for (const int signal : kStopSignals)
        setDisposition(signal, onStopSignal);
}

StopSignals::~StopSignals()
{
    // The default dispositions return before the pipe closes, so no handler writes to a closed
    // descriptor.
    for (const int signal : kStopSignals)
        setDisposition(signal, SIG_DFL);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void StopSignals::readPipe()
{
    unsigned char byte = 0;
    // Drains every waiting byte, one `arrived` for each signal received.
    while (::read(g_pipe[0], &byte, 1) == 1)
        emit arrived(byte);
}
