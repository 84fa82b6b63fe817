// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <sys/types.h>

class Confinement;
class QProcess;

// A child process of the program's own: started in a process group of its
// own with a clean environment and, where given, confined; ended with its
// whole group; reaped and deleted after it ends, even when this object has
// gone first. While it runs, a file named by its group id lies in the record
// folder, and its environment carries the run's mark, so that a later start
// can end what a crash of the program left.
class ChildProcess final : public QObject
{
    Q_OBJECT

public:
    explicit ChildProcess(QObject* parent = nullptr);
    ~ChildProcess() override;
    Q_DISABLE_COPY_MOVE(ChildProcess)

    // Ghostscript's and the helpers' whole environment: no agent sockets, no
    // display, no session bus; temporary files go into the working folder.
    static QStringList CleanEnvironment();

    // What becomes of the child's error output.
    enum class Errors { Dropped, WithOutput };

    // Starts `program` in `folder`. `confinement` is kept until the child has
    // been made. `finished` or `failedToStart` follows from the event loop.
    void start(const QString& program, const QStringList& arguments, const QString& folder,
               std::shared_ptr<const Confinement> confinement, const QString& recordFolder,
               Errors errors = Errors::Dropped);

    // Kills the whole group at once. `finished` still follows.
    void end();

    bool isRunning() const;
    QProcess* process() const { return m_process; }

    // The processor time (user and system) the child has used, in
    // milliseconds: read from its own clock while it runs; once `finished`
    // has been said, all it used. -1 when it never ran.
    double cpuMilliseconds() const;

signals:
    // `crashed` when a signal ended it (a kill, or a limit it ran into).
    void finished(int exitCode, bool crashed);
    void failedToStart(const QString& why);
    void readyRead();

private:
    void forget();

    QProcess* m_process = nullptr;
    QString m_record;
    pid_t m_group = 0;
    double m_cpuAtEnd = -1;
};

// Ends what was left running by runs whose folder nobody holds any more: each
// process that carries the run's mark in its environment (so one that left
// the run's folder and its group too), and each whose group is recorded in
// `recordFolder` and whose working folder lies inside `runFolder`; a process
// id used again since is never touched.
void EndRecordedGroups(const QString& recordFolder, const QString& runFolder);
