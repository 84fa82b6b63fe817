// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/ReductionEngine.h"

#include "platform/FileHelpers.h"
#include "platform/ProgramError.h"
#include "platform/Shell.h"
#include "reduce/BatchScript.h"
#include "reduce/Candidates.h"
#include "reduce/HoldingCopy.h"
#include "reduce/PdfCheck.h"
#include "reduce/ProgramFiles.h"
#include "reduce/SqueezeHelper.h"
#include "reduce/WorkArea.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const QString kWorkInput = QStringLiteral("current.pdf");
const QString kWorkOutput = QStringLiteral("reduced.pdf");
// What is kept of Ghostscript's messages, for the reason of a failed job.
constexpr qsizetype kMessageTail = 4096;

QString durationText(std::chrono::milliseconds duration)
{
    const auto ms = duration.count();
    if (ms >= 60000 && ms % 60000 == 0)
        return QStringLiteral("%1 min").arg(ms / 60000);
    if (ms >= 1000 && ms % 1000 == 0)
        return QStringLiteral("%1 s").arg(ms / 1000);
    return QStringLiteral("%1 ms").arg(ms);
}

struct Copied
{
    bool ok = false;
    QString reason;
    int pages = 0;
    qint64 size = 0;
};

// Reads the user's file once, into the job's private copy. Only a regular
// file is read: it is opened without blocking, so a named pipe or a device
// fails at once instead of stalling the job.
Copied copyInput(const QString& input, const QString& copy, const std::atomic<bool>& cancel)
{
    const int in = ::open(QFile::encodeName(input).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
        return {false, QStringLiteral("could not be opened: %1").arg(qt_error_string(errno))};
    const auto closeIn = qScopeGuard([in] { ::close(in); });
    struct stat info;
    if (::fstat(in, &info) != 0)
        return {false, QStringLiteral("could not be read: %1").arg(qt_error_string(errno))};
    if (S_ISDIR(info.st_mode))
        return {false, QStringLiteral("is a folder")};
    if (!S_ISREG(info.st_mode))
        return {false, QStringLiteral("not a regular file")};

    const int out = ::open(QFile::encodeName(copy).constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0)
        return {false, QStringLiteral("could not be copied: %1").arg(qt_error_string(errno))};
    const auto closeOut = qScopeGuard([out] { ::close(out); });
    std::vector<char> buffer(1 << 20);
    qint64 total = 0;
    for (;;) {
        if (cancel.load(std::memory_order_relaxed))
            return {false, QStringLiteral("reading it was stopped")};
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {false, QStringLiteral("could not be read: %1").arg(qt_error_string(errno))};
        if (got == 0)
            break;
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(out, buffer.data() + written, size_t(got - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return {false,
                        QStringLiteral("could not be copied: %1").arg(qt_error_string(errno))};
            written += put;
        }
        total += got;
    }
    const PdfCheck check = CheckPdf(copy, &cancel);
    if (check.outcome != PdfCheck::Outcome::Readable)
        return {false, check.reason, 0, total};
    return {true, QString(), check.pageCount, total};
}

// The line of Ghostscript's messages that says what went wrong, if any.
QString ghostscriptComplaint(const QByteArray& messages)
{
    const QList<QByteArray> lines = messages.split('\n');
    for (const QByteArray& line : lines) {
        const QString text = QString::fromUtf8(line).simplified();
        if (text.contains(QLatin1String("Error")) || text.contains(QLatin1String("Unable")))
            return text.left(100);
    }
    return QString();
}

} // namespace

struct ReductionEngine::Slot
{
    QString folder; // through the private folder's descriptor
    SqueezeHelper* squeezer = nullptr;
    bool busy = false;
    std::map<int, int> ticketOwners; // squeeze ticket -> job index
};

struct ReductionEngine::ActiveJob
{
    int index = 0;
    int slot = 0;
    ReductionJob job;
    JobResult result;
    std::shared_ptr<JobCandidates> candidates;
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    int pageCount = 0;
    QProcess* ghostscript = nullptr;
    QByteArray messages;
    QTimer* bound = nullptr;
    bool timedOut = false;
    bool ahead = true;   // not yet given to Ghostscript
    bool inSlot = false; // Ghostscript's slot is still taken by this job
    bool waitingForSqueeze = false;
    bool inputSqueezed = false; // its rewrite was asked for beside Ghostscript
    QSet<int> tickets;

    ~ActiveJob()
    {
        cancel->store(true);
        if (bound)
            bound->deleteLater();
        if (ghostscript) {
            ghostscript->disconnect();
            if (ghostscript->state() != QProcess::NotRunning) {
                EndProcessGroup(*ghostscript);
                // Reaped after the engine may have gone.
                ghostscript->setParent(nullptr);
                QObject::connect(ghostscript, &QProcess::finished, ghostscript,
                                 &QObject::deleteLater);
            } else {
                ghostscript->deleteLater();
            }
        }
    }
};

ReductionEngine::ReductionEngine(Settings settings, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
{
    qRegisterMetaType<JobResult>();
}

ReductionEngine::~ReductionEngine()
{
    stop();
    // Every task reads with the job's cancel flag set by now and returns at
    // its next read.
    m_pool.waitForDone();
}

QString ReductionEngine::runFolder() const
{
    return m_runFolder ? m_runFolder->path() : QString();
}

ReductionEngine::Start ReductionEngine::start(const QList<ReductionJob>& jobs)
{
    Start start;
    if (m_running) {
        start.refusal = QStringLiteral("A run is already under way.");
        return start;
    }
    if (!GhostscriptFound(m_settings.programFolder)) {
        start.refusal = NoGhostscriptMessage();
        return start;
    }
    try {
        m_private = std::make_unique<PrivateFolder>();
        RemoveStaleRunFolders(m_private->path());
        m_runFolder = std::make_unique<RunFolder>(m_private->path());
    } catch (const ProgramError& refused) {
        start.refusal = refused.description();
        return start;
    }
    const QString run = m_runFolder->path();
    // Ghostscript is staged once per run, and each slot sees it under its own
    // name through a link.
    start.stagingFailures = CopyPSFiles(m_settings.programFolder, run);
    const QStringList staged = QDir(run).entryList(QDir::Files | QDir::Hidden);

    ++m_runId;
    m_running = true;
    m_jobs = jobs;
    m_results.clear();
    m_results.reserve(jobs.size());
    for (int i = 0; i < jobs.size(); ++i) {
        JobResult empty;
        empty.index = i;
        empty.input = jobs[i].input;
        m_results.append(empty);
    }
    m_next = 0;
    m_ahead = 0;
    m_ready.clear();
    m_slots.clear();
    const int slotCount = std::max(1, std::min<int>(m_settings.jobs, int(jobs.size())));
    // Copies and checks of the jobs ahead, and of the jobs being finished.
    m_pool.setMaxThreadCount(2 * slotCount + 2);
    const QString helper = m_settings.programFolder + QStringLiteral("/tollhaven-squeeze");
    const bool squeeze = m_settings.losslessSqueeze && QFileInfo(helper).isExecutable();
    for (int i = 0; i < slotCount; ++i) {
        Slot slot;
        slot.folder = run + QStringLiteral("/slot-%1").arg(i);
        QDir().mkdir(slot.folder);
        for (const QString& name : staged)
            QFile::link(QStringLiteral("../") + name, slot.folder + QLatin1Char('/') + name);
        if (squeeze) {
            // It is given names in the run folder, which it works in.
            slot.squeezer = new SqueezeHelper(helper, m_settings.squeezeArguments, run, this);
            connect(slot.squeezer, &SqueezeHelper::answered, this,
                    [this, i](int ticket) { squeezeAnswered(i, ticket); });
        }
        m_slots.push_back(std::move(slot));
    }
    QTimer::singleShot(0, this, [this, id = m_runId] {
        if (id == m_runId && m_running)
            schedule();
    });
    return start;
}

void ReductionEngine::schedule()
{
    // Prepared jobs take the free slots in job order.
    for (size_t slot = 0; slot < m_slots.size() && m_running && !m_ready.empty(); ++slot) {
        if (m_slots[slot].busy)
            continue;
        const int index = *m_ready.begin();
        m_ready.erase(m_ready.begin());
        ActiveJob& job = *m_active.at(index);
        job.slot = int(slot);
        job.ahead = false;
        job.inSlot = true;
        m_slots[slot].busy = true;
        --m_ahead;
        // With a core to spare, the input's rewrite runs beside its own
        // Ghostscript.
        if (m_slots.size() < size_t(std::max(1, QThread::idealThreadCount()))) {
            requestSqueeze(job, job.candidates->inputCopy());
            job.inputSqueezed = true;
        }
        startGhostscript(job);
    }
    // The next jobs are copied and checked while Ghostscript works, so that a
    // slot never waits for them.
    while (m_running && m_next < m_jobs.size() && m_ahead < int(m_slots.size()))
        launch(m_next++);
    if (m_running && m_next >= m_jobs.size() && m_active.empty())
        endRun(false);
}

template <typename Result, typename Work, typename Then>
void ReductionEngine::offThread(ActiveJob& job, Work work, Then then)
{
    ++m_tasksOut;
    const quint64 runId = m_runId;
    const int index = job.index;
    m_pool.start([this, runId, index, work = std::move(work), then = std::move(then)]() mutable {
        Result result = work();
        QMetaObject::invokeMethod(
            this,
            [this, runId, index, result = std::move(result), then = std::move(then)]() mutable {
                taskDone();
                if (runId != m_runId)
                    return;
                const auto it = m_active.find(index);
                if (it != m_active.end())
                    then(*it->second, std::move(result));
            },
            Qt::QueuedConnection);
    });
}

void ReductionEngine::taskDone()
{
    if (--m_tasksOut == 0)
        m_retiring.clear();
}

void ReductionEngine::armBound(ActiveJob& job, std::chrono::milliseconds bound,
                               const QString& reason)
{
    if (!job.bound) {
        job.bound = new QTimer(this);
        job.bound->setSingleShot(true);
    }
    job.bound->disconnect();
    const int index = job.index;
    connect(job.bound, &QTimer::timeout, this, [this, index, reason] {
        const auto it = m_active.find(index);
        if (it == m_active.end())
            return;
        ActiveJob& late = *it->second;
        late.timedOut = true;
        late.cancel->store(true);
        if (late.ghostscript && late.ghostscript->state() != QProcess::NotRunning) {
            // Its end is handled where Ghostscript's end always is.
            EndProcessGroup(*late.ghostscript);
            return;
        }
        finish(late, JobOutcome::Failed, reason);
    });
    job.bound->start(bound);
}

void ReductionEngine::launch(int index)
{
    auto owned = std::make_unique<ActiveJob>();
    ActiveJob& job = *owned;
    job.index = index;
    job.job = m_jobs[index];
    job.result = m_results[index];
    job.ahead = true;
    ++m_ahead;
    m_active[index] = std::move(owned);
    emit jobStarted(index, job.job.input);
    if (!m_running)
        return;

    try {
        const QString holding = ClaimHoldingCopy(
            [] { return QRandomGenerator::global()->generateDouble(); }, m_private->path(),
            job.job.input);
        job.candidates = std::make_shared<JobCandidates>(
            holding, m_runFolder->path() + QStringLiteral("/job-%1").arg(index));
    } catch (const ProgramError& error) {
        finish(job, JobOutcome::Failed, error.description());
        return;
    }
    armBound(job, m_settings.readTimeLimit,
             QStringLiteral("timed out after %1 while reading it")
                 .arg(durationText(m_settings.readTimeLimit)));
    offThread<Copied>(
        job,
        [input = job.job.input, copy = job.candidates->inputCopy(), cancel = job.cancel] {
            return copyInput(input, copy, *cancel);
        },
        [this](ActiveJob& active, Copied copied) {
            afterCopy(active, copied.ok, copied.reason, copied.pages, copied.size);
        });
}

void ReductionEngine::afterCopy(ActiveJob& job, bool ok, const QString& reason, int pages,
                                qint64 size)
{
    job.bound->stop();
    job.result.sizeBefore = size;
    if (!ok) {
        finish(job, JobOutcome::Failed, reason);
        return;
    }
    job.pageCount = pages;
    job.candidates->setPageCount(pages);
    m_ready.insert(job.index);
    schedule();
}

void ReductionEngine::startGhostscript(ActiveJob& job)
{
    const Slot& slot = m_slots[size_t(job.slot)];
    const QString workInput = slot.folder + QLatin1Char('/') + kWorkInput;
    const QString workOutput = slot.folder + QLatin1Char('/') + kWorkOutput;
    QFile::remove(workInput);
    QFile::remove(workOutput);
    try {
        // Ghostscript only reads its input: the work input is the private
        // copy under a second name.
        if (::link(QFile::encodeName(job.candidates->inputCopy()).constData(),
                   QFile::encodeName(workInput).constData())
            != 0)
            throw ProgramError(QStringLiteral("could not be staged: %1").arg(qt_error_string(errno)));
        WriteTextFile(slot.folder + QLatin1Char('/') + BatchScriptName(),
                      BatchScriptText(job.job.preset));
    } catch (const ProgramError& error) {
        finish(job, JobOutcome::Failed, error.description());
        return;
    }

    auto* process = new QProcess(this);
    job.ghostscript = process;
    process->setProgram(QStringLiteral("/bin/sh"));
    process->setArguments({BatchScriptName()});
    process->setWorkingDirectory(slot.folder);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::MergedChannels);
    // Ghostscript's own temporary files go into the slot, so that they go
    // with the run folder whatever becomes of Ghostscript. Named relative to
    // the slot it works in, they follow the folder even if it is renamed.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name :
         {QStringLiteral("TMPDIR"), QStringLiteral("TEMP"), QStringLiteral("TMP")})
        environment.insert(name, QStringLiteral("."));
    process->setProcessEnvironment(environment);
    StartInOwnProcessGroup(*process);
    const int index = job.index;
    connect(process, &QProcess::readyReadStandardOutput, this, [this, index, process] {
        const auto it = m_active.find(index);
        if (it == m_active.end())
            return;
        QByteArray& messages = it->second->messages;
        messages += process->readAllStandardOutput();
        if (messages.size() > kMessageTail)
            messages = messages.right(kMessageTail);
    });
    connect(process, &QProcess::finished, this, [this, index] {
        const auto it = m_active.find(index);
        if (it != m_active.end())
            afterGhostscript(*it->second);
    });
    connect(process, &QProcess::errorOccurred, this, [this, index](QProcess::ProcessError error) {
        const auto it = m_active.find(index);
        if (error == QProcess::FailedToStart && it != m_active.end())
            finish(*it->second, JobOutcome::Failed,
                   QStringLiteral("Ghostscript could not be started"));
    });
    armBound(job, m_settings.jobTimeLimit,
             QStringLiteral("timed out after %1").arg(durationText(m_settings.jobTimeLimit)));
    process->start();
}

