// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/ReductionEngine.h"

#include "platform/ChildProcess.h"
#include "platform/Confinement.h"
#include "platform/FileHelpers.h"
#include "platform/ProgramError.h"
#include "reduce/BatchScript.h"
#include "reduce/Candidates.h"
#include "reduce/DocumentReasons.h"
#include "reduce/GhostscriptMessages.h"
#include "reduce/HoldingCopy.h"
#include "reduce/Inventory.h"
#include "reduce/PdfHelper.h"
#include "reduce/ProgramFiles.h"
#include "reduce/TargetSearch.h"
#include "reduce/WorkArea.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const QString kWorkInput = QStringLiteral("current.pdf");
const QString kWorkOutput = QStringLiteral("reduced.pdf");
// What is kept of Ghostscript's messages, for the reason of a failed job.
constexpr qsizetype kMessageTail = 4096;
// The most kinds of problem in a file Ghostscript names that are kept.
constexpr int kMaxProblems = 64;
// Where a PDF's header may lie: readers count offsets from it.
constexpr qint64 kHeaderWindow = 1024;
#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer reserves far more address space than any limit: the
// helper built with it goes without one.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
// How long the engine, when it goes, waits for a worker task to return.
constexpr std::chrono::milliseconds kWorkerWait{2000};
// Room above the input's size for what a reader of it may write.
constexpr qint64 kFileSizeMargin = qint64(64) << 20;
// How often a job's bound looks at the progress of its step.
constexpr std::chrono::milliseconds kBoundTick{250};
// The kernel's processor-time limit of a confined process lies this far above
// the engine's own bound, which therefore ends it first and says why.
constexpr std::chrono::milliseconds kCpuLimitMargin{std::chrono::seconds(10)};
// The phases of the helper's work, as its answers name them.
const QStringList kHelperPhases{
    QStringLiteral("read"),  QStringLiteral("inventory"), QStringLiteral("text"),
    QStringLiteral("restore"), QStringLiteral("merge"),   QStringLiteral("fonts"),
    QStringLiteral("deflate"), QStringLiteral("write")};

