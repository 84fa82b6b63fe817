// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/SqueezeHelper.h"

#include "platform/EventLoop.h"

#include <QFile>
#include <QProcess>

#include <utility>

SqueezeHelper::SqueezeHelper(QString program)
    : m_program(std::move(program))
{
}

SqueezeHelper::~SqueezeHelper()
{
    // The helper gets one second to finish the queued rewrites and exit on its own before end()
    // kills it.
    if (isRunning()) {
        // Nothing is left to do: closing its input ends it.
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(1000))
            end();
    }
}

bool SqueezeHelper::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

int SqueezeHelper::request(const QString& in, const QString& out)
{
    // A process is started only when none is running: at the first request, or after an earlier
    // one ended or was ended.
    if (!isRunning()) {
        // Whatever an earlier helper left unanswered is given up.
        m_answered = m_requested;
        m_process = std::make_unique<QProcess>();
        m_process->setProgram(m_program);
        m_process->setStandardErrorFile(QProcess::nullDevice());
        QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, m_process.get(),
                         [this] { readAnswers(); });
        m_process->start();
    }
    // Each request is two paths in the file system's encoding, each ended by a NUL byte.
    m_process->write(QFile::encodeName(in) + '\0' + QFile::encodeName(out) + '\0');
    // Tickets count up from zero for the object's whole life, across processes. Example: tickets
    // 0, 1 and 2 are handed out and the helper is ended; m_answered becomes 3, so waiting on
    // ticket 2 returns at once.
    return m_requested++;
}

void SqueezeHelper::readAnswers()
{
    // Each line of output counts as one answer, and answers are taken to come in request order.
    // The line's text is not looked at, so a failed rewrite counts the same as a done one.
    while (m_process->canReadLine()) {
        m_process->readLine();
        ++m_answered;
    }
}

void SqueezeHelper::waitFor(int ticket, std::chrono::milliseconds bound,
                            const std::function<bool()>& stopRequested)
{
    BoundedWait wait(bound, stopRequested);
    if (m_process) {
        wait.wakeOn(m_process.get(), &QProcess::readyReadStandardOutput);
        wait.wakeOn(m_process.get(), &QProcess::finished);
    }
    const bool answered = wait.until([&] { return m_answered > ticket || !isRunning(); });
    // The helper is ended on a timeout, on a stop, or when the process has exited. Either way
    // every ticket still outstanding is marked answered.
    if (!answered || !isRunning())
        end();
}

void SqueezeHelper::end()
{
    if (isRunning()) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_answered = m_requested;
}
