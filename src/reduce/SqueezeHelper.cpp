// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/SqueezeHelper.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <utility>

SqueezeHelper::SqueezeHelper(QString program)
    : m_program(std::move(program))
{
}

SqueezeHelper::~SqueezeHelper()
{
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
    m_process->write(QFile::encodeName(in) + '\0' + QFile::encodeName(out) + '\0');
    return m_requested++;
}

void SqueezeHelper::readAnswers()
{
    while (m_process->canReadLine()) {
        m_process->readLine();
        ++m_answered;
    }
}

void SqueezeHelper::waitFor(int ticket, std::chrono::milliseconds bound,
                            const std::function<bool()>& stopRequested)
{
    QEventLoop loop;
    QElapsedTimer waited;
    waited.start();
    bool givenUp = false;
    auto check = [&] {
        if (m_answered > ticket || !isRunning()) {
            loop.quit();
        } else if (waited.elapsed() >= bound.count() || (stopRequested && stopRequested())) {
            givenUp = true;
            loop.quit();
        }
    };
    if (m_process) {
        QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, &loop, check,
                         Qt::QueuedConnection);
        QObject::connect(m_process.get(), &QProcess::finished, &loop, check);
    }
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, check);
    poll.start(100);
    check();
    if (m_answered <= ticket && isRunning() && !givenUp)
        loop.exec();
    if (givenUp || !isRunning())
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