// The processor time this thread has used, in milliseconds.
double threadCpuMilliseconds()
{
    timespec used{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return double(used.tv_sec) * 1e3 + double(used.tv_nsec) / 1e6;
}

QString durationText(std::chrono::milliseconds duration)
{
    const auto ms = duration.count();
    if (ms >= 60000 && ms % 60000 == 0)
        return QStringLiteral("%1 min").arg(ms / 60000);
    if (ms >= 1000 && ms % 1000 == 0)
        return QStringLiteral("%1 s").arg(ms / 1000);
    return QStringLiteral("%1 ms").arg(ms);
}

// Why a job whose reading of the input stopped moving was cut short.
QString stallReason(std::chrono::milliseconds limit)
{
    return QCoreApplication::translate("ReductionEngine",
                                       "timed out: reading it made no progress for %1")
        .arg(durationText(limit));
}

struct Copied
{
    QString failure; // empty when copied
    qint64 size = 0; // the user's file's size
    double cpu = 0;  // processor milliseconds the copy took
};

bool writeAll(int fd, const char* data, ssize_t length)
{
    for (ssize_t written = 0; written < length;) {
        const ssize_t put = ::write(fd, data + written, size_t(length - written));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return false;
        written += put;
    }
    return true;
}

// Reads the user's file once, into the job's private copy, from its PDF
// header on: Ghostscript then meets a file that is a PDF from its first byte
// and never runs what lies before the header as PostScript. A file with no
// header near its start is not copied at all. Only a regular file is read: it
// is opened without blocking, so a named pipe or a device fails at once.
Copied copyInput(const QString& input, const QString& copy, const std::atomic<bool>& cancel,
                 std::atomic<qint64>& copied)
{
    const int in = ::open(QFile::encodeName(input).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
        return {QCoreApplication::translate("ReductionEngine", "could not be opened: %1")
                    .arg(qt_error_string(errno))};
    const auto closeIn = qScopeGuard([in] { ::close(in); });
    struct stat info;
    if (::fstat(in, &info) != 0)
        return {QCoreApplication::translate("ReductionEngine", "could not be read: %1")
                    .arg(qt_error_string(errno))};
    if (S_ISDIR(info.st_mode))
        return {QCoreApplication::translate("ReductionEngine", "is a folder")};
    if (!S_ISREG(info.st_mode))
        return {QCoreApplication::translate("ReductionEngine", "not a regular file")};
    const qint64 size = info.st_size;

    std::vector<char> buffer(1 << 20);
    ssize_t got = ::pread(in, buffer.data(), size_t(kHeaderWindow), 0);
    if (got < 0)
        return {QCoreApplication::translate("ReductionEngine", "could not be read: %1")
                    .arg(qt_error_string(errno)),
                size};
    const QByteArray start = QByteArray::fromRawData(buffer.data(), qsizetype(got));
    const qsizetype header = start.indexOf("%PDF-");
    if (header < 0)
        return {QCoreApplication::translate("ReductionEngine", "not a PDF file"), size};
    if (::lseek(in, off_t(header), SEEK_SET) < 0)
        return {QCoreApplication::translate("ReductionEngine", "could not be read: %1")
                    .arg(qt_error_string(errno)),
                size};

    const int out = ::open(QFile::encodeName(copy).constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0)
        return {QCoreApplication::translate("ReductionEngine", "could not be copied: %1")
                    .arg(qt_error_string(errno)),
                size};
    const auto closeOut = qScopeGuard([out] { ::close(out); });
    for (;;) {
        if (cancel.load(std::memory_order_relaxed))
            return {QCoreApplication::translate("ReductionEngine", "reading it was stopped"), size};
        got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {QCoreApplication::translate("ReductionEngine", "could not be read: %1")
                        .arg(qt_error_string(errno)),
                    size};
        if (got == 0)
            break;
        if (!writeAll(out, buffer.data(), got))
            return {QCoreApplication::translate("ReductionEngine", "could not be copied: %1")
                        .arg(qt_error_string(errno)),
                    size};
        copied.fetch_add(got, std::memory_order_relaxed);
    }
    return {QString(), size};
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

int recipeIndex(Recipe::Step step)
{
    const QList<Recipe>& recipes = JobRecipes();
    return int(std::find_if(recipes.begin(), recipes.end(),
                            [step](const Recipe& recipe) { return recipe.step == step; })
               - recipes.begin());
}

int recipeIndex(const QString& name)
{
    const QList<Recipe>& recipes = JobRecipes();
    return int(std::find_if(recipes.begin(), recipes.end(),
                            [&name](const Recipe& recipe) { return recipe.name == name; })
               - recipes.begin());
}

qint64 memoryShare(qint64 limit, int slots)
{
    if (limit > 0)
        return limit;
    const qint64 physical = qint64(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
    // A Ghostscript and a helper for each slot, and room for everything else.
    constexpr qint64 kGiB = qint64(1) << 30;
    return std::clamp<qint64>(physical / (2 * slots + 1), kGiB, 8 * kGiB);
}

} // namespace

enum class ReductionEngine::Phase {
    Copying,        // the user's file is read into the private copy
    Checking,       // the helper reads the copy's structure
    WaitingForSlot, // checked; Ghostscript's turn is next
    Ghostscript,    // Ghostscript works on it in a slot
    Finishing,      // the helper makes and checks the other candidates
    Choosing,       // the smallest whole candidate becomes the holding copy
};

struct ReductionEngine::Slot
{
    bool busy = false;
};

struct ReductionEngine::ActiveJob
{
    // What a helper request was for.
    struct Ticket
    {
        enum class Kind { CheckInput, Make, Check } kind = Kind::CheckInput;
        int recipe = 0;
    };
    // One recipe's candidate as the job makes it.
    struct Made
    {
        bool asked = false;    // its making was asked for
        bool made = false;     // the file is there
        bool checking = false; // the final check was asked for
        bool judged = false;   // its report is complete
        CandidateReport report;
    };

    int index = 0;
    int slot = -1;
    Phase phase = Phase::Copying;
    ReductionJob job;
    JobResult result;
    QString holding;
    QString folder; // the job's own folder in the run folder
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    int pageCount = 0;
    PdfInventory inventory; // what the input carries, that every candidate must keep
    QStringList restored;   // what Ghostscript's output was given back
    QString encryption;     // how the input is encrypted; every candidate must be so too
    QJsonArray text;        // a digest of each page's words, that Ghostscript's must match
    int blackPage = -1;     // the first page Ghostscript would turn black
    QString keptAsIs;       // why the input is kept without trying Ghostscript
    qint64 rewriteTarget = -1; // the size the input's lossless rewrite must come under
    ChildProcess* ghostscript = nullptr;
    PdfHelper* helper = nullptr;
    QByteArray messages;
    QByteArray pending;          // a line of Ghostscript's output not yet complete
    QList<QByteArray> problems;  // each kind of problem Ghostscript named, once
    // Looks at the progress of the job's step while a bound is armed.
    QTimer* bound = nullptr;
    std::chrono::milliseconds cpuBound{0}; // processor time the step may take; 0: no bound
    double boundFrom = 0;                  // the processor time when the bound was armed
    double progress = -1;                  // what the step had done when last looked at
    QElapsedTimer sinceProgress;           // since it last did more
    QString cpuReason;                     // why the step is cut short, past its bound
    QString stallReason;                   // why, without progress
    QString cutReason;                     // why it was cut short
    // Bytes of the private copy written so far.
    std::shared_ptr<std::atomic<qint64>> copied = std::make_shared<std::atomic<qint64>>(0);
    bool timedOut = false;
    bool cutShort = false; // a candidate was given up at the bound
    std::map<int, Ticket> tickets;
    std::vector<Made> candidates;
    // With a target size: the Ghostscript runs judged so far, each with the
    // recipe and file of its smallest whole candidate, kept aside.
    struct Tried
    {
        TargetTry tried;
        int recipe = -1;
        QString file;
        QStringList restored;
    };
    std::vector<Tried> tries;
    ImageSettings images; // what the job's Ghostscript run is given

    // What the step under way has done: the bytes read for the copy; else
    // the processor time of the process at work, which a busy machine slows
    // but does not add to.
    double progressNow() const
    {
        if (phase == Phase::Copying)
            return double(copied->load(std::memory_order_relaxed));
        if (phase == Phase::Ghostscript)
            return ghostscript ? std::max(0.0, ghostscript->cpuMilliseconds()) : 0.0;
        return helper ? helper->cpuMilliseconds() : 0.0;
    }

    QString inputCopy() const { return folder + QStringLiteral("/input.pdf"); }
    QString work() const { return folder + QStringLiteral("/work"); }
    QString candidatePath(int recipe) const
    {
        const Recipe& made = JobRecipes().at(recipe);
        return made.step == Recipe::Step::Input ? inputCopy()
                                                : work() + QLatin1Char('/') + made.file;
    }
    // Its name as the helper, working in work/, sees it.
    QString helperName(int recipe) const
    {
        const Recipe& made = JobRecipes().at(recipe);
        return made.step == Recipe::Step::Input ? QStringLiteral("../input.pdf") : made.file;
    }

    ~ActiveJob()
    {
        cancel->store(true);
        if (bound)
            bound->deleteLater();
        // Both end with their whole process group; the children are reaped
        // after the job has gone. Either may be the one telling of its end.
        if (ghostscript) {
            ghostscript->disconnect();
            ghostscript->end();
            ghostscript->deleteLater();
        }
        if (helper) {
            helper->disconnect();
            helper->end();
            helper->deleteLater();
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
    // its next read; one stuck in the system (an open() on a hung network
    // mount) is left behind, and its result goes nowhere.
    {
        const std::lock_guard<std::mutex> lock(m_lifeline->mutex);
        m_lifeline->alive = false;
    }
    if (!m_pool->waitForDone(int(kWorkerWait.count())))
        (void)m_pool.release();
}

QString ReductionEngine::runFolder() const
{
    return m_runFolder ? m_runFolder->path() : QString();
}

QString ReductionEngine::ghostscriptFolder(int index) const
{
    return m_runFolder->path() + QStringLiteral("/gs-%1").arg(index);
}

QString ReductionEngine::jobFolder(int index) const
{
    return m_runFolder->path() + QStringLiteral("/job-%1").arg(index);
}

QString ReductionEngine::recordFolder() const
{
    return m_runFolder->path() + QStringLiteral("/groups");
}

std::shared_ptr<const Confinement>
ReductionEngine::confine(const QStringList& readable, const QString& writable, qint64 fileSize,
                         std::chrono::milliseconds cpu, bool limitMemory)
{
    ConfinementRules rules;
    rules.readable = SystemReadableFolders() + readable;
    // The program's own files, as they are and where their links lead.
    rules.readable.append(m_settings.programFolder);
    rules.readable.append(QFileInfo(m_settings.programFolder).canonicalFilePath());
    rules.readable.append(QFileInfo(helperProgram()).canonicalFilePath());
    rules.writable = writable;
    if (limitMemory)
        rules.addressSpace = memoryShare(m_settings.memoryLimit, int(m_slots.size()));
    rules.fileSize = fileSize + kFileSizeMargin;
    rules.cpuSeconds = int(std::max<qint64>(1, (cpu.count() + 999) / 1000));
    return std::make_shared<const Confinement>(rules);
}

ReductionEngine::Start ReductionEngine::start(const QList<ReductionJob>& jobs)
{
    Start start;
    if (m_running) {
        start.refusal
            = QCoreApplication::translate("ReductionEngine", "A run is already under way.");
        return start;
    }
    for (const ReductionJob& job : jobs) {
        if (!IsPresetWord(job.preset)) {
            start.refusal = QCoreApplication::translate("ReductionEngine",
                                                        "\"%1\" is not a compression method.")
                                .arg(job.preset);
            return start;
        }
    }
    if (!m_settings.checkOnly && !GhostscriptFound(m_settings.programFolder)) {
        start.refusal = NoGhostscriptMessage();
        return start;
    }
    // The last run's holding copies go with its folder, once no worker task
    // of it can still be writing there.
    if (m_tasksOut > 0)
        m_retiring.push_back(std::move(m_runFolder));
    m_runFolder.reset();
    m_helperBroken.clear();
    try {
        m_private = std::make_unique<PrivateFolder>();
        RemoveStaleRunFolders(m_private->path());
        m_runFolder = std::make_unique<RunFolder>(m_private->path());
    } catch (const ProgramError& refused) {
        start.refusal = refused.description();
        return start;
    }
    const QString run = m_runFolder->path();
    QDir().mkdir(recordFolder());
    QDir().mkdir(run + QStringLiteral("/holding"));
    // Ghostscript is staged once per run, and each job's Ghostscript sees it
    // under its own name through a link.
    if (!m_settings.checkOnly)
        start.stagingFailures = CopyPSFiles(m_settings.programFolder, run);
    m_staged = QDir(run).entryList(QDir::Files | QDir::Hidden);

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
    m_slots.assign(size_t(std::max(1, std::min<int>(m_settings.jobs, int(jobs.size())))), Slot());
    // Copies of the jobs ahead, and the last steps of the jobs being finished.
    m_pool->setMaxThreadCount(2 * int(m_slots.size()) + 2);
    m_confined = ConfinementWanted();
    const QString unconfined = UnconfinedNotice();
    QTimer::singleShot(0, this, [this, id = m_runId, unconfined] {
        if (id != m_runId || !m_running)
            return;
        if (!unconfined.isEmpty())
            emit notice(unconfined);
        schedule();
    });
    return start;
}

void ReductionEngine::moveTo(ActiveJob& job, Phase phase)
{
    job.phase = phase;
    switch (phase) {
    case Phase::Copying:
    case Phase::Checking:
        break;
    case Phase::WaitingForSlot:
        m_ready.insert(job.index);
        break;
    case Phase::Ghostscript:
        m_ready.erase(job.index);
        --m_ahead;
        m_slots[size_t(job.slot)].busy = true;
        break;
    case Phase::Finishing:
    case Phase::Choosing:
        if (job.slot >= 0) {
            m_slots[size_t(std::exchange(job.slot, -1))].busy = false;
            // The slot is free for the next job while this one is finished.
            QTimer::singleShot(0, this, [this, id = m_runId] {
                if (id == m_runId && m_running)
                    schedule();
            });
        }
        break;
    }
}

void ReductionEngine::schedule()
{
    // Checked jobs take the free slots in job order.
    for (size_t slot = 0; slot < m_slots.size() && m_running && !m_ready.empty(); ++slot) {
        if (m_slots[slot].busy)
            continue;
        ActiveJob& job = *m_active.at(*m_ready.begin());
        job.slot = int(slot);
        moveTo(job, Phase::Ghostscript);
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
    m_pool->start([this, lifeline = m_lifeline, runId, index, work = std::move(work),
                   then = std::move(then)]() mutable {
        Result result = work();
        // The engine may have gone while the work went on.
        const std::lock_guard<std::mutex> lock(lifeline->mutex);
        if (!lifeline->alive)
            return;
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
    if (--m_tasksOut > 0)
        return;
    m_retiring.clear();
    if (!m_running)
        clearRunFolder();
}

void ReductionEngine::armBound(ActiveJob& job, std::chrono::milliseconds cpu,
                               const QString& cpuReason, const QString& stallReason)
{
    if (!job.bound) {
        job.bound = new QTimer(this);
        job.bound->setInterval(kBoundTick);
        connect(job.bound, &QTimer::timeout, this, [this, index = job.index] { checkBound(index); });
    }
    job.cpuBound = cpu;
    job.cpuReason = cpuReason;
    job.stallReason = stallReason;
    job.progress = job.boundFrom = job.progressNow();
    job.sinceProgress.start();
    job.bound->start();
}

void ReductionEngine::checkBound(int index)
{
    const auto it = m_active.find(index);
    if (it == m_active.end())
        return;
    ActiveJob& job = *it->second;
    const double now = job.progressNow();
    if (now > job.progress) {
        job.progress = now;
        job.sinceProgress.restart();
    }
    if (job.cpuBound.count() > 0 && now - job.boundFrom > double(job.cpuBound.count()))
        job.cutReason = job.cpuReason;
    else if (job.sinceProgress.hasExpired(m_settings.stallTimeLimit.count()))
        job.cutReason = job.stallReason;
    else
        return;
    job.bound->stop();
    job.timedOut = true;
    job.cancel->store(true);
    if (job.phase == Phase::Ghostscript && job.ghostscript) {
        // Its end is handled where Ghostscript's end always is.
        job.ghostscript->end();
        return;
    }
    if (job.phase == Phase::Finishing) {
        // The job keeps what it has: every open request is given up.
        job.helper->end();
        return;
    }
    finish(job, JobOutcome::Failed, job.cutReason);
}

void ReductionEngine::launch(int index)
{
    auto owned = std::make_unique<ActiveJob>();
    ActiveJob& job = *owned;
    job.index = index;
    job.job = m_jobs[index];
    job.result = m_results[index];
    job.folder = jobFolder(index);
    job.candidates.resize(size_t(JobRecipes().size()));
    job.images = m_settings.images;
    for (int i = 0; i < JobRecipes().size(); ++i)
        job.candidates[size_t(i)].report.recipe = JobRecipes().at(i).name;
    ++m_ahead;
    m_active[index] = std::move(owned);
    moveTo(job, Phase::Copying);

    try {
        job.holding
            = ClaimHoldingCopy([] { return QRandomGenerator::global()->generateDouble(); },
                               m_runFolder->path() + QStringLiteral("/holding"), job.job.input);
        if (!QDir().mkpath(job.work()))
            throw ProgramError(QCoreApplication::translate("ReductionEngine",
                                                           "its work folder could not be made"));
    } catch (const ProgramError& error) {
        finish(job, JobOutcome::Failed, error.description());
        return;
    }
    // Reading the user's file takes no processor time worth bounding, but
    // it may hang (a network folder gone away).
    armBound(job, std::chrono::milliseconds(0), QString(), stallReason(m_settings.stallTimeLimit));
    offThread<Copied>(
        job,
        [input = job.job.input, copy = job.inputCopy(), cancel = job.cancel,
         copied = job.copied] {
            const double before = threadCpuMilliseconds();
            Copied done = copyInput(input, copy, *cancel, *copied);
            done.cpu = threadCpuMilliseconds() - before;
            return done;
        },
        [this](ActiveJob& active, Copied copied) {
            active.result.cpu[QStringLiteral("copy")] = copied.cpu;
            afterCopy(active, copied.failure, copied.size);
        });
}

void ReductionEngine::afterCopy(ActiveJob& job, const QString& failure, qint64 size)
{
    job.result.sizeBefore = size;
    if (!failure.isEmpty()) {
        finish(job, JobOutcome::Failed, failure);
        return;
    }
    ActiveJob::Made& input = job.candidates[size_t(recipeIndex(Recipe::Step::Input))];
    input.asked = input.made = input.checking = input.judged = true;
    input.report.size = QFileInfo(job.inputCopy()).size();
    if (!m_helperBroken.isEmpty()) {
        finish(job, JobOutcome::Failed,
               QCoreApplication::translate("ReductionEngine", "could not be checked: ")
                   + m_helperBroken);
        return;
    }
    if (!startHelper(job))
        return;
    moveTo(job, Phase::Checking);
    const int ticket = job.helper->request({{QStringLiteral("do"), QStringLiteral("check")},
                                            {QStringLiteral("file"), job.helperName(0)},
                                            {QStringLiteral("text"), true}});
    job.tickets[ticket] = {ActiveJob::Ticket::Kind::CheckInput, 0};
    armBound(job, m_settings.readTimeLimit,
             QCoreApplication::translate("ReductionEngine", "timed out after %1 while reading it")
                 .arg(durationText(m_settings.readTimeLimit)),
             stallReason(m_settings.stallTimeLimit));
}

QString ReductionEngine::helperProgram() const
{
    return m_settings.programFolder + QStringLiteral("/tollhaven-squeeze");
}

bool ReductionEngine::startHelper(ActiveJob& job)
{
    const QString program = helperProgram();
    std::shared_ptr<const Confinement> confinement;
    try {
        // With a target size it finishes each of the job's Ghostscript runs.
        confinement = confine({job.inputCopy()}, job.work(), job.result.sizeBefore * 2,
                              m_settings.readTimeLimit
                                  + m_settings.squeezeTimeLimit
                                        * (m_settings.targetSize > 0 ? kTargetRuns : 1)
                                  + kCpuLimitMargin,
                              !kSanitized);
    } catch (const ProgramError& error) {
        finish(job, JobOutcome::Failed, error.description());
        return false;
    }
    job.helper = new PdfHelper(program, job.work(), confinement, recordFolder(), this);
    const int index = job.index;
    connect(job.helper, &PdfHelper::answered, this,
            [this, index](int ticket, const QJsonObject& answer) {
                helperAnswered(index, ticket, answer);
            });
    connect(job.helper, &PdfHelper::failedToStart, this, [this](const QString& why) {
        // Said once a run; every later job fails at once without trying.
        if (m_helperBroken.isEmpty()) {
            m_helperBroken = why;
            emit notice(why);
        }
    });
    return true;
}

void ReductionEngine::helperAnswered(int index, int ticket, const QJsonObject& answer)
{
    const auto it = m_active.find(index);
    if (it == m_active.end())
        return;
    ActiveJob& job = *it->second;
    const auto owner = job.tickets.find(ticket);
    if (owner == job.tickets.end())
        return;
    const ActiveJob::Ticket what = owner->second;
    job.tickets.erase(owner);
    // The helper's own account of where its processor time went.
    const QJsonObject cpu = answer.value(QLatin1String("cpu")).toObject();
    for (const QString& phase : kHelperPhases) {
        const double ms = cpu.value(phase).toDouble();
        if (ms > 0)
            job.result.cpu[phase] += ms;
    }
    if (answer.value(QLatin1String("tooLong")).toBool()) {
        finish(job, JobOutcome::Failed, answer.value(QLatin1String("reason")).toString());
        return;
    }
    const bool ok = answer.value(QLatin1String("ok")).toBool();
    if (what.kind != ActiveJob::Ticket::Kind::CheckInput && job.timedOut
        && answer.value(QLatin1String("gaveUp")).toBool()) {
        // Ended at the bound: it says nothing of the candidate, which is
        // simply not there.
        ActiveJob::Made& made = job.candidates[size_t(what.recipe)];
        made.made = false;
        made.judged = true;
        job.cutShort = true;
        if (job.phase == Phase::Finishing)
            makeCandidates(job);
        return;
    }
    switch (what.kind) {
    case ActiveJob::Ticket::Kind::CheckInput:
        afterInputCheck(job, answer);
        return;
    case ActiveJob::Ticket::Kind::Make: {
        ActiveJob::Made& made = job.candidates[size_t(what.recipe)];
        made.made = ok && QFileInfo(job.candidatePath(what.recipe)).isFile();
        made.judged = !made.made;
        if (made.made && JobRecipes().at(what.recipe).step == Recipe::Step::Restore)
            job.restored = answer.value(QLatin1String("restored")).toVariant().toStringList();
        break;
    }
    case ActiveJob::Ticket::Kind::Check: {
        ActiveJob::Made& made = job.candidates[size_t(what.recipe)];
        const Recipe& recipe = JobRecipes().at(what.recipe);
        const QString whose
            = recipe.lossless
                  ? QCoreApplication::translate("ReductionEngine", "the lossless rewrite")
                  : QCoreApplication::translate("ReductionEngine", "Ghostscript's output");
        const int pages = answer.value(QLatin1String("pages")).toInt();
        made.judged = true;
        made.report.size = QFileInfo(job.candidatePath(what.recipe)).size();
        if (!ok) {
            made.report.unusable
                = whose + QCoreApplication::translate("ReductionEngine", " is not a whole PDF");
        } else if (pages != job.pageCount) {
            made.report.unusable
                = whose
                  + QCoreApplication::translate("ReductionEngine", " has %1 of %2 pages")
                        .arg(pages)
                        .arg(job.pageCount);
        } else {
            QStringList missing = MissingFeatures(
                job.inventory,
                InventoryFromJson(answer.value(QLatin1String("inventory")).toObject()));
            if (answer.value(QLatin1String("encryption")).toString() != job.encryption)
                missing.append(
                    QCoreApplication::translate("ReductionEngine", "encryption and permissions"));
            const QJsonValue text = answer.value(QLatin1String("text"));
            const QJsonValue black = answer.value(QLatin1String("blackPage"));
            if (missing.isEmpty() && text.isArray() && text.toArray() != job.text)
                made.report.unusable = TextChangedReason();
            else if (missing.isEmpty() && black.isDouble())
                made.report.unusable = BlackInGhostscriptReason(black.toInt());
            else if (!missing.isEmpty())
                made.report.unusable
                    = recipe.lossless
                          ? QCoreApplication::translate("ReductionEngine",
                                                        "the lossless rewrite would have lost the ")
                                + missing.join(QStringLiteral(", "))
                          : LostFeaturesReason(missing);
        }
        break;
    }
    }
    if (job.phase == Phase::Finishing)
        makeCandidates(job);
}

void ReductionEngine::afterInputCheck(ActiveJob& job, const QJsonObject& answer)
{
    job.bound->stop();
    if (!answer.value(QLatin1String("ok")).toBool()) {
        QString reason = answer.value(QLatin1String("reason")).toString();
        // Without "password" the answer is not the helper's own: it never
        // started, or the document made it crash. (At the bound the job ends
        // without waiting for this answer.)
        if (!answer.contains(QLatin1String("password")))
            reason = m_helperBroken.isEmpty() ? QCoreApplication::translate(
                         "ReductionEngine", "could not be read: its structure made the reader fail")
                                              : QCoreApplication::translate(
                                                    "ReductionEngine", "could not be checked: ")
                                                    + m_helperBroken;
        finish(job, JobOutcome::Failed, reason);
        return;
    }
    if (m_settings.checkOnly) {
        finish(job, JobOutcome::Skipped, QStringLiteral("checked"));
        return;
    }
    job.pageCount = answer.value(QLatin1String("pages")).toInt();
    job.inventory = InventoryFromJson(answer.value(QLatin1String("inventory")).toObject());
    job.encryption = answer.value(QLatin1String("encryption")).toString();
    job.text = answer.value(QLatin1String("text")).toArray();
    job.blackPage = answer.value(QLatin1String("blackPage")).toInt(-1);
    if (answer.value(QLatin1String("signed")).toBool()) {
        // Any rewrite moves what the signature covers: the input is kept
        // as it is, without Ghostscript.
        job.keptAsIs = SignedReason();
        for (int i = 0; i < JobRecipes().size(); ++i) {
            if (JobRecipes().at(i).step != Recipe::Step::Input)
                job.candidates[size_t(i)].asked = job.candidates[size_t(i)].judged = true;
        }
        --m_ahead;
        moveTo(job, Phase::Finishing);
        makeCandidates(job);
        return;
    }
    moveTo(job, Phase::WaitingForSlot);
    schedule();
}

void ReductionEngine::startGhostscript(ActiveJob& job)
{
    // A fresh folder for each job's Ghostscript, made now and removed when it
    // ends: nothing one document leaves there can touch another's files.
    const QString slot = ghostscriptFolder(job.index);
    const QString workInput = slot + QLatin1Char('/') + kWorkInput;
    std::shared_ptr<const Confinement> confinement;
    try {
        if (!QDir().mkdir(slot))
            throw ProgramError(
                QCoreApplication::translate("ReductionEngine", "could not be staged"));
        for (const QString& name : std::as_const(m_staged))
            QFile::link(QStringLiteral("../") + name, slot + QLatin1Char('/') + name);
        // Ghostscript reads the private copy where it lies, and may write
        // only in its own folder.
        if (!QFile::link(QStringLiteral("../job-%1/input.pdf").arg(job.index), workInput))
            throw ProgramError(
                QCoreApplication::translate("ReductionEngine", "could not be staged"));
        // For a person to read: what Ghostscript is told, as a script would.
        // Nothing runs it, and Ghostscript cannot write where it lies.
        const QString script = slot + QLatin1Char('.') + BatchScriptName();
        WriteTextFile(script, BatchScriptText(job.job.preset));
        QFile::setPermissions(script, QFileDevice::ReadOwner);
        QStringList readable{job.inputCopy()};
        for (const QString& name : std::as_const(m_staged))
            readable.append(m_runFolder->path() + QLatin1Char('/') + name);
        confinement
            = confine(readable, slot, job.result.sizeBefore * 2,
                      m_settings.jobTimeLimit + kCpuLimitMargin, true);
    } catch (const ProgramError& error) {
        finish(job, JobOutcome::Failed, error.description());
        return;
    }

    job.ghostscript = new ChildProcess(this);
    const int index = job.index;
    connect(job.ghostscript, &ChildProcess::readyRead, this, [this, index] {
        const auto it = m_active.find(index);
        if (it != m_active.end())
            readGhostscript(*it->second);
    });
    connect(job.ghostscript, &ChildProcess::finished, this, [this, index](int code, bool crashed) {
        const auto it = m_active.find(index);
        if (it != m_active.end())
            afterGhostscript(*it->second, code, crashed);
    });
    connect(job.ghostscript, &ChildProcess::failedToStart, this, [this, index] {
        const auto it = m_active.find(index);
        if (it != m_active.end())
            finish(
                *it->second, JobOutcome::Failed,
                QCoreApplication::translate("ReductionEngine", "Ghostscript could not be started"));
    });
    armBound(job, m_settings.jobTimeLimit,
             QCoreApplication::translate("ReductionEngine", "timed out after %1")
                 .arg(durationText(m_settings.jobTimeLimit)),
             QCoreApplication::translate("ReductionEngine",
                                         "timed out: Ghostscript made no progress for %1")
                 .arg(durationText(m_settings.stallTimeLimit)));
    // Its messages on either channel: errors, warnings and page progress.
    job.ghostscript->start(QStringLiteral("./gs"),
                           GhostscriptArguments(job.job.preset, job.images), slot,
                           confinement, recordFolder(), ChildProcess::Errors::WithOutput);
    emit jobStarted(job.index, job.job.input);
}

void ReductionEngine::readGhostscript(ActiveJob& job)
{
    const QByteArray output = job.ghostscript->process()->readAllStandardOutput();
    job.messages += output;
    if (job.messages.size() > kMessageTail)
        job.messages = job.messages.right(kMessageTail);
    // "Page 40" as Ghostscript begins each page.
    job.pending += output;
    const qsizetype lastLine = job.pending.lastIndexOf('\n');
    if (lastLine < 0) {
        if (job.pending.size() > kMessageTail)
            job.pending.clear();
        return;
    }
    const QList<QByteArray> lines = job.pending.left(lastLine).split('\n');
    job.pending = job.pending.mid(lastLine + 1);
    for (const QByteArray& line : lines) {
        // Named once each, early, and judged at the end.
        const QByteArray problem = GhostscriptProblemIn(line);
        if (!problem.isEmpty() && job.problems.size() < kMaxProblems
            && !job.problems.contains(problem))
            job.problems.append(problem);
        if (!line.startsWith("Page "))
            continue;
        bool number = false;
        const int page = line.mid(5).trimmed().toInt(&number);
        if (number && page > 0 && page <= job.pageCount)
            emit jobProgress(job.index, page, job.pageCount);
    }
}

void ReductionEngine::afterGhostscript(ActiveJob& job, int exitCode, bool crashed)
{
    job.bound->stop();
    job.result.cpu[QStringLiteral("ghostscript")] += std::max(0.0, job.ghostscript->cpuMilliseconds());
    job.ghostscript->deleteLater();
    job.ghostscript = nullptr;
    const QString slot = ghostscriptFolder(job.index);
    const QString workOutput = slot + QLatin1Char('/') + kWorkOutput;
    const int gs = recipeIndex(Recipe::Step::Ghostscript);
    const bool written = !job.timedOut && !crashed && exitCode == 0
                         && QFileInfo(workOutput).isFile()
                         && std::rename(QFile::encodeName(workOutput).constData(),
                                        QFile::encodeName(job.candidatePath(gs)).constData())
                                == 0;
    // Every process of it has ended: its folder goes with whatever it left.
    QDir(slot).removeRecursively();
    QFile::remove(slot + QLatin1Char('.') + BatchScriptName());

    if ((job.timedOut || !written) && !job.tries.empty()) {
        // A further run for the target size that failed: the job keeps the
        // best of the runs before it.
        for (int i = 0; i < JobRecipes().size(); ++i) {
            ActiveJob::Made& made = job.candidates[size_t(i)];
            if (!JobRecipes().at(i).lossless)
                made.asked = made.checking = made.judged = true;
        }
        moveTo(job, Phase::Finishing);
        makeCandidates(job);
        return;
    }
    if (job.timedOut) {
        finish(job, JobOutcome::Failed, job.cutReason);
        return;
    }
    ActiveJob::Made& output = job.candidates[size_t(gs)];
    // Judged through what is made of it.
    output.asked = output.made = output.checking = output.judged = true;
    QString problem;
    if (!written) {
        // It crashed or ended with an error: as with an output that is not
        // whole, the input or its lossless rewrite is kept, and says why.
        const QString complaint = ghostscriptComplaint(job.messages);
        problem = crashed ? QCoreApplication::translate("ReductionEngine",
                                                        "Ghostscript failed (it crashed)")
                  : complaint.isEmpty()
                      ? QCoreApplication::translate("ReductionEngine", "Ghostscript failed")
                      : QCoreApplication::translate("ReductionEngine", "Ghostscript failed: ")
                            + complaint;
    } else if (job.blackPage >= 0) {
        // Where the input paints with a colour Ghostscript takes for black,
        // its output draws that black for every reader.
        problem = BlackInGhostscriptReason(job.blackPage);
    } else {
        problem = GhostscriptProblem(job.problems, job.messages.contains("This file had errors"));
    }
    if (!problem.isEmpty()) {
        output.report.size = written ? QFileInfo(job.candidatePath(gs)).size() : 0;
        output.report.unusable = problem;
    }
    moveTo(job, Phase::Finishing);
    emit jobChecking(job.index);
    // Past the bound the helper is ended; the job keeps what it has.
    armBound(job, m_settings.squeezeTimeLimit,
             QCoreApplication::translate("ReductionEngine", "its last steps were stopped after %1")
                 .arg(durationText(m_settings.squeezeTimeLimit)),
             QCoreApplication::translate(
                 "ReductionEngine", "its last steps were stopped: they made no progress for %1")
                 .arg(durationText(m_settings.stallTimeLimit)));
    makeCandidates(job);
}

void ReductionEngine::requestCandidate(ActiveJob& job, int recipe)
{
    ActiveJob::Made& made = job.candidates[size_t(recipe)];
    const Recipe& how = JobRecipes().at(recipe);
    if (made.asked || (how.step != Recipe::Step::Rewrite && how.step != Recipe::Step::Restore))
        return;
    made.asked = true;
    if ((!m_settings.losslessSqueeze && how.step == Recipe::Step::Rewrite) || job.timedOut) {
        made.judged = true;
        return;
    }
    const int from = recipeIndex(how.from);
    const int input = recipeIndex(Recipe::Step::Input);
    QJsonObject request
        = how.step == Recipe::Step::Rewrite
              ? QJsonObject{{QStringLiteral("do"), QStringLiteral("rewrite")},
                            {QStringLiteral("in"), job.helperName(from)},
                            {QStringLiteral("out"), job.helperName(recipe)}}
              : QJsonObject{{QStringLiteral("do"), QStringLiteral("restore")},
                            {QStringLiteral("from"), job.helperName(input)},
                            {QStringLiteral("onto"), job.helperName(from)},
                            {QStringLiteral("out"), job.helperName(recipe)}};
    // The input's rewrite is not made where a first pass shows it cannot win.
    if (how.lossless && how.step == Recipe::Step::Rewrite && job.rewriteTarget >= 0)
        request.insert(QStringLiteral("beat"), job.rewriteTarget);
    const int make = job.helper->request(request);
    job.tickets[make] = {ActiveJob::Ticket::Kind::Make, recipe};
}

void ReductionEngine::makeCandidates(ActiveJob& job)
{
    const QList<Recipe>& recipes = JobRecipes();
    for (int i = 0; i < recipes.size(); ++i) {
        ActiveJob::Made& made = job.candidates[size_t(i)];
        // Made and not yet judged: the final check reads it.
        if (made.made && !made.checking) {
            made.checking = true;
            if (job.timedOut) {
                made.judged = true;
                continue;
            }
            // The text layer, and what Ghostscript itself would show black,
            // are read where Ghostscript's output is given back; a lossless
            // rewrite of it keeps what it has.
            const bool text = JobRecipes().at(i).step == Recipe::Step::Restore;
            const int check = job.helper->request({{QStringLiteral("do"), QStringLiteral("check")},
                                                   {QStringLiteral("file"), job.helperName(i)},
                                                   {QStringLiteral("text"), text}});
            job.tickets[check] = {ActiveJob::Ticket::Kind::Check, i};
        }
    }
    // A rewrite is asked for once what it is made from is whole. The input's
    // lossless rewrite waits until Ghostscript's candidates are judged, and
    // is made only when it can still win; the helper works through its
    // requests one by one, so waiting costs no time. A recipe given up on
    // may decide a later one (Ghostscript's unusable output decides its
    // restoring, that the restoring's rewrite, and the last the input's
    // rewrite): the passes go on until one decides nothing.
    for (bool decided = true; decided;) {
        decided = false;
        QList<CandidateReport> judged;
        bool othersJudged = true;
        for (int i = 0; i < recipes.size(); ++i) {
            const ActiveJob::Made& made = job.candidates[size_t(i)];
            othersJudged = othersJudged && (recipes[i].lossless || made.judged);
            if (made.judged && !recipes[i].lossless && !recipes[i].intermediate)
                judged.append(made.report);
        }
        const bool rewriteCanWin = InputRewriteCanWin(judged, job.result.sizeBefore);
        job.rewriteTarget = SizeToBeat(judged, job.result.sizeBefore);
        for (int i = 0; i < recipes.size(); ++i) {
            const Recipe& recipe = recipes[i];
            if ((recipe.step != Recipe::Step::Rewrite && recipe.step != Recipe::Step::Restore)
                || job.candidates[size_t(i)].asked)
                continue;
            const ActiveJob::Made& source = job.candidates[size_t(recipeIndex(recipe.from))];
            if (!source.judged || (recipe.lossless && !othersJudged))
                continue;
            decided = true;
            if (!source.made || !source.report.unusable.isEmpty()
                || (recipe.lossless && !rewriteCanWin)) {
                job.candidates[size_t(i)].asked = true;
                job.candidates[size_t(i)].judged = true;
                continue;
            }
            requestCandidate(job, i);
        }
    }
    if (job.tickets.empty() && !searchTarget(job))
        chooseCandidate(job);
}

bool ReductionEngine::searchTarget(ActiveJob& job)
{
    const qint64 target = m_settings.targetSize;
    if (target <= 0 || !job.keptAsIs.isEmpty())
        return false;
    // This run's whole candidates, and Ghostscript's among them.
    const QList<Recipe>& recipes = JobRecipes();
    QList<CandidateReport> all;
    QList<CandidateReport> ghostscript;
    for (int i = 0; i < recipes.size(); ++i) {
        const ActiveJob::Made& made = job.candidates[size_t(i)];
        CandidateReport report = made.report;
        if (!made.made || !made.judged || recipes[i].intermediate)
            report.size = -1;
        all.append(report);
        if (recipes[i].lossless)
            report.size = -1;
        ghostscript.append(report);
    }
    // A first run whose result fits needs no other.
    const CandidateChoice whole = ChooseCandidate(all, job.result.sizeBefore);
    if (job.tries.empty() && whole.best >= 0 && all[whole.best].size <= target)
        return false;
    // One larger than the input still tells the search how far to go; the
    // job's choice never keeps it.
    const int best = ChooseCandidate(ghostscript, std::numeric_limits<qint64>::max()).best;
    job.tries.push_back({{job.images, best >= 0 ? ghostscript[best].size : -1}, best, QString(),
                         job.restored});
    QList<TargetTry> tries;
    for (const ActiveJob::Tried& tried : job.tries)
        tries.append(tried.tried);
    // Cut short at a bound, the job keeps what it has.
    const std::optional<ImageSettings> next
        = job.timedOut || job.cutShort
              ? std::nullopt
              : NextTargetTry(job.job.preset, m_settings.images, target, tries);
    const int keep = next ? -1 : ChooseTargetTry(job.job.preset, tries, target);
    const int last = int(tries.size()) - 1;
    if (best >= 0 && keep != last) {
        job.tries.back().file = job.folder + QStringLiteral("/try-%1.pdf").arg(last);
        QFile::rename(job.candidatePath(best), job.tries.back().file);
    }
    if (next) {
        // Ghostscript's candidates are made afresh from the private copy.
        for (int i = 0; i < recipes.size(); ++i) {
            if (recipes[i].lossless)
                continue;
            QFile::remove(job.candidatePath(i));
            job.candidates[size_t(i)] = ActiveJob::Made();
            job.candidates[size_t(i)].report.recipe = recipes[i].name;
        }
        job.images = *next;
        job.restored.clear();
        job.messages.clear();
        job.pending.clear();
        job.problems.clear();
        job.bound->stop();
        ++m_ahead;
        moveTo(job, Phase::WaitingForSlot);
        schedule();
        return true;
    }
    if (keep >= 0 && keep != last) {
        // The run kept goes back where its candidate lay; this run's are
        // candidates no longer.
        for (int i = 0; i < recipes.size(); ++i) {
            if (!recipes[i].lossless)
                job.candidates[size_t(i)].made = false;
        }
        const ActiveJob::Tried& kept = job.tries[size_t(keep)];
        ActiveJob::Made& made = job.candidates[size_t(kept.recipe)];
        QFile::remove(job.candidatePath(kept.recipe));
        made.made = QFile::rename(kept.file, job.candidatePath(kept.recipe));
        made.judged = true;
        made.report.size = kept.tried.size;
        made.report.unusable.clear();
        job.restored = kept.restored;
    }
    return false;
}

void ReductionEngine::chooseCandidate(ActiveJob& job)
{
    job.bound->stop();
    moveTo(job, Phase::Choosing);
    QList<CandidateReport> reports;
    QStringList paths;
    for (int i = 0; i < JobRecipes().size(); ++i) {
        const ActiveJob::Made& made = job.candidates[size_t(i)];
        CandidateReport report = made.report;
        // Never made, never checked, or only a step: it cannot be kept, and
        // says nothing unless it could not be used.
        if (!made.made || !made.judged || made.report.size < 0 || JobRecipes().at(i).intermediate)
            report.size = made.report.unusable.isEmpty() ? -1 : made.report.size;
        reports.append(report);
        paths.append(job.candidatePath(i));
    }
    const CandidateChoice choice
        = ChooseCandidate(reports, job.result.sizeBefore, m_settings.minimumSaving);
    if (choice.best >= 0) {
        job.result.recipe = JobRecipes().at(choice.best).name;
        // Given back, when it is made from what was given back.
        for (int from = choice.best; from >= 0 && from < JobRecipes().size();
             from = recipeIndex(JobRecipes().at(from).from)) {
            if (JobRecipes().at(from).step == Recipe::Step::Restore)
                job.result.restored = job.restored;
            if (JobRecipes().at(from).from.isEmpty())
                break;
        }
    }
    struct Kept
    {
        bool ok = false;
        qint64 size = 0;
    };
    const QString from = choice.best >= 0 ? paths.at(choice.best) : QString();
    offThread<Kept>(
        job,
        [from, holding = job.holding, folder = job.folder] {
            Kept kept;
            kept.ok = !from.isEmpty()
                      && std::rename(QFile::encodeName(from).constData(),
                                     QFile::encodeName(holding).constData())
                             == 0;
            kept.size = QFileInfo(holding).size();
            QDir(folder).removeRecursively();
            return kept;
        },
        [this, choice, input = choice.best == 0](ActiveJob& active, Kept kept) {
            // "Nothing smaller was possible" would not be the truth when the
            // bound cut the steps short.
            QString keptReason = active.keptAsIs.isEmpty() ? choice.reason : active.keptAsIs;
            if (keptReason.isEmpty())
                keptReason = active.cutShort ? active.cutReason
                                             : QCoreApplication::translate(
                                                 "ReductionEngine", "nothing smaller was possible");
            // Larger than the target size: what the person asked about,
            // unless the search was cut short.
            const qint64 target = m_settings.targetSize;
            const QString missed = target > 0 && active.keptAsIs.isEmpty() && !active.cutShort
                                           && kept.ok && kept.size > target
                                       ? TargetMissedReason(target, kept.size)
                                       : QString();
            if (!missed.isEmpty())
                keptReason = missed;
            if (!kept.ok)
                finish(active, JobOutcome::Failed,
                       QCoreApplication::translate("ReductionEngine", "no usable result"));
            else if (input)
                finish(active, JobOutcome::Kept, keptReason, kept.size);
            else
                finish(active, JobOutcome::Reduced, missed.isEmpty() ? choice.reason : missed,
                       kept.size);
        });
}

void ReductionEngine::finish(ActiveJob& job, JobOutcome outcome, const QString& reason,
                             qint64 sizeAfter)
{
    JobResult result = job.result;
    if (job.helper)
        result.cpu[QStringLiteral("helper")] = job.helper->cpuMilliseconds();
    result.outcome = outcome;
    result.reason = reason;
    if (result.hasResult()) {
        result.holding = job.holding;
        result.sizeAfter = sizeAfter;
    } else if (!job.holding.isEmpty()) {
        QFile::remove(job.holding);
    }
    if (job.phase == Phase::Copying || job.phase == Phase::Checking
        || job.phase == Phase::WaitingForSlot) {
        --m_ahead;
        m_ready.erase(job.index);
    }
    if (job.slot >= 0)
        m_slots[size_t(job.slot)].busy = false;
    const int index = job.index;
    const QString folder = job.folder;
    const bool ranGhostscript = job.phase == Phase::Ghostscript;
    m_results[index] = result;
    m_active.erase(index);
    QDir(folder).removeRecursively();
    if (ranGhostscript) {
        QDir(ghostscriptFolder(index)).removeRecursively();
        QFile::remove(ghostscriptFolder(index) + QLatin1Char('.') + BatchScriptName());
    }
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
    // Their processes are ended as the jobs go.
    m_ready.clear();
    m_ahead = 0;
    std::map<int, std::unique_ptr<ActiveJob>> active;
    active.swap(m_active);
    for (auto& [index, job] : active) {
        if (!job->holding.isEmpty())
            QFile::remove(job->holding);
        QDir(job->folder).removeRecursively();
    }
    active.clear();
    for (JobResult& result : m_results) {
        if (result.outcome == JobOutcome::Pending) {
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
    // The holding copies stay in the run folder, which stays held until the
    // next run; what the slots and jobs used goes now, unless a worker task
    // of a stopped run may still be writing there.
    if (m_tasksOut == 0)
        clearRunFolder();
    // A run that kept nothing leaves nothing behind.
    const bool kept = std::any_of(m_results.begin(), m_results.end(),
                                  [](const JobResult& result) { return result.hasResult(); });
    if (!kept && m_runFolder) {
        if (m_tasksOut > 0)
            m_retiring.push_back(std::move(m_runFolder));
        m_runFolder.reset();
    }
    m_slots.clear();
    emit runFinished(stopped);
}

void ReductionEngine::clearRunFolder()
{
    if (m_runFolder) {
        QDir run(m_runFolder->path());
        const QStringList names
            = run.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            if (name == QLatin1String("holding") || name == QLatin1String("groups"))
                continue;
            const QString path = run.filePath(name);
            if (!QFile::remove(path))
                QDir(path).removeRecursively();
        }
    }
}
