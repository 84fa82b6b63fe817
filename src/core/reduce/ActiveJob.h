// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/BackgroundTask.h"
#include "reduce/HelperProtocol.h"
#include "reduce/Job.h"
#include "reduce/JobCandidates.h"
#include "reduce/JobTargetSearch.h"

#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class GhostscriptRun;
class JobBound;
class JobProcesses;
class PdfHelper;
class QObject;
class RunFolder;

// Where a job under way stands. The engine moves it from one to the next.
enum class JobPhase {
    Copying,        // the user's file is read into the private copy
    Checking,       // the helper reads the copy's structure
    WaitingForSlot, // checked; Ghostscript's turn is next
    Ghostscript,    // Ghostscript works on it in a slot
    Finishing,      // the helper makes and checks the other candidates
    Choosing,       // the smallest whole candidate becomes the holding copy
};

// What the engine knows of one job while it is under way: its phase and
// slot, its result so far, its processes, its bound and its candidates; it
// starts its own copy and makes its own choice off the engine's thread.
// Going, it ends its processes and cancels its work, and never waits for
// either.
struct ActiveJob final
{
    // What a helper request was for: the input's check, or the making or
    // the check of a recipe's candidate.
    struct Ticket
    {
        bool inputCheck = false;
        bool make = false;
        int recipe = 0;
    };

    ActiveJob(int index, ReductionJob job, JobResult result);
    ~ActiveJob();
    Q_DISABLE_COPY_MOVE(ActiveJob)

    // What the step under way has done: the bytes read for the copy; else
    // the processor time of the process at work, which a busy machine slows
    // but does not add to.
    double progressNow() const;

    // Claims the job's holding copy and makes its work folder in `folder`,
    // then reads its input into its private copy off the engine's thread
    // under its bound; `done` follows on `context`'s thread with the
    // copy's failure, empty when there is none, and the input's size kept in
    // the result. Throws ProgramError when the holding copy or the work
    // folder cannot be made.
    void startCopy(const RunFolder& folder, QObject* context,
                   std::function<void(const QString& failure)> done);
    // Chooses the smallest whole candidate that saves `minimumSaving`
    // percent, and makes it the holding copy off the engine's thread; `done`
    // follows on `context`'s thread with how the job ends, given `target`,
    // and the holding copy's size.
    void choose(double minimumSaving, qint64 target, const JobProcesses& processes,
                const RunFolder& folder, QObject* context,
                std::function<void(const JobEnd& end, qint64 size)> done);
    // Its result as it ends with `outcome`, `reason` and a holding copy of
    // `sizeAfter` bytes, with all the processor time its helper took. A
    // result that keeps nothing takes no holding copy, which goes.
    JobResult end(JobOutcome outcome, const QString& reason, qint64 sizeAfter = 0) const;

    // Asks the helper to check the input, or for what the candidates need
    // next; each request's ticket says what it was for.
    void askInputCheck();
    void askForCandidates();
    // The ticket of the open request `answer` answers, taken off the open
    // ones, with the helper's own account of where its processor time went
    // added to the result; none when no open request has the answer's id.
    std::optional<Ticket> answered(const HelperProtocol::Answer& answer);
    // Tells the candidates what `answer` to `ticket` says of the candidate
    // of the ticket's recipe, whose file is `file`.
    void tellCandidates(const Ticket& ticket, const HelperProtocol::Answer& answer,
                        const QString& file);

    const int index;
    int slot = -1;
    JobPhase phase = JobPhase::Copying;
    const ReductionJob job;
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
    // What each Ghostscript run is given, and with a target size the runs
    // judged so far.
    std::optional<JobTargetSearch> search;
};
