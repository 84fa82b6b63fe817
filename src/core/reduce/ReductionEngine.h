// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reduce/HelperProtocol.h"
#include "reduce/ImageSettings.h"
#include "reduce/Job.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <memory>

struct ActiveJob;
enum class JobPhase;
class JobProcesses;
class PrivateFolder;
class RunFolder;

// The reduction run without a window. It takes a run's jobs in order and
// moves each forward on signals: the private copy runs on worker threads,
// Ghostscript, the PDF checks and the lossless rewrites in child processes,
// and every step has a bound. Nothing here ever waits on the thread the
// engine lives on, so a huge or hostile input costs its own job, never the
// window.
//
// Several jobs run at once, each Ghostscript in a fresh folder of its own in
// the run's locked folder, with its own current.pdf and reduced.pdf, made
// when it starts and removed when it ends; two runs, in one program or in
// two, never see each other's files. Every process that
// reads a document (Ghostscript, and the helper that reads a document's
// structure and rewrites it losslessly, one per job) runs confined to its own
// folder, so that a hostile document reaches nothing of the user's.
class ReductionEngine final : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        // Where ps/ (the Ghostscript runtime) and tollhaven-squeeze lie.
        QString programFolder;
        // Jobs at once; Ghostscript's pdfwrite uses one core.
        int jobs = 1;
        // The bounds count the processor time of the process they bound, so
        // that a busy machine makes no job come out otherwise.
        // How much processor time one Ghostscript job may take. Generous: a
        // large scanned document takes minutes.
        std::chrono::milliseconds jobTimeLimit{std::chrono::minutes(30)};
        // How much the helper's reading of one file before Ghostscript may
        // take.
        std::chrono::milliseconds readTimeLimit{std::chrono::minutes(2)};
        // How much the helper's last steps of one job may take before the
        // job keeps the smallest whole file it already has.
        std::chrono::milliseconds squeezeTimeLimit{std::chrono::minutes(2)};
        // How long any step may go on without progress at all (a process
        // that takes no processor time, a copy that reads nothing) before its
        // job is cut short: the one bound on waiting itself.
        std::chrono::milliseconds stallTimeLimit{std::chrono::minutes(5)};
        // Whether the lossless rewrites are tried at all; the input itself is
        // always a candidate, so no job hands back a larger file either way.
        bool losslessSqueeze = true;
        // The percent of its size a result must save, or the job keeps its
        // input as it was.
        double minimumSaving = 0;
        // The most memory one Ghostscript or helper may take; 0 gives each a
        // share of the machine's memory.
        qint64 memoryLimit = 0;
        // Each job ends after the checks that come before Ghostscript (its
        // private copy from the PDF header on, the helper's reading of its
        // structure): failed when one fails, else skipped with "checked".
        // Ghostscript is neither needed nor staged. The command line's dry run.
        bool checkOnly = false;
        // The person's own image settings, given to Ghostscript after the
        // preset's.
        ImageSettings images;
        // "Fit under …": the size in bytes each result should fit under; 0
        // for none. A file whose result does not fit is run through
        // Ghostscript again with images brought further down.
        qint64 targetSize = 0;
    };

    explicit ReductionEngine(Settings settings, QObject* parent = nullptr);
    ~ReductionEngine() override;
    Q_DISABLE_COPY_MOVE(ReductionEngine)

    const Settings& settings() const { return m_settings; }
    // Takes effect from the next run.
    void setSettings(const Settings& settings) { m_settings = settings; }

    struct Start
    {
        QString refusal;             // why nothing runs; empty when the run started
        QStringList stagingFailures; // Ghostscript runtime files that could not be staged
        bool started() const { return refusal.isEmpty(); }
    };
    // Starts a run over the jobs, which must not be empty; a preset that is
    // not one of the five words refuses the run. The signals follow from the
    // event loop, never from inside this call.
    Start start(const QList<ReductionJob>& jobs);

    // Ends every process of the run at once, starts no further job, and ends
    // the run: jobs that had not finished count as stopped.
    void stop();

    bool isRunning() const { return m_running; }
    int jobCount() const { return static_cast<int>(m_jobs.size()); }
    // The results of the last run by job index; an unfinished job has none.
    const QList<JobResult>& results() const { return m_results; }
    // The run's own folder; it holds the holding copies of the last run until
    // the next run starts or the engine goes.
    QString runFolder() const;

signals:
    // Ghostscript has started on the job.
    void jobStarted(int index, const QString& input);
    // Ghostscript's page progress within the job: `page` of `pageCount`.
    void jobProgress(int index, int page, int pageCount);
    // Ghostscript has ended on the job; what it made is being checked.
    void jobChecking(int index);
    void jobFinished(const JobResult& result);
    void runFinished(bool stopped);
    // Something a person should know about the whole run, said once a run:
    // documents run unconfined, the helper program cannot be started.
    void notice(const QString& text);

private:
    using Phase = JobPhase;

    // The job `index` names while it is under way; null once it has ended.
    ActiveJob* active(int index) const;
    // A slot for a signal of job `index`'s processes or bound: `act` on the
    // job while it is under way; nothing once it has ended.
    template <typename... Args>
    auto forJob(int index, void (ReductionEngine::*act)(ActiveJob&, Args...))
    {
        return [this, index, act](Args... args) {
            if (ActiveJob* job = active(index))
                (this->*act)(*job, args...);
        };
    }
    // Jobs being copied and checked, or waiting for a slot.
    int jobsAhead() const;
    bool slotBusy(int slot) const;

    void schedule();
    void launch(int index);
    void moveTo(ActiveJob& job, Phase phase);
    void afterCopy(ActiveJob& job, const QString& failure);
    // False when the job could not have one and has ended (and is gone).
    bool startHelper(ActiveJob& job);
    void afterInputCheck(ActiveJob& job, const HelperProtocol::Answer& answer);
    void startGhostscript(ActiveJob& job);
    void ghostscriptPage(ActiveJob& job, int page);
    void ghostscriptNotStarted(ActiveJob& job);
    void afterGhostscript(ActiveJob& job, int exitCode, bool crashed);
    // Asks the helper for what the job's candidates need next; once nothing
    // is open, searches on or chooses.
    void askForCandidates(ActiveJob& job);
    void helperAnswered(ActiveJob& job, const HelperProtocol::Answer& answer);
    void chooseCandidate(ActiveJob& job);
    void finish(ActiveJob& job, JobOutcome outcome, const QString& reason, qint64 sizeAfter = 0);
    void endRun(bool stopped);
    // The job's step passed its bound: it is cut short with `reason`.
    void boundPassed(ActiveJob& job, const QString& reason);

    Settings m_settings;
    bool m_running = false;
    quint64 m_runId = 0;
    QList<ReductionJob> m_jobs;
    QList<JobResult> m_results;
    int m_next = 0;  // the next job to start
    int m_slots = 0; // jobs at once in this run
    // Holds the checked private folder for as long as the last run's holding
    // copies may be used through it.
    std::unique_ptr<PrivateFolder> m_private;
    std::unique_ptr<RunFolder> m_runFolder;
    // How the run's jobs start their processes, in the run folder.
    std::unique_ptr<JobProcesses> m_processes;
    QString m_helperBroken; // why the helper program cannot be started
    std::map<int, std::unique_ptr<ActiveJob>> m_active;
};
