// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One file of a run and the Ghostscript preset word it is reduced with
// ("default", "screen", "ebook", "printer" or "prepress").
struct ReductionJob
{
    QString input;
    QString preset;
};

// How one job of a run ended.
enum class JobOutcome {
    Pending, // not yet ended
    Reduced, // the holding copy is smaller than the input
    Kept,    // nothing smaller was possible: the holding copy is the input as it was
    Failed,  // no holding copy; the reason says why
    Stopped, // the run was stopped before the job could end
    Skipped, // not run or not saved, so that nothing is lost: its output is taken or in the way
};

struct JobResult
{
    int index = -1; // position in the run's job list, from 0
    QString input;
    JobOutcome outcome = JobOutcome::Pending;
    // For a person: why it failed ("needs a password", "not a PDF file"), or
    // why a result is not Ghostscript's ("kept the form fields: Ghostscript's
    // output would have lost them").
    QString reason;
    qint64 sizeBefore = 0; // the input's size
    qint64 sizeAfter = 0;  // the holding copy's size
    QString holding;       // the holding copy; empty unless reduced or kept
    QString recipe;        // how the holding copy was made ("Ghostscript restored", ...)
    // What Ghostscript dropped and the holding copy was given back, in the
    // words of the features ("bookmarks", "links", ...).
    QStringList restored;
    // Processor time the job took, in milliseconds, by where it went:
    // "ghostscript", "copy" (the private copy), "helper" (all the helper
    // process used) and the helper's own phases ("read", "inventory", "text",
    // "restore", "merge", "fonts", "deflate", "write") as it tells them.
    QMap<QString, double> cpu;

    bool hasResult() const { return outcome == JobOutcome::Reduced || outcome == JobOutcome::Kept; }
};

Q_DECLARE_METATYPE(JobResult)
