// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ChildProcess.h"

#include "platform/Confinement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr char kRunMarker[] = "TOLLHAVEN_RUN=";

// The run a record folder belongs to: the name of the folder it lies in.
QString runName(const QString& recordFolder)
{
    return QFileInfo(QFileInfo(recordFolder).path()).fileName();
}

// Whether the process started with the run's mark in its environment.
bool carriesMark(const QString& pid, const QByteArray& mark)
{
    QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environment.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = '\0' + environment.read(1 << 16);
    return text.contains('\0' + mark + '\0') || text.endsWith('\0' + mark);
}

// The processor time of the children reaped since the last call, in
// milliseconds. Qt reaps a child on the thread its QProcess lives on, right
// before it says "finished"; every child of the program's is read here at
// that moment, and the count starts afresh as each one starts, so what a
// call returns at a child's end is that child's own (and that of the children
// it waited for, which ours never start).
double reapedCpuMilliseconds()
{
    static std::mutex mutex;
    static double counted = 0;
    const std::lock_guard<std::mutex> lock(mutex);
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const double total = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                         + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return total - std::exchange(counted, total);
}

} // namespace

ChildProcess::ChildProcess(QObject* parent)
    : QObject(parent)
{
}

ChildProcess::~ChildProcess()
{
    end();
    forget();
}

QStringList ChildProcess::CleanEnvironment()
{
    QStringList environment{QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"),
                            QStringLiteral("LC_ALL=C"),
                            QStringLiteral("HOME=."),
                            QStringLiteral("TMPDIR=."),
                            QStringLiteral("TEMP=."),
                            QStringLiteral("TMP=."),
                            // Ghostscript writes this time instead of the clock's
                            // into dates and the file's ID, so the same input
                            // gives the same bytes; the dates the document
                            // carries are its own again once it is given back.
                            QStringLiteral("SOURCE_DATE_EPOCH=0"),
                            // The C library's allocator asks for transparent
                            // huge pages where the system gives them on
                            // request: a fifth of Ghostscript's processor time
                            // on a small document went to faulting in its
                            // memory 4 KiB at a time. Results do not change.
                            QStringLiteral("GLIBC_TUNABLES=glibc.malloc.hugetlb=1")};
    // The sanitizers' own settings, for the program's helpers in a test build.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (qEnvironmentVariableIsSet(name))
            environment.append(QString::fromLatin1(name) + QLatin1Char('=')
                               + qEnvironmentVariable(name));
    }
    return environment;
}

void ChildProcess::start(const QString& program, const QStringList& arguments,
                         const QString& folder, std::shared_ptr<const Confinement> confinement,
                         const QString& recordFolder, Errors errors)
{
    end();
    forget();
    m_cpuAtEnd = -1;
    // Whatever was reaped before is not this child's.
    reapedCpuMilliseconds();
    auto* process = new QProcess(this);
    m_process = process;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setWorkingDirectory(folder);
    QStringList environment = CleanEnvironment();
    // Marks every process of the run, wherever it goes (see EndRecordedGroups).
    if (!recordFolder.isEmpty())
        environment.append(QLatin1String(kRunMarker) + runName(recordFolder));
    process->setEnvironment(environment);
    if (errors == Errors::WithOutput)
        process->setProcessChannelMode(QProcess::MergedChannels);
    else
        process->setStandardErrorFile(QProcess::nullDevice());
    process->setChildProcessModifier([confinement] {
        ::setpgid(0, 0);
        if (confinement)
            confinement->applyInChild();
    });
    connect(process, &QProcess::started, this, [this, process, recordFolder] {
        if (process != m_process)
            return;
        m_group = pid_t(process->processId());
        if (recordFolder.isEmpty())
            return;
        m_record = recordFolder + QLatin1Char('/') + QString::number(m_group);
        const int fd
            = ::open(QFile::encodeName(m_record).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    });
    connect(process, &QProcess::finished, this,
            [this, process](int code, QProcess::ExitStatus status) {
                const double cpu = reapedCpuMilliseconds();
                if (process != m_process)
                    return;
                m_cpuAtEnd = cpu;
                // Whatever it started and left behind ends with it.
                if (m_group > 0)
                    ::kill(-m_group, SIGKILL);
                emit finished(code, status != QProcess::NormalExit);
                if (process == m_process)
                    forget();
            });
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        if (process == m_process)
            emit readyRead();
    });
    // Qt never says "finished" for a program that could not start: without
    // this, whoever waits for it would wait until its bound.
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (process != m_process || error != QProcess::FailedToStart)
            return;
        const QString why = process->errorString();
        forget();
        // Never from inside start(): the caller is not ready for it there.
        QTimer::singleShot(0, this, [this, why] { emit failedToStart(why); });
    });
    process->start();
}

bool ChildProcess::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

double ChildProcess::cpuMilliseconds() const
{
    if (!isRunning())
        return m_cpuAtEnd;
    // Not yet made: it has used nothing. (The clock of process 0 would be
    // the program's own.)
    const auto pid = pid_t(m_process->processId());
    clockid_t clock{};
    timespec used{};
    if (pid <= 0 || ::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &used) != 0)
        return 0;
    return double(used.tv_sec) * 1e3 + double(used.tv_nsec) / 1e6;
}

void ChildProcess::end()
{
    if (!isRunning())
        return;
    const auto pid = static_cast<pid_t>(m_process->processId());
    if (pid > 0) {
        ::kill(-pid, SIGKILL);
        // Should the child not have made its group yet, it ends by itself.
        ::kill(pid, SIGKILL);
    }
}

void ChildProcess::forget()
{
    m_group = 0;
    if (!m_record.isEmpty())
        QFile::remove(std::exchange(m_record, QString()));
    QProcess* process = std::exchange(m_process, nullptr);
    if (!process)
        return;
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // The kill cannot be refused; the object goes once the child is reaped,
    // which may be after its owner has gone.
    process->setParent(nullptr);
    connect(process, &QProcess::finished, process, [process] {
        // Counted here, so that the next child to end is not given it.
        reapedCpuMilliseconds();
        process->deleteLater();
    });
}

void EndRecordedGroups(const QString& recordFolder, const QString& runFolder)
{
    QSet<QByteArray> groups;
    for (const QString& name : QDir(recordFolder).entryList(QDir::Files | QDir::Hidden))
        groups.insert(name.toLatin1());
    if (groups.isEmpty())
        return;
    char* resolved = ::realpath(QFile::encodeName(runFolder).constData(), nullptr);
    if (!resolved)
        return;
    const QByteArray inside = QByteArray(resolved) + '/';
    ::free(resolved);
    const QByteArray mark = kRunMarker + QFile::encodeName(runName(recordFolder));
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : processes) {
        bool number = false;
        const int id = pid.toInt(&number);
        if (!number)
            continue;
        // One that left the run's folder, and its group too, still carries
        // the run's mark.
        if (carriesMark(pid, mark)) {
            ::kill(id, SIGKILL);
            continue;
        }
        QFile statFile(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!statFile.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid pgrp ...: the name may hold anything but ")".
        const QByteArray stat = statFile.readAll();
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 3 || !groups.contains(fields.at(2)))
            continue;
        const QByteArray cwd
            = QFile::encodeName(QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(pid)));
        if (cwd.startsWith(inside))
            ::kill(id, SIGKILL);
    }
}
