// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>

// Long work runs on the user-interface thread and lets the window repaint and
// take input between its steps.

// Handles the events that are waiting, once.
void YieldToEventLoop();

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
