// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QProcess;

// The helper process (tollhaven-squeeze) that makes the lossless rewrites of
// a run, one after another, while Ghostscript works. One process serves the
// whole run, so that no rewrite waits for a process to start.
class SqueezeHelper final
{
public:
    explicit SqueezeHelper(QString program);
    ~SqueezeHelper();
    Q_DISABLE_COPY_MOVE(SqueezeHelper)

    // Queues a rewrite of `in` into `out`, which appears only once complete.
    // Returns its ticket.
    int request(const QString& in, const QString& out);

    // Waits, with the event loop running, until the rewrite with the ticket
    // is done or failed. Past the bound, or when asked to stop, the helper is
    // ended with every rewrite it had not finished; a later request starts a
    // new one.
    void waitFor(int ticket, std::chrono::milliseconds bound,
                 const std::function<bool()>& stopRequested);

private:
    bool isRunning() const;
    void end();
    void readAnswers();

    const QString m_program;
    std::unique_ptr<QProcess> m_process;
    int m_requested = 0; // tickets handed out
    int m_answered = 0;  // tickets done, failed or given up
};
