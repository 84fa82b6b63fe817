// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/EventLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <utility>

// ThrottledYield runs pending events at most once per interval. BoundedWait turns a local event
// loop until a condition holds, a time bound passes or a stop is asked for, and checks on each
// wake() and on a 100 ms timer.
ThrottledYield::ThrottledYield(int intervalMs)
    : m_intervalMs(intervalMs)
{
}

void ThrottledYield::operator()()
{
    // The first call always yields, because the timer has not started yet. With 50 ms, a call 20
    // ms after the last one returns at once.
    if (m_sinceLast.isValid() && m_sinceLast.elapsed() < m_intervalMs)
        return;
    QCoreApplication::processEvents();
    m_sinceLast.start();
}

BoundedWait::BoundedWait(std::chrono::milliseconds bound, std::function<bool()> stopRequested)
    : m_bound(bound)
    , m_stopRequested(std::move(stopRequested))
{
}

void BoundedWait::wake()
{
    if (m_check)
        m_check();
}

bool BoundedWait::until(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    auto givenUp = [&] {
        return waited.elapsed() >= m_bound.count() || (m_stopRequested && m_stopRequested());
    };
    if (done())
        return true;
    if (givenUp())
        return false;

    QEventLoop loop;
    bool held = false;
    m_check = [&] {
        held = done();
        if (held || givenUp())
            loop.quit();
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [this] { wake(); });
    poll.start(100);
    loop.exec();
    // The check refers to this call's loop and locals, so it is cleared here, and a later wake()
    // then does nothing.
    m_check = nullptr;
    return held;
}
