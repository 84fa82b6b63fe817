// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/GhostscriptRun.h"

#include "platform/ChildProcess.h"
#include "reduce/GhostscriptMessages.h"

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>

namespace {

// What is kept of Ghostscript's messages, for the reason of a failed job.
constexpr qsizetype kMessageTail = 4096;
// The most kinds of problem in a file Ghostscript names that are kept.
constexpr int kMaxProblems = 64;

} // namespace

QList<int> GhostscriptLog::read(const QByteArray& output)
{
    m_messages += output;
    if (m_messages.size() > kMessageTail)
        m_messages = m_messages.right(kMessageTail);
    m_pending += output;
    QList<int> pages;
    const qsizetype lastLine = m_pending.lastIndexOf('\n');
    if (lastLine < 0) {
        if (m_pending.size() > kMessageTail)
            m_pending.clear();
        return pages;
    }
    const QList<QByteArray> lines = m_pending.left(lastLine).split('\n');
    m_pending = m_pending.mid(lastLine + 1);
    for (const QByteArray& line : lines) {
        // Named once each, early, and judged at the end.
        const QByteArray problem = GhostscriptProblemIn(line);
        if (!problem.isEmpty() && m_problems.size() < kMaxProblems && !m_problems.contains(problem))
            m_problems.append(problem);
        if (!line.startsWith("Page "))
            continue;
        bool number = false;
        const int page = line.mid(5).trimmed().toInt(&number);
        if (number && page > 0)
            pages.append(page);
    }
    return pages;
}

QString GhostscriptLog::problem() const
{
    return GhostscriptProblem(m_problems, m_messages.contains("This file had errors"));
}

QString GhostscriptLog::failure(bool crashed) const
{
    if (crashed)
        return QCoreApplication::translate("GhostscriptRun", "Ghostscript failed (it crashed)");
    // The line of its messages that says what went wrong, if any.
    const QList<QByteArray> lines = m_messages.split('\n');
    for (const QByteArray& line : lines) {
        const QString text = QString::fromUtf8(line).simplified();
        if (text.contains(QLatin1String("Error")) || text.contains(QLatin1String("Unable")))
            return QCoreApplication::translate("GhostscriptRun", "Ghostscript failed: ")
                   + text.left(100);
    }
    return QCoreApplication::translate("GhostscriptRun", "Ghostscript failed");
}

GhostscriptRun::GhostscriptRun(QObject* parent)
    : QObject(parent)
{
}

GhostscriptRun::~GhostscriptRun()
{
    // The child is reaped after this has gone.
    if (m_child)
        m_child->disconnect(this);
}

void GhostscriptRun::start(const QStringList& arguments, const QString& folder,
                           std::shared_ptr<const Confinement> confinement,
                           const QString& recordFolder)
{
    m_child = new ChildProcess(this);
    connect(m_child, &ChildProcess::readyRead, this, [this] {
        const QList<int> pages = m_log.read(m_child->process()->readAllStandardOutput());
        for (const int page : pages)
            emit pageStarted(page);
    });
    connect(m_child, &ChildProcess::finished, this, &GhostscriptRun::finished);
    connect(m_child, &ChildProcess::failedToStart, this, &GhostscriptRun::failedToStart);
    // Its messages on either channel: errors, warnings and page progress.
    m_child->start(QStringLiteral("./gs"), arguments, folder, std::move(confinement), recordFolder,
                   ChildProcess::Errors::WithOutput);
}

void GhostscriptRun::end()
{
    if (m_child)
        m_child->end();
}

double GhostscriptRun::cpuMilliseconds() const
{
    return m_child ? std::max(0.0, m_child->cpuMilliseconds()) : 0.0;
}
