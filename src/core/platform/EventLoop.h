// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <chrono>
#include <functional>

// Long work runs on the user-interface thread and lets the window repaint and
// take input between its steps.

// For loops with many small steps: yields at the first call and then at most
// once per interval, so that a large folder tree is not slowed down by
// thousands of idle event-loop passes while the window stays responsive.
class ThrottledYield final
{
public:
    explicit ThrottledYield(int intervalMs = 15);
    void operator()();

private:
    QElapsedTimer m_sinceLast;
    const int m_intervalMs;
};

// Keeps the event loop running until `done` holds, looking every 100 ms and
// at once whenever one of the wake-up signals connected through `wakeOn`
// arrives, so that the wait ends as soon as its reason does. Returns true when
// `done` held; false when the bound passed or `stopRequested` answered true
// first.
class BoundedWait final
{
public:
    explicit BoundedWait(std::chrono::milliseconds bound, std::function<bool()> stopRequested = {});
    Q_DISABLE_COPY_MOVE(BoundedWait)

    template <typename Sender, typename Signal>
    void wakeOn(const Sender* sender, Signal signal)
    {
        // Queued: the sender's own handlers see the news first.
        QObject::connect(
            sender, signal, &m_context, [this] { wake(); }, Qt::QueuedConnection);
    }

    bool until(const std::function<bool()>& done);

private:
    void wake();

    const std::chrono::milliseconds m_bound;
    const std::function<bool()> m_stopRequested;
    QObject m_context;
    std::function<void()> m_check;
};
