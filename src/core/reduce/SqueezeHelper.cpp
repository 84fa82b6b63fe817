// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/SqueezeHelper.h"

#include "platform/Shell.h"

#include <QFile>
#include <QProcess>

#include <utility>

SqueezeHelper::SqueezeHelper(QString program, QStringList arguments, QString folder,
                             QObject* parent)
    : QObject(parent)
    , m_program(std::move(program))
    , m_arguments(std::move(arguments))
    , m_folder(std::move(folder))
{
}

SqueezeHelper::~SqueezeHelper()
{
    end();
}

bool SqueezeHelper::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

int SqueezeHelper::request(const QString& in, const QString& out)
{
    if (!isRunning()) {
        end();
        m_process = new QProcess(this);
        m_process->setProgram(m_program);
        m_process->setArguments(m_arguments);
        m_process->setWorkingDirectory(m_folder);
        m_process->setStandardErrorFile(QProcess::nullDevice());
        StartInOwnProcessGroup(*m_process);
        QProcess* process = m_process;
        connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
            if (process == m_process)
                readAnswers();
        });
        // A helper that ends by itself (a hostile file can make it run out
        // of memory) gives up whatever it still had.
        connect(process, &QProcess::finished, this, [this, process] {
            if (process != m_process)
                return;
            readAnswers();
            giveUpAll();
        });
        m_process->start();
    }
    m_process->write(QFile::encodeName(in) + '\0' + QFile::encodeName(out) + '\0');
    return m_requested++;
}

void SqueezeHelper::readAnswers()
{
    while (m_process->canReadLine()) {
        m_process->readLine();
        emit answered(m_answered++);
    }
}

void SqueezeHelper::end()
{
    if (m_process) {
        QProcess* process = std::exchange(m_process, nullptr);
        process->disconnect(this);
        EndProcessGroup(*process);
        // The kill cannot be refused; the object goes once the process is
        // reaped, which may be after this helper has gone.
        process->setParent(nullptr);
        if (process->state() == QProcess::NotRunning)
            process->deleteLater();
        else
            connect(process, &QProcess::finished, process, &QObject::deleteLater);
    }
    giveUpAll();
}

void SqueezeHelper::giveUpAll()
{
    while (m_answered < m_requested)
        emit answered(m_answered++);
}
