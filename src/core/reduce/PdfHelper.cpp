// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/PdfHelper.h"

#include "platform/ChildProcess.h"

#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <utility>

using HelperProtocol::Failure;

PdfHelper::PdfHelper(QString program, QString folder,
                     std::shared_ptr<const Confinement> confinement, QString recordFolder,
                     QObject* parent)
    : QObject(parent)
    , m_program(std::move(program))
    , m_folder(std::move(folder))
    , m_confinement(std::move(confinement))
    , m_recordFolder(std::move(recordFolder))
{
}

PdfHelper::~PdfHelper()
{
    if (m_child)
        m_child->disconnect(this);
}

int PdfHelper::request(const HelperProtocol::What& what)
{
    const int id = m_nextId++;
    m_open.insert(id);
    if (!m_broken.isEmpty()) {
        // Answered from the event loop, as every answer is.
        QTimer::singleShot(0, this, [this] { failAll(Failure::HelperEnded, m_broken); });
        return id;
    }
    if (!m_child) {
        m_child = new ChildProcess(this);
        connect(m_child, &ChildProcess::finished, this, [this, child = m_child] {
            readAnswers();
            if (child != m_child)
                return; // ended meanwhile by whoever was answered
            m_cpuEnded += std::max(0.0, child->cpuMilliseconds());
            m_child = nullptr;
            child->deleteLater();
            failAll(Failure::HelperEnded, QStringLiteral("the helper ended"));
        });
        connect(m_child, &ChildProcess::failedToStart, this, [this](const QString& why) {
            m_broken = QStringLiteral("tollhaven-squeeze could not be started (%1)").arg(why);
            // Whoever is answered next knows why already.
            emit failedToStart(m_broken);
            failAll(Failure::HelperEnded, m_broken);
        });
        connect(m_child, &ChildProcess::readyRead, this, &PdfHelper::readAnswers);
        m_child->start(m_program, QStringList(), m_folder, m_confinement, m_recordFolder);
    }
    if (QProcess* process = m_child->process())
        process->write(HelperProtocol::ToLine({id, what}));
    return id;
}

void PdfHelper::readAnswers()
{
    QProcess* process = m_child ? m_child->process() : nullptr;
    while (process) {
        if (!process->canReadLine()) {
            // A document cannot make an answer so large that reading it costs
            // the program its memory and minutes: the helper is ended, and
            // the job with it.
            if (process->bytesAvailable() > kLongestAnswer)
                endWith(Failure::TooLong, QString());
            return;
        }
        // Read as it comes, so no more than one pipe's worth lies beyond the
        // bound when the line ends.
        const QByteArray line = process->readLine();
        if (line.size() > kLongestAnswer + 1) {
            endWith(Failure::TooLong, QString());
            return;
        }
        const std::optional<HelperProtocol::Answer> answer = HelperProtocol::AnswerFromLine(line);
        if (!answer || m_open.erase(answer->id) == 0) {
            // Not an answer to anything asked: nothing more it says is
            // believed.
            endWith(Failure::HelperEnded, QStringLiteral("the helper's answer was not understood"));
            return;
        }
        emit answered(*answer);
        process = m_child ? m_child->process() : nullptr;
    }
}

double PdfHelper::cpuMilliseconds() const
{
    return m_cpuEnded + (m_child ? std::max(0.0, m_child->cpuMilliseconds()) : 0.0);
}

void PdfHelper::endWith(Failure failure, const QString& reason)
{
    if (m_child) {
        // What it used until now: it is not reaped before it goes.
        m_cpuEnded += std::max(0.0, m_child->cpuMilliseconds());
        m_child->disconnect(this);
        m_child->end();
        m_child->deleteLater();
        m_child = nullptr;
    }
    failAll(failure, failure == Failure::TooLong
                         ? QStringLiteral("could not be read: the helper's answer was larger "
                                          "than %1 MiB")
                               .arg(kLongestAnswer >> 20)
                         : reason);
}

void PdfHelper::end()
{
    endWith(Failure::GaveUp, QStringLiteral("the helper was ended"));
}

void PdfHelper::failAll(Failure failure, const QString& reason)
{
    // Each answer may end the helper or ask for more: the open ids are read
    // anew each time.
    while (!m_open.empty()) {
        const int id = *m_open.begin();
        m_open.erase(m_open.begin());
        emit answered(HelperProtocol::Failed(id, failure, reason));
    }
}
