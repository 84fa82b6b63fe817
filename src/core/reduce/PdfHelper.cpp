// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/PdfHelper.h"

#include "platform/ChildProcess.h"

#include <QJsonDocument>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <utility>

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

int PdfHelper::request(const QJsonObject& request)
{
    const int ticket = m_requested++;
    if (!m_broken.isEmpty()) {
        // Answered from the event loop, as every answer is.
        QTimer::singleShot(0, this, [this] { giveUpAll(m_broken); });
        return ticket;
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
            giveUpAll(QStringLiteral("the helper ended"));
        });
        connect(m_child, &ChildProcess::failedToStart, this, [this](const QString& why) {
            m_broken = QStringLiteral("tollhaven-squeeze could not be started (%1)").arg(why);
            // Whoever is answered next knows why already.
            emit failedToStart(m_broken);
            giveUpAll(m_broken);
        });
        connect(m_child, &ChildProcess::readyRead, this, &PdfHelper::readAnswers);
        m_child->start(m_program, QStringList(), m_folder, m_confinement, m_recordFolder);
    }
    if (QProcess* process = m_child->process())
        process->write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    return ticket;
}

void PdfHelper::readAnswers()
{
    QProcess* process = m_child ? m_child->process() : nullptr;
    while (process) {
        if (!process->canReadLine() || m_answered >= m_requested) {
            // A document cannot make an answer so large that reading it costs
            // the program its memory and minutes: the helper is ended, and
            // the job with it.
            if (process->bytesAvailable() > kLongestAnswer)
                endTooLong();
            return;
        }
        // Read as it comes, so no more than one pipe's worth lies beyond the
        // bound when the line ends.
        const QByteArray line = process->readLine();
        if (line.size() > kLongestAnswer + 1) {
            endTooLong();
            return;
        }
        emit answered(m_answered++, QJsonDocument::fromJson(line).object());
        process = m_child ? m_child->process() : nullptr;
    }
}

double PdfHelper::cpuMilliseconds() const
{
    return m_cpuEnded + (m_child ? std::max(0.0, m_child->cpuMilliseconds()) : 0.0);
}

void PdfHelper::endTooLong()
{
    if (m_child) {
        m_cpuEnded += std::max(0.0, m_child->cpuMilliseconds());
        m_child->disconnect(this);
        m_child->end();
        m_child->deleteLater();
        m_child = nullptr;
    }
    const QString reason = QStringLiteral("could not be read: the helper's answer was larger "
                                          "than %1 MiB")
                               .arg(kLongestAnswer >> 20);
    while (m_answered < m_requested)
        emit answered(m_answered++, {{QStringLiteral("ok"), false},
                                     {QStringLiteral("reason"), reason},
                                     {QStringLiteral("tooLong"), true}});
}

void PdfHelper::end()
{
    if (m_child) {
        // What it used until now: it is not reaped before it goes.
        m_cpuEnded += std::max(0.0, m_child->cpuMilliseconds());
        m_child->disconnect(this);
        m_child->end();
        m_child->deleteLater();
        m_child = nullptr;
    }
    giveUpAll(QStringLiteral("the helper was ended"));
}

void PdfHelper::giveUpAll(const QString& reason)
{
    while (m_answered < m_requested)
        emit answered(m_answered++, {{QStringLiteral("ok"), false},
                                     {QStringLiteral("reason"), reason},
                                     {QStringLiteral("gaveUp"), true}});
}