void ReductionEngine::afterGhostscript(ActiveJob& job)
{
    job.bound->stop();
    QProcess& process = *job.ghostscript;
    Slot& slot = m_slots[size_t(job.slot)];
    const QString workOutput = slot.folder + QLatin1Char('/') + kWorkOutput;
    const bool crashed = process.exitStatus() != QProcess::NormalExit;
    const bool written = !job.timedOut && !crashed && QFileInfo(workOutput).isFile()
                         && std::rename(QFile::encodeName(workOutput).constData(),
                                        QFile::encodeName(job.candidates->ghostscriptOutput())
                                            .constData())
                                == 0;
    QFile::remove(workOutput);
    QFile::remove(slot.folder + QLatin1Char('/') + kWorkInput);
    // The slot is free for the next job while this one is finished.
    job.inSlot = false;
    slot.busy = false;

    if (job.timedOut) {
        finish(job, JobOutcome::Failed,
               QStringLiteral("timed out after %1").arg(durationText(m_settings.jobTimeLimit)));
    } else if (!written) {
        const QString complaint = ghostscriptComplaint(job.messages);
        finish(job, JobOutcome::Failed,
               crashed              ? QStringLiteral("Ghostscript failed (it crashed)")
               : complaint.isEmpty() ? QStringLiteral("Ghostscript failed")
                                     : QStringLiteral("Ghostscript failed: ") + complaint);
    } else {
        armBound(job, m_settings.readTimeLimit,
                 QStringLiteral("timed out after %1 while checking Ghostscript's output")
                     .arg(durationText(m_settings.readTimeLimit)));
        offThread<int>(
            job,
            [output = job.candidates->ghostscriptOutput(), cancel = job.cancel] {
                const PdfCheck check = CheckPdf(output, cancel.get());
                return check.outcome == PdfCheck::Outcome::Readable ? check.pageCount : 0;
            },
            [this](ActiveJob& active, int pages) { afterOutputCheck(active, pages); });
    }
    schedule();
}

