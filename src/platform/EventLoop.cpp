// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/EventLoop.h"

#include <QCoreApplication>

// Handles only the events already waiting and returns; it does not wait for new ones to arrive.
void YieldToEventLoop()
{
    QCoreApplication::processEvents();
}

ThrottledYield::ThrottledYield(int intervalMs)
    : m_intervalMs(intervalMs)
{
}

void ThrottledYield::operator()()
{
    // Before the first call the timer is invalid, so the first call always yields. Later calls
    // return at once until the interval has passed.
    if (m_sinceLast.isValid() && m_sinceLast.elapsed() < m_intervalMs)
        return;
    YieldToEventLoop();
    // The timer restarts after the events are handled, so time spent in them does not count toward
    // the next interval.
    m_sinceLast.start();
}
