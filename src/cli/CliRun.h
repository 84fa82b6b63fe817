// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliOptions.h"
#include "CliPlan.h"
#include "CliReport.h"
#include "platform/TerminationSignals.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <memory>

class ReductionEngine;
struct JobResult;

// One run of tollhaven-cli over its PATHs: gathers the files, plans where
// each result goes, runs the engine, writes each result as its job ends,
// and reports on standard error and (with --json) standard output.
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
    // --dry-run: what each file would come to, on standard output.
    int listPlan();
    void stopSignal(int signal);
    void jobStarted(int index, const QString& input);
    void jobProgress(int index, int page, int pageCount);
    void jobFinished(const JobResult& result);
    int finish();

    // The report of a job's first file, with --min-saving applied.
    FileReport reportOf(const JobResult& result, const PlannedFile& file) const;
    void saveResult(const QString& source, const PlannedFile& file, FileReport& report);
    // --in-place: the file (the first of `names`) replaced, keeping its
    // extended attributes, and its other named hard links made links to it.
    QList<FileReport> replaceInPlace(const QString& source, const QList<int>& names,
                                     const FileReport& first);
    void keepTime(const PlannedFile& file, const FileIdentity& input);
    void add(const FileReport& report);
    void drawBar();
    void clearBar();
    void warn(const QString& text);

    const CliOptions m_options;
    const QString m_programFolder;
    TerminationSignals m_signals;
    std::unique_ptr<ReductionEngine> m_engine;
    QList<PlannedFile> m_planned;
    QList<int> m_jobFile;                // the planned file of each job
    QHash<int, QList<int>> m_sameFile;   // planned file -> its other hard links in the run
    QHash<int, QElapsedTimer> m_running; // job index -> time since it started
    // The bar shows the job Ghostscript started last, and its page.
    int m_shownJob = -1;
    QString m_current;
    int m_page = 0;
    int m_pageCount = 0;
    QList<qint64> m_jobBytes; // each job's input size, for the estimate
    qint64 m_bytesTotal = 0;
    qint64 m_bytesDone = 0;
    QTimer m_tick; // the elapsed time moves on between events
    Tally m_tally;
    QElapsedTimer m_clock;
    bool m_bar = false;
    bool m_barShown = false;
    int m_stopSignal = 0;
};