void ReductionEngine::afterOutputCheck(ActiveJob& job, int pages)
{
    job.bound->stop();
    if (pages != job.pageCount) {
        // A blank page in place of a document is Ghostscript's usual way to fail.
        finish(job, JobOutcome::Failed,
               pages == 0 ? QStringLiteral("Ghostscript's output is not a whole PDF")
                          : QStringLiteral("Ghostscript's output has %1 of %2 pages")
                                .arg(pages)
                                .arg(job.pageCount));
        return;
    }
    requestSqueeze(job, job.candidates->ghostscriptOutput());
    // When every core is busy, the input is rewritten only now, and only when
    // it can win: a lossless rewrite seldom takes half a file away, so once
    // Ghostscript has done that, the processor time is better spent on the
    // next job.
    if (!job.inputSqueezed
        && QFileInfo(job.candidates->ghostscriptOutput()).size() * 2 > job.result.sizeBefore)
        requestSqueeze(job, job.candidates->inputCopy());
    job.waitingForSqueeze = true;
    if (job.tickets.isEmpty()) {
        keepSmallest(job);
        return;
    }
    // Past the bound the helper is ended; the job keeps what it has.
    if (!job.bound)
        job.bound = new QTimer(this);
    job.bound->disconnect();
    const int index = job.index;
    const int slotIndex = job.slot;
    connect(job.bound, &QTimer::timeout, this, [this, index, slotIndex] {
        if (m_active.count(index) && m_slots[size_t(slotIndex)].squeezer)
            m_slots[size_t(slotIndex)].squeezer->end();
    });
    job.bound->start(m_settings.squeezeTimeLimit);
}

