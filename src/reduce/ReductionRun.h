// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class Form2;
class GuardedProcedure;
class JobList;
class Platform;
class QComboBox;
class QProgressBar;
class QWidget;
class SqueezeHelper;
class WindowPointer;

// What of the main window a run reads and changes.
struct ReductionControls
{
    JobList& jobs;
    QComboBox* method;      // its shown text names the preset, read for every job
    QProgressBar* progress; // the file being reduced
    WindowPointer& pointer; // busy while the run goes on
    QWidget* window;        // owns the messages; hidden when results are shown
};

// "Start Reducing": every job of the list is copied into the work area,
// rewritten there by Ghostscript with the chosen preset, and kept as a holding
// copy when the result is a whole PDF with as many pages as the input. The
// results window then lists the reduced files; when none came through the
// user is told so and the main window stays.
class ReductionRun final
{
public:
    ReductionRun(Platform& platform, QString programFolder, ReductionControls controls,
                 std::function<Form2&()> resultsWindow);
    ~ReductionRun();

    void run();
    bool isRunning() const { return m_running; }
    // The program is closing: the job under way is ended and no other starts.
    void stop() { m_stopping = true; }

    // How long one Ghostscript job may run before it is ended and counts as
    // failed. Generous by default: a large scanned document takes minutes.
    void setJobTimeLimit(std::chrono::milliseconds limit) { m_jobTimeLimit = limit; }
    // How long the lossless rewrites of one job may take before they are
    // abandoned; the job then keeps the smallest file it already has.
    void setSqueezeTimeLimit(std::chrono::milliseconds limit) { m_squeezeTimeLimit = limit; }
    // Whether the lossless rewrites are tried at all; the input itself is
    // always a candidate, so no job hands back a larger file either way.
    void setLosslessSqueeze(bool enabled) { m_losslessSqueeze = enabled; }

private:
    struct Job;
    struct PendingJob;
    std::unique_ptr<PendingJob> reduceJob(GuardedProcedure& run, const Job& job);
    void finishJob(GuardedProcedure& run, Form2& results, PendingJob& pending);

    Platform& m_platform;
    const QString m_programFolder;
    ReductionControls m_controls;
    std::function<Form2&()> m_resultsWindow;
    std::chrono::milliseconds m_jobTimeLimit{std::chrono::minutes(30)};
    std::chrono::milliseconds m_squeezeTimeLimit{std::chrono::minutes(2)};
    bool m_losslessSqueeze = true;
    std::unique_ptr<SqueezeHelper> m_squeezer; // during a run
    bool m_running = false;
    bool m_stopping = false;
};
