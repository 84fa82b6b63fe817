// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/ReductionEngine.h"

#include "platform/BackgroundTask.h"
#include "platform/Confinement.h"
#include "platform/ProgramError.h"
#include "reduce/BatchScript.h"
#include "reduce/DocumentReasons.h"
#include "reduce/GhostscriptRun.h"
#include "reduce/HoldingCopy.h"
#include "reduce/InputCopy.h"
#include "reduce/JobBound.h"
#include "reduce/JobCandidates.h"
#include "reduce/PdfHelper.h"
#include "reduce/ProgramFiles.h"
#include "reduce/TargetSearch.h"
#include "reduce/WorkArea.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>
#include <optional>
#include <unistd.h>
#include <utility>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer reserves far more address space than any limit: the
// helper built with it goes without one.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
// Room above the input's size for what a reader of it may write.
constexpr qint64 kFileSizeMargin = qint64(64) << 20;
// The kernel's processor-time limit of a confined process lies this far above
// the engine's own bound, which therefore ends it first and says why.
constexpr std::chrono::milliseconds kCpuLimitMargin{std::chrono::seconds(10)};
// The phases of the helper's work, as its answers name them.
const QStringList kHelperPhases{QStringLiteral("read"),    QStringLiteral("inventory"),
                                QStringLiteral("text"),    QStringLiteral("restore"),
                                QStringLiteral("merge"),   QStringLiteral("fonts"),
                                QStringLiteral("deflate"), QStringLiteral("write")};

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

struct ReductionEngine::ActiveJob
{
    // What a helper request was for: the input's check, or the making or
    // the check of a recipe's candidate.
    struct Ticket
    {
        bool inputCheck = false;
        bool make = false;
        int recipe = 0;
    };

    int index = 0;
    int slot = -1;
    Phase phase = Phase::Copying;
    ReductionJob job;
    JobResult result;
    QString holding;
    // Its copy and its last move, off the engine's thread; going, it cancels
    // the work and never waits for it.
    BackgroundTask task{std::chrono::milliseconds(0)};
    InputFacts input; // what every candidate must match
    QString keptAsIs; // why the input is kept without trying Ghostscript
    GhostscriptRun* ghostscript = nullptr;
    PdfHelper* helper = nullptr;
    // Looks at the progress of the job's step while armed.
    JobBound* bound = nullptr;
    QString cutReason; // why it was cut short
    // Bytes of the private copy written so far.
    std::shared_ptr<std::atomic<qint64>> copied = std::make_shared<std::atomic<qint64>>(0);
    bool timedOut = false;
    std::map<int, Ticket> tickets;
    // Made once the input's size is known.
    std::optional<JobCandidates> candidates;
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
            return ghostscript ? ghostscript->cpuMilliseconds() : 0.0;
        return helper ? helper->cpuMilliseconds() : 0.0;
    }

    ~ActiveJob()
    {
        // It may be telling of its bound passed right now.
        if (bound) {
            bound->disarm();
            bound->disconnect();
            bound->deleteLater();
        }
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
    // Every job's work is cancelled as the job goes and returns at its next
    // read; one stuck in the system (an open() on a hung network mount) is
    // left behind, and its result goes nowhere. What it still writes goes
    // into files whose names have gone with the run's folder.
    stop();
}

QString ReductionEngine::runFolder() const
{
    return m_runFolder ? m_runFolder->path() : QString();
}

ReductionEngine::ActiveJob* ReductionEngine::active(int index) const
{
    const auto it = m_active.find(index);
    return it == m_active.end() ? nullptr : it->second.get();
}

int ReductionEngine::jobsAhead() const
{
    return int(std::count_if(m_active.begin(), m_active.end(), [](const auto& entry) {
        const Phase phase = entry.second->phase;
        return phase == Phase::Copying || phase == Phase::Checking
               || phase == Phase::WaitingForSlot;
    }));
}

bool ReductionEngine::slotBusy(int slot) const
{
    return std::any_of(m_active.begin(), m_active.end(),
                       [slot](const auto& entry) { return entry.second->slot == slot; });
}

QString ReductionEngine::helperProgram() const
{
    return m_settings.programFolder + QStringLiteral("/tollhaven-squeeze");
}

QString ReductionEngine::candidatePath(int index, int recipe) const
{
    const Recipe& made = JobRecipes().at(recipe);
    return made.step == Recipe::Step::Input
               ? m_runFolder->jobInput(index)
               : m_runFolder->jobWork(index) + QLatin1Char('/') + made.file;
}

