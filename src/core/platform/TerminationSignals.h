// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (logout, Ctrl+C, a closed terminal) into a
// Qt signal on the event loop, so that the program can end a run the way Stop
// does before it goes. The handler only writes the signal's number into a
// pipe, the one thing it may safely do; the notifier reads it on the event
// loop. One object at a time; the default actions come back when it goes.
class TerminationSignals final : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    Q_DISABLE_COPY_MOVE(TerminationSignals)

    // The first signal that arrived; 0 while none has.
    int arrived() const { return m_arrived; }

signals:
    // Emitted once, for the first signal that arrives; a second one then has
    // its default effect and ends the program at once.
    void terminationRequested(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
    int m_arrived = 0;
};
