// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP, turned into a signal on the event loop through
// a pipe that the handler writes one byte into: the only safe thing a
// handler may do. Only one may exist at a time.
class StopSignals final : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;
    Q_DISABLE_COPY_MOVE(StopSignals)

signals:
    void arrived(int signal);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
};