QString ReductionEngine::helperName(int recipe)
{
    const Recipe& made = JobRecipes().at(recipe);
    return made.step == Recipe::Step::Input ? QStringLiteral("../input.pdf") : made.file;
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
        rules.addressSpace = memoryShare(m_settings.memoryLimit, m_slots);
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
    // The last run's holding copies go with its folder.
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
    m_slots = std::max(1, std::min<int>(m_settings.jobs, int(jobs.size())));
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
    if ((phase == Phase::Finishing || phase == Phase::Choosing) && job.slot >= 0) {
        job.slot = -1;
        // The slot is free for the next job while this one is finished.
        QTimer::singleShot(0, this, [this, id = m_runId] {
            if (id == m_runId && m_running)
                schedule();
        });
    }
}

void ReductionEngine::schedule()
{
    // Checked jobs take the free slots in job order.
    for (int slot = 0; slot < m_slots && m_running; ++slot) {
        if (slotBusy(slot))
            continue;
        const auto ready = std::find_if(m_active.begin(), m_active.end(), [](const auto& entry) {
            return entry.second->phase == Phase::WaitingForSlot;
        });
        if (ready == m_active.end())
            break;
        ActiveJob& job = *ready->second;
        job.slot = slot;
        moveTo(job, Phase::Ghostscript);
        startGhostscript(job);
    }
    // The next jobs are copied and checked while Ghostscript works, so that a
    // slot never waits for them.
    while (m_running && m_next < m_jobs.size() && jobsAhead() < m_slots)
        launch(m_next++);
    if (m_running && m_next >= m_jobs.size() && m_active.empty())
        endRun(false);
}

