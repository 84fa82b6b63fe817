// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

class QTimer;

// Which bound a job's step has passed, if any.
enum class BoundPassed {
    None,
    ProcessorTime, // it took more processor time than its bound allows
    NoProgress,    // it did nothing more for longer than the stall limit
};

// The judgement of one look at a step: `used` is the processor time (ms) it
// took since its bound was armed, `stillFor` how long (ms) it has done nothing
// more. A zero `processorTime` bounds only the stall.
BoundPassed JudgeBound(std::chrono::milliseconds processorTime, double used, qint64 stillFor,
                       std::chrono::milliseconds stallLimit);

// The bound on one job's step. Armed, it looks at the step's progress four
// times a second: the bytes a copy has read, or the processor time of the
// process at work, read from that process's own clock, which a busy machine
// slows but does not add to. Past the step's processor-time bound, or after
// the stall limit without progress, it tells once why the step is cut short
// and looks no further.
class JobBound final : public QObject
{
    Q_OBJECT

public:
    // `progress` reads what the step under way has done so far.
    JobBound(std::chrono::milliseconds stallLimit, std::function<double()> progress,
             QObject* parent = nullptr);

    // Reading the user's file takes no processor time worth bounding, but it
    // may hang (a network folder gone away).
    void armCopy();
    // The helper's reading of the file before Ghostscript.
    void armRead(std::chrono::milliseconds processorTime);
    void armGhostscript(std::chrono::milliseconds processorTime);
    // The helper's last steps; past them the job keeps what it has.
    void armSqueeze(std::chrono::milliseconds processorTime);
    void disarm();

signals:
    void passed(const QString& reason);

private:
    void arm(std::chrono::milliseconds processorTime, const QString& processorTimeReason,
             const QString& noProgressReason);
    void check();

    std::chrono::milliseconds m_stallLimit;
    std::function<double()> m_progress;
    QTimer* m_timer;
    std::chrono::milliseconds m_processorTime{0}; // 0: no processor-time bound
    double m_from = 0;                            // the progress when the bound was armed
    double m_last = -1;                           // the progress when last looked at
    QElapsedTimer m_still;                        // since it last did more
    QString m_processorTimeReason;
    QString m_noProgressReason;
};
