// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/CancelToken.h"

#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

// Runs one piece of work at a time on a thread of its own and hands its
// result back, by a queued call, to a receiver on the receiver's thread: the
// window's thread never reads a folder or a file itself. Work that reads
// files can hang in the kernel (a mount that went away), so nothing waits for
// it without a bound: the destructor cancels the work, waits at most its
// bound and then leaves the thread behind, never to report again.
class BackgroundTask final
{
public:
    explicit BackgroundTask(std::chrono::milliseconds exitBound = std::chrono::seconds(2));
    ~BackgroundTask();
    Q_DISABLE_COPY_MOVE(BackgroundTask)

    // Starts `work` with a fresh cancel token; `then` gets its result on the
    // receiver's thread unless the task was destroyed first. False, and
    // nothing started, while earlier work is still under way.
    template <typename Result>
    bool run(QObject* receiver, std::function<Result(const CancelToken&)> work,
             std::function<void(Result)> then)
    {
        return start(receiver,
                     [work = std::move(work),
                      then = std::move(then)](const CancelToken& token) -> std::function<void()> {
                         auto result = std::make_shared<Result>(work(token));
                         return [then, result] { then(std::move(*result)); };
                     });
    }

    // True from run() until its result has been handed over (or dropped).
    bool isBusy() const;
    // Asks the work under way to stop soon; what it did so far is still
    // handed over.
    void cancel();

private:
    struct State;
    using Work = std::function<std::function<void()>(const CancelToken&)>;
    bool start(QObject* receiver, Work work);

    const std::chrono::milliseconds m_exitBound;
    std::shared_ptr<State> m_state;
};