void ReductionEngine::boundPassed(ActiveJob& job, const QString& reason)
{
    job.cutReason = reason;
    job.timedOut = true;
    job.task.cancel();
    if (job.phase == Phase::Ghostscript && job.ghostscript) {
        // Its end is handled where Ghostscript's end always is.
        job.ghostscript->end();
        return;
    }
    if (job.phase == Phase::Finishing) {
        // The job keeps what it has: every open request is given up.
        job.candidates->stopAsking();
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
    job.images = m_settings.images;
    m_active[index] = std::move(owned);
    job.bound = new JobBound(
        m_settings.stallTimeLimit, [&job] { return job.progressNow(); }, this);
    connect(job.bound, &JobBound::passed, this, [this, index](const QString& reason) {
        if (ActiveJob* bounded = active(index))
            boundPassed(*bounded, reason);
    });

    try {
        job.holding = ClaimHoldingCopy([] { return QRandomGenerator::global()->generateDouble(); },
                                       m_runFolder->holding(), job.job.input);
        if (!QDir().mkpath(m_runFolder->jobWork(index)))
            throw ProgramError(QCoreApplication::translate("ReductionEngine",
                                                           "its work folder could not be made"));
    } catch (const ProgramError& error) {
        finish(job, JobOutcome::Failed, error.description());
        return;
    }
    job.bound->armCopy();
    job.task.run<CopiedInput>(
        this,
        [input = job.job.input, copy = m_runFolder->jobInput(index), copied = job.copied](
            const CancelToken& cancel) { return CopyInput(input, copy, cancel, *copied); },
        [this, &job](CopiedInput copied) {
            job.result.cpu[QStringLiteral("copy")] = copied.cpu;
            afterCopy(job, copied.failure, copied.size);
        });
}

void ReductionEngine::afterCopy(ActiveJob& job, const QString& failure, qint64 size)
{
    job.result.sizeBefore = size;
    if (!failure.isEmpty()) {
        finish(job, JobOutcome::Failed, failure);
        return;
    }
    job.candidates.emplace(size, m_settings.losslessSqueeze);
    job.candidates->inputCopied(QFileInfo(m_runFolder->jobInput(job.index)).size());
    if (!m_helperBroken.isEmpty()) {
        finish(job, JobOutcome::Failed,
               QCoreApplication::translate("ReductionEngine", "could not be checked: ")
                   + m_helperBroken);
        return;
    }
    if (!startHelper(job))
        return;
    moveTo(job, Phase::Checking);
    const int id = job.helper->request(
        HelperProtocol::Check{helperName(RecipeIndex(Recipe::Step::Input)), true});
    job.tickets[id] = {true, false, 0};
    job.bound->armRead(m_settings.readTimeLimit);
}

bool ReductionEngine::startHelper(ActiveJob& job)
{
    const QString work = m_runFolder->jobWork(job.index);
    std::shared_ptr<const Confinement> confinement;
    try {
        // With a target size it finishes each of the job's Ghostscript runs.
        confinement = confine({m_runFolder->jobInput(job.index)}, work, job.result.sizeBefore * 2,
                              m_settings.readTimeLimit
                                  + m_settings.squeezeTimeLimit
                                        * (m_settings.targetSize > 0 ? kTargetRuns : 1)
                                  + kCpuLimitMargin,
                              !kSanitized);
    } catch (const ProgramError& error) {
        finish(job, JobOutcome::Failed, error.description());
        return false;
    }
    job.helper = new PdfHelper(helperProgram(), work, confinement, m_runFolder->groups(), this);
    connect(job.helper, &PdfHelper::answered, this,
            [this, index = job.index](const HelperProtocol::Answer& answer) {
                if (ActiveJob* asked = active(index))
                    helperAnswered(*asked, answer);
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

void ReductionEngine::helperAnswered(ActiveJob& job, const HelperProtocol::Answer& answer)
{
    const auto owner = job.tickets.find(answer.id);
    if (owner == job.tickets.end())
        return;
    const ActiveJob::Ticket what = owner->second;
    job.tickets.erase(owner);
    // The helper's own account of where its processor time went.
    for (const QString& phase : kHelperPhases) {
        const double ms = answer.cpu.value(phase);
        if (ms > 0)
            job.result.cpu[phase] += ms;
    }
    if (answer.failure == HelperProtocol::Failure::TooLong) {
        finish(job, JobOutcome::Failed, answer.reason);
        return;
    }
    if (what.inputCheck) {
        afterInputCheck(job, answer);
        return;
    }
    if (job.timedOut && answer.helperGone()) {
        // Ended at the bound: it says nothing of the candidate, which is
        // simply not there.
        job.candidates->gaveUp(what.recipe);
    } else if (what.make) {
        job.candidates->made(what.recipe, answer,
                             QFileInfo(candidatePath(job.index, what.recipe)).isFile());
    } else {
        job.candidates->checked(what.recipe, answer,
                                QFileInfo(candidatePath(job.index, what.recipe)).size(), job.input);
    }
    if (job.phase == Phase::Finishing)
        askForCandidates(job);
}

void ReductionEngine::afterInputCheck(ActiveJob& job, const HelperProtocol::Answer& answer)
{
    job.bound->disarm();
    if (!answer.ok()) {
        QString reason = answer.reason;
        // Not the helper's own word: it never started, or the document made
        // it crash. (At the bound the job ends without waiting for this
        // answer.)
        if (answer.failure != HelperProtocol::Failure::NeedsPassword
            && answer.failure != HelperProtocol::Failure::Unreadable)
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
    job.input.pageCount = answer.pages;
    job.input.inventory = InventoryFromJson(answer.inventory);
    job.input.encryption = answer.encryption;
    job.input.text = answer.text.value_or(QStringList());
    job.input.blackPage = answer.blackPage;
    if (answer.isSigned) {
        // Any rewrite moves what the signature covers: the input is kept
        // as it is, without Ghostscript.
        job.keptAsIs = SignedReason();
        job.candidates->onlyTheInput();
        moveTo(job, Phase::Finishing);
        askForCandidates(job);
        return;
    }
    moveTo(job, Phase::WaitingForSlot);
    schedule();
}

void ReductionEngine::startGhostscript(ActiveJob& job)
{
    // A fresh folder for each job's Ghostscript, made now and removed when it
    // ends: nothing one document leaves there can touch another's files.
    const QString folder = m_runFolder->ghostscript(job.index);
    std::shared_ptr<const Confinement> confinement;
    try {
        m_runFolder->stageGhostscript(job.index, m_staged, BatchScriptText(job.job.preset));
        QStringList readable{m_runFolder->jobInput(job.index)};
        for (const QString& name : std::as_const(m_staged))
            readable.append(m_runFolder->path() + QLatin1Char('/') + name);
        confinement = confine(readable, folder, job.result.sizeBefore * 2,
                              m_settings.jobTimeLimit + kCpuLimitMargin, true);
    } catch (const ProgramError& error) {
        finish(job, JobOutcome::Failed, error.description());
        return;
    }

    job.ghostscript = new GhostscriptRun(this);
    const int index = job.index;
    connect(job.ghostscript, &GhostscriptRun::pageStarted, this, [this, index](int page) {
        const ActiveJob* running = active(index);
        if (running && page <= running->input.pageCount)
            emit jobProgress(index, page, running->input.pageCount);
    });
    connect(job.ghostscript, &GhostscriptRun::finished, this,
            [this, index](int code, bool crashed) {
                if (ActiveJob* ended = active(index))
                    afterGhostscript(*ended, code, crashed);
            });
    connect(job.ghostscript, &GhostscriptRun::failedToStart, this, [this, index] {
        if (ActiveJob* failed = active(index))
            finish(
                *failed, JobOutcome::Failed,
                QCoreApplication::translate("ReductionEngine", "Ghostscript could not be started"));
    });
    job.bound->armGhostscript(m_settings.jobTimeLimit);
    job.ghostscript->start(GhostscriptArguments(job.job.preset, job.images), folder, confinement,
                           m_runFolder->groups());
    emit jobStarted(job.index, job.job.input);
}

void ReductionEngine::afterGhostscript(ActiveJob& job, int exitCode, bool crashed)
{
    job.bound->disarm();
    job.result.cpu[QStringLiteral("ghostscript")] += job.ghostscript->cpuMilliseconds();
    const GhostscriptLog log = job.ghostscript->log();
    job.ghostscript->deleteLater();
    job.ghostscript = nullptr;
    const QString output = m_runFolder->ghostscript(job.index) + QStringLiteral("/reduced.pdf");
    const int gs = RecipeIndex(Recipe::Step::Ghostscript);
    const QString candidate = candidatePath(job.index, gs);
    const bool written = !job.timedOut && !crashed && exitCode == 0 && QFileInfo(output).isFile()
                         && std::rename(QFile::encodeName(output).constData(),
                                        QFile::encodeName(candidate).constData())
                                == 0;
    // Every process of it has ended: its folder goes with whatever it left.
    m_runFolder->removeGhostscript(job.index);

    if ((job.timedOut || !written) && !job.tries.empty()) {
        // A further run for the target size that failed: the job keeps the
        // best of the runs before it.
        job.candidates->noGhostscriptRun();
        if (job.timedOut)
            job.candidates->stopAsking();
        moveTo(job, Phase::Finishing);
        askForCandidates(job);
        return;
    }
    if (job.timedOut) {
        finish(job, JobOutcome::Failed, job.cutReason);
        return;
    }
    // It crashed or ended with an error: as with an output that is not
    // whole, the input or its lossless rewrite is kept, and says why. Where
    // the input paints with a colour Ghostscript takes for black, its output
    // draws that black for every reader.
    job.candidates->madeOutside(gs, written ? QFileInfo(candidate).size() : 0,
                                !written ? log.failure(crashed)
                                : job.input.blackPage >= 0
                                    ? BlackInGhostscriptReason(job.input.blackPage)
                                    : log.problem());
    moveTo(job, Phase::Finishing);
    emit jobChecking(job.index);
    // Past the bound the helper is ended; the job keeps what it has.
    job.bound->armSqueeze(m_settings.squeezeTimeLimit);
    askForCandidates(job);
}

void ReductionEngine::askForCandidates(ActiveJob& job)
{
    const QList<JobCandidates::Next> next = job.candidates->next();
    for (const JobCandidates::Next& asked : next) {
        const int from = RecipeIndex(JobRecipes().at(asked.recipe).from);
        const QString out = helperName(asked.recipe);
        HelperProtocol::What what = HelperProtocol::Check{out, asked.text};
        if (asked.make) {
            switch (JobRecipes().at(asked.recipe).step) {
            case Recipe::Step::Rewrite:
                what = HelperProtocol::Rewrite{helperName(from), out, asked.beat};
                break;
            case Recipe::Step::Restore:
                what = HelperProtocol::Restore{helperName(RecipeIndex(Recipe::Step::Input)),
                                               helperName(from), out};
                break;
            case Recipe::Step::Input:
            case Recipe::Step::Ghostscript:
                continue; // made by the engine itself, never asked for
            }
        }
        job.tickets[job.helper->request(what)] = {false, asked.make, asked.recipe};
    }
    if (job.candidates->settled() && !searchTarget(job))
        chooseCandidate(job);
}

bool ReductionEngine::searchTarget(ActiveJob& job)
{
    const qint64 target = m_settings.targetSize;
    if (target <= 0 || !job.keptAsIs.isEmpty())
        return false;
    // This run's whole candidates, and Ghostscript's among them.
    const QList<CandidateReport> all = job.candidates->reports();
    const QList<CandidateReport> ghostscript = job.candidates->ghostscriptReports();
    // A first run whose result fits needs no other.
    const CandidateChoice whole = ChooseCandidate(all, job.result.sizeBefore);
    if (job.tries.empty() && whole.best >= 0 && all[whole.best].size <= target)
        return false;
    // One larger than the input still tells the search how far to go; the
    // job's choice never keeps it.
    const int best = ChooseCandidate(ghostscript, std::numeric_limits<qint64>::max()).best;
    job.tries.push_back({{job.images, best >= 0 ? ghostscript[best].size : -1},
                         best,
                         QString(),
                         best >= 0 ? job.candidates->restoredIn(best) : QStringList()});
    QList<TargetTry> tries;
    for (const ActiveJob::Tried& tried : job.tries)
        tries.append(tried.tried);
    // Cut short at a bound, the job keeps what it has.
    const std::optional<ImageSettings> next
        = job.timedOut || job.candidates->cutShort()
              ? std::nullopt
              : NextTargetTry(job.job.preset, m_settings.images, target, tries);
    const int keep = next ? -1 : ChooseTargetTry(job.job.preset, tries, target);
    const int last = int(tries.size()) - 1;
    if (best >= 0 && keep != last) {
        job.tries.back().file
            = m_runFolder->job(job.index) + QStringLiteral("/try-%1.pdf").arg(last);
        QFile::rename(candidatePath(job.index, best), job.tries.back().file);
    }
    if (next) {
        // Ghostscript's candidates are made afresh from the private copy.
        for (int i = 0; i < JobRecipes().size(); ++i) {
            if (!JobRecipes().at(i).lossless)
                QFile::remove(candidatePath(job.index, i));
        }
        job.candidates->anotherGhostscriptRun();
        job.images = *next;
        job.bound->disarm();
        moveTo(job, Phase::WaitingForSlot);
        schedule();
        return true;
    }
    if (keep >= 0 && keep != last) {
        // The run kept goes back where its candidate lay; this run's are
        // candidates no longer.
        const ActiveJob::Tried& kept = job.tries[size_t(keep)];
        const QString place = candidatePath(job.index, kept.recipe);
        QFile::remove(place);
        job.candidates->putBack(kept.recipe, QFile::rename(kept.file, place) ? kept.tried.size : -1,
                                kept.restored);
    }
    return false;
}

void ReductionEngine::chooseCandidate(ActiveJob& job)
{
    job.bound->disarm();
    moveTo(job, Phase::Choosing);
    const CandidateChoice choice = ChooseCandidate(job.candidates->reports(), job.result.sizeBefore,
                                                   m_settings.minimumSaving);
    if (choice.best >= 0) {
        job.result.recipe = JobRecipes().at(choice.best).name;
        // Given back, when it is made from what was given back.
        job.result.restored = job.candidates->restoredIn(choice.best);
    }
    struct Kept
    {
        bool ok = false;
        qint64 size = 0;
    };
    const QString from = choice.best >= 0 ? candidatePath(job.index, choice.best) : QString();
    job.task.run<Kept>(
        this,
        [from, holding = job.holding, folder = m_runFolder->job(job.index)](const CancelToken&) {
            Kept kept;
            kept.ok = !from.isEmpty()
                      && std::rename(QFile::encodeName(from).constData(),
                                     QFile::encodeName(holding).constData())
                             == 0;
            kept.size = QFileInfo(holding).size();
            QDir(folder).removeRecursively();
            return kept;
        },
        [this, &active = job, choice, input = choice.best == 0](Kept kept) {
            // "Nothing smaller was possible" would not be the truth when the
            // bound cut the steps short.
            QString keptReason = active.keptAsIs.isEmpty() ? choice.reason : active.keptAsIs;
            if (keptReason.isEmpty())
                keptReason = active.candidates->cutShort()
                                 ? active.cutReason
                                 : QCoreApplication::translate("ReductionEngine",
                                                               "nothing smaller was possible");
            // Larger than the target size: what the person asked about,
            // unless the search was cut short.
            const qint64 target = m_settings.targetSize;
            const QString missed = target > 0 && active.keptAsIs.isEmpty()
                                           && !active.candidates->cutShort() && kept.ok
                                           && kept.size > target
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
    const int index = job.index;
    const bool ranGhostscript = job.phase == Phase::Ghostscript;
    m_results[index] = result;
    m_active.erase(index);
    QDir(m_runFolder->job(index)).removeRecursively();
    if (ranGhostscript)
        m_runFolder->removeGhostscript(index);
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
    std::map<int, std::unique_ptr<ActiveJob>> active;
    active.swap(m_active);
    for (auto& [index, job] : active) {
        if (!job->holding.isEmpty())
            QFile::remove(job->holding);
        QDir(m_runFolder->job(index)).removeRecursively();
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
    // next run; what the slots and jobs used goes now. (What a stopped job's
    // work may still write there has lost its name already.)
    if (m_runFolder)
        m_runFolder->clear();
    // A run that kept nothing leaves nothing behind.
    const bool kept = std::any_of(m_results.begin(), m_results.end(),
                                  [](const JobResult& result) { return result.hasResult(); });
    if (!kept)
        m_runFolder.reset();
    emit runFinished(stopped);
}
