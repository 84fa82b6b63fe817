// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class ChildProcess;
class Confinement;

// What Ghostscript says while it works, read as it comes: the page it begins
// ("Page 40"), each kind of problem it names, and the tail of its messages
// for the reason of a failed job.
class GhostscriptLog final
{
public:
    // Reads more of its output; returns the pages it began in it.
    QList<int> read(const QByteArray& output);
    // Why its output cannot be kept as it is; empty when nothing it said
    // changes what a page shows.
    QString problem() const;
    // Why a run that wrote nothing failed: "Ghostscript failed: <the line
    // that says what went wrong>".
    QString failure(bool crashed) const;

private:
    QByteArray m_messages;        // the tail of everything it said
    QByteArray m_pending;         // a line not yet complete
    QList<QByteArray> m_problems; // each kind of problem it named, once
};

// One Ghostscript process at work on a job, in a process group of its own,
// with its messages read as they come. Going, it ends the whole group.
class GhostscriptRun final : public QObject
{
    Q_OBJECT

public:
    explicit GhostscriptRun(QObject* parent = nullptr);
    ~GhostscriptRun() override;
    Q_DISABLE_COPY_MOVE(GhostscriptRun)

    // Starts the staged ./gs in `folder`; `finished` or `failedToStart`
    // follows from the event loop.
    void start(const QStringList& arguments, const QString& folder,
               std::shared_ptr<const Confinement> confinement, const QString& recordFolder);
    // Kills the whole group; `finished` still follows.
    void end();
    // The processor time it has used, in milliseconds.
    double cpuMilliseconds() const;
    const GhostscriptLog& log() const { return m_log; }

signals:
    void pageStarted(int page);
    void finished(int exitCode, bool crashed);
    void failedToStart();

private:
    ChildProcess* m_child = nullptr;
    GhostscriptLog m_log;
};
