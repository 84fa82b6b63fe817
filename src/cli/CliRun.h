// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliOptions.h"
#include "CliPlan.h"
#include "CliReport.h"
#include "platform/BackgroundTask.h"
#include "platform/TerminationSignals.h"
#include "progress/RunProgress.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <memory>

class ReductionEngine;
struct JobResult;

// One run of tollhaven-cli over its PATHs: gathers the files, plans where
// each result goes, runs the engine, has the results saved as their jobs
// end, and reports on standard error and (with --json) standard output. The
// walk and the saving run on worker threads, so a stop signal is taken at
// once whatever they are doing.
class CliRun final : public QObject
{
    Q_OBJECT

public:
    // `programFolder` holds tollhaven-squeeze and, where one is staged, ps/.
    CliRun(CliOptions options, QString programFolder);
    ~CliRun() override;
    Q_DISABLE_COPY_MOVE(CliRun)

    // Runs to the end and returns the exit status.
    int exec();

private:
    struct Found
    {
        QList<PlannedFile> planned;
        SkippedEntries skipped;
        QStringList errors;
        QString listError; // the --files-from list could not be read
    };
    void startRun(const Found& found);
    void stopSignal(int signal);
    void checkPlan();
    int listPlan();
    void jobStarted(int index, const QString& input);
    void jobProgress(int index, int page, int pageCount);
    void jobFinished(const JobResult& result);
    void runEnded();
    int finish();
    void exitWhenDone();

    // Hands the results waiting to be saved to the saver, when it is free.
    void saveWaiting();
    void saved(const OutputPlan& plan, const QList<FileReport>& reports,
               const QList<SaveReport>& saves);
    void add(const FileReport& report);
    void drawBar();
    void clearBar();
    void warn(const QString& text);

    const CliOptions m_options;
    const QString m_programFolder;
    TerminationSignals m_signals;
    std::unique_ptr<ReductionEngine> m_engine;
    BackgroundTask m_walker;
    BackgroundTask m_saver;
    OutputPlan m_waitingSaves; // results to save, with their reports so far
    QList<FileReport> m_waitingReports;
    bool m_runEnded = false;
    QList<PlannedFile> m_planned;
    QList<int> m_jobFile;                // the planned file of each job
    QHash<int, QList<int>> m_sameFile;   // planned file -> its other names that it runs for
    QHash<int, QElapsedTimer> m_running; // job index -> time since it started
    Tally m_tally;
    QElapsedTimer m_clock;
    // The bar shows the job Ghostscript started last of those under way,
    // with its page, and estimates the time left from the input bytes done.
    QList<qint64> m_jobBytes;
    RunProgress m_progress;
    QTimer m_tick; // the elapsed time moves on while a long file runs
    bool m_bar = false;
    bool m_barShown = false;
    int m_stopSignal = 0;
};
