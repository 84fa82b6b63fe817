// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/JobBound.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace {

// How often an armed bound looks at the progress of its step.
constexpr std::chrono::milliseconds kTick{250};

// Picks the largest unit that divides the duration exactly: 120000 ms gives "2 min", 90000 ms
// gives "90 s" because it is not a whole minute, and 1500 ms stays "1500 ms".
QString durationText(std::chrono::milliseconds duration)
{
    const auto ms = duration.count();
    if (ms >= 60000 && ms % 60000 == 0)
        return QStringLiteral("%1 min").arg(ms / 60000);
    if (ms >= 1000 && ms % 1000 == 0)
        return QStringLiteral("%1 s").arg(ms / 1000);
    return QStringLiteral("%1 ms").arg(ms);
}

// Why a job whose reading of the input stopped moving was cut short. The
// reasons keep the engine's translation context: they are its words for a job
// cut short.
QString noProgressReading(std::chrono::milliseconds stallLimit)
{
    return QCoreApplication::translate("JobBound", "timed out: reading it made no progress for %1")
        .arg(durationText(stallLimit));
}

} // namespace

// The processor-time bound is looked at first, so a step past both bounds is reported as
// ProcessorTime. Both tests are strict: with a 30000 ms bound, 30000 ms used still passes nothing
// and 30000.5 ms does. A zero or negative `processorTime` leaves only the stall bound.
BoundPassed JudgeBound(std::chrono::milliseconds processorTime, double used, qint64 stillFor,
                       std::chrono::milliseconds stallLimit)
{
    if (processorTime.count() > 0 && used > double(processorTime.count()))
        return BoundPassed::ProcessorTime;
    // A negative limit never passes, as with QElapsedTimer::hasExpired().
    if (stallLimit.count() >= 0 && stillFor > stallLimit.count())
        return BoundPassed::NoProgress;
    return BoundPassed::None;
}

// The timer is a child of the bound, so it goes with it. It ticks only between arm() and disarm()
// or a passed bound.
JobBound::JobBound(std::chrono::milliseconds stallLimit, std::function<double()> progress,
                   QObject* parent)
    : QObject(parent)
    , m_stallLimit(stallLimit)
    , m_progress(std::move(progress))
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(kTick);
    connect(m_timer, &QTimer::timeout, this, &JobBound::check);
}

void JobBound::armCopy()
{
    // With a zero processor-time bound, the empty processor-time reason is never sent. Only the
    // stall can cut a copy short.
    arm(std::chrono::milliseconds(0), QString(), noProgressReading(m_stallLimit));
}

void JobBound::armRead(std::chrono::milliseconds processorTime)
{
    arm(processorTime,
        QCoreApplication::translate("JobBound", "timed out after %1 while reading it")
            .arg(durationText(processorTime)),
        noProgressReading(m_stallLimit));
}

void JobBound::armGhostscript(std::chrono::milliseconds processorTime)
{
    arm(processorTime,
        QCoreApplication::translate("JobBound", "timed out after %1")
            .arg(durationText(processorTime)),
        QCoreApplication::translate("JobBound", "timed out: Ghostscript made no progress for %1")
            .arg(durationText(m_stallLimit)));
}

void JobBound::armSqueeze(std::chrono::milliseconds processorTime)
{
    arm(processorTime,
        QCoreApplication::translate("JobBound", "its last steps were stopped after %1")
            .arg(durationText(processorTime)),
        QCoreApplication::translate("JobBound",
                                    "its last steps were stopped: they made no progress for %1")
            .arg(durationText(m_stallLimit)));
}

void JobBound::disarm()
{
    m_timer->stop();
}

// `m_from` is read when the bound is armed, so `used` counts only this step's progress and not the
// progress of steps before it. The stall clock also starts here. Arming again while armed replaces
// the reasons and restarts both the stall clock and the timer.
void JobBound::arm(std::chrono::milliseconds processorTime, const QString& processorTimeReason,
                   const QString& noProgressReason)
{
    m_processorTime = processorTime;
    m_processorTimeReason = processorTimeReason;
    m_noProgressReason = noProgressReason;
    m_last = m_from = m_progress();
    m_still.start();
    m_timer->start();
}

void JobBound::check()
{
    // Only a rise counts as progress. An equal or lower reading leaves the stall clock running.
    // For example, armed at 1200 ms of processor time and now at 31300, `used` is 30100, which
    // passes a 30000 ms bound.
    const double now = m_progress();
    if (now > m_last) {
        m_last = now;
        m_still.restart();
    }
    switch (JudgeBound(m_processorTime, now - m_from, m_still.elapsed(), m_stallLimit)) {
    case BoundPassed::None:
        return;
    case BoundPassed::ProcessorTime:
        // The timer is stopped before the signal, so the reason is sent once. A slot that arms the
        // bound again from `passed` is not undone by this stop.
        m_timer->stop();
        emit passed(m_processorTimeReason);
        return;
    case BoundPassed::NoProgress:
        m_timer->stop();
        emit passed(m_noProgressReason);
        return;
    }
}