void ReductionEngine::requestSqueeze(ActiveJob& job, const QString& candidate)
{
    Slot& slot = m_slots[size_t(job.slot)];
    if (!slot.squeezer)
        return;
    // The helper works in the run folder, where the candidates lie.
    const QString name = QFileInfo(candidate).fileName();
    const int ticket = slot.squeezer->request(name, JobCandidates::squeezed(name));
    slot.ticketOwners[ticket] = job.index;
    job.tickets.insert(ticket);
}

void ReductionEngine::squeezeAnswered(int slotIndex, int ticket)
{
    if (!m_running || size_t(slotIndex) >= m_slots.size())
        return;
    Slot& slot = m_slots[size_t(slotIndex)];
    const auto owner = slot.ticketOwners.find(ticket);
    if (owner == slot.ticketOwners.end())
        return;
    const int index = owner->second;
    slot.ticketOwners.erase(owner);
    const auto it = m_active.find(index);
    if (it == m_active.end())
        return;
    ActiveJob& job = *it->second;
    job.tickets.remove(ticket);
    if (job.waitingForSqueeze && job.tickets.isEmpty()) {
        job.bound->stop();
        keepSmallest(job);
    }
}

void ReductionEngine::keepSmallest(ActiveJob& job)
{
    job.waitingForSqueeze = false;
    struct Kept
    {
        JobCandidates::Choice choice = JobCandidates::Choice::None;
        qint64 size = 0;
    };
    offThread<Kept>(
        job,
        [candidates = job.candidates, cancel = job.cancel] {
            Kept kept;
            kept.choice = candidates->keepSmallest(cancel.get());
            kept.size = QFileInfo(candidates->holding()).size();
            return kept;
        },
        [this](ActiveJob& active, Kept kept) {
            switch (kept.choice) {
            case JobCandidates::Choice::Input:
                finish(active, JobOutcome::Kept, QStringLiteral("nothing smaller was possible"),
                       kept.size);
                break;
            case JobCandidates::Choice::Smaller:
                finish(active, JobOutcome::Reduced, QString(), kept.size);
                break;
            case JobCandidates::Choice::None:
                finish(active, JobOutcome::Failed, QStringLiteral("no usable result"));
                break;
            }
        });
}

void ReductionEngine::finish(ActiveJob& job, JobOutcome outcome, const QString& reason,
                             qint64 sizeAfter)
{
    JobResult result = job.result;
    result.outcome = outcome;
    result.reason = reason;
    if (result.hasResult()) {
        result.holding = job.candidates->holding();
        result.sizeAfter = sizeAfter;
    } else if (job.candidates) {
        QFile::remove(job.candidates->holding());
    }
    if (job.ahead) {
        --m_ahead;
        m_ready.erase(job.index);
    }
    if (job.inSlot) {
        m_slots[size_t(job.slot)].busy = false;
        job.inSlot = false;
    }
    const int index = job.index;
    m_results[index] = result;
    m_active.erase(index);
    emit jobFinished(result);
    if (m_running)
        QTimer::singleShot(0, this, [this, id = m_runId] {
            if (id == m_runId && m_running)
                schedule();
        });
}

void ReductionEngine::stop()
{
    if (!m_running)
        return;
    m_running = false;
    for (Slot& slot : m_slots) {
        if (slot.squeezer) {
            slot.squeezer->disconnect(this);
            slot.squeezer->end();
            slot.squeezer->deleteLater();
        }
    }
    m_slots.clear();
    // Their processes are ended as the jobs go.
    m_ready.clear();
    m_ahead = 0;
    std::map<int, std::unique_ptr<ActiveJob>> active;
    active.swap(m_active);
    for (auto& [index, job] : active) {
        if (job->candidates)
            QFile::remove(job->candidates->holding());
    }
    active.clear();
    for (JobResult& result : m_results) {
        if (result.outcome == JobOutcome::Failed && result.reason.isEmpty()) {
            result.outcome = JobOutcome::Stopped;
            result.reason = QStringLiteral("stopped");
            emit jobFinished(result);
        }
    }
    endRun(true);
}

void ReductionEngine::endRun(bool stopped)
{
    m_running = false;
    ++m_runId;
    for (Slot& slot : m_slots) {
        if (slot.squeezer)
            slot.squeezer->deleteLater();
    }
    m_slots.clear();
    // A worker task of a stopped run may still be returning: its folder goes
    // once it has.
    if (m_tasksOut > 0)
        m_retiring.push_back(std::move(m_runFolder));
    m_runFolder.reset();
    emit runFinished(stopped);
}
