// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BackgroundTask.h"

#include <condition_variable>
#include <mutex>
#include <thread>

struct BackgroundTask::State
{
    std::mutex mutex;
    std::condition_variable workerEnded;
    bool busy = false;          // from run() to the handover
    bool workerRunning = false; // the thread is still in the work
    bool ownerGone = false;     // nothing may be handed over any more
    CancelToken token;
};

BackgroundTask::BackgroundTask(std::chrono::milliseconds exitBound)
    : m_exitBound(exitBound)
    , m_state(std::make_shared<State>())
{
}

BackgroundTask::~BackgroundTask()
{
    std::unique_lock lock(m_state->mutex);
    m_state->token.cancel();
    m_state->workerEnded.wait_for(lock, m_exitBound, [this] { return !m_state->workerRunning; });
    // Past the bound the thread is left behind; it holds its own share of
    // the state and hands nothing over.
    m_state->ownerGone = true;
}

bool BackgroundTask::isBusy() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->busy;
}

void BackgroundTask::cancel()
{
    std::lock_guard lock(m_state->mutex);
    m_state->token.cancel();
}

bool BackgroundTask::start(QObject* receiver, Work work)
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->busy)
        return false;
    m_state->busy = true;
    m_state->workerRunning = true;
    m_state->token = CancelToken();
    std::thread([state = m_state, receiver, work = std::move(work), token = m_state->token] {
        std::function<void()> handOver = work(token);
        std::lock_guard ended(state->mutex);
        state->workerRunning = false;
        state->workerEnded.notify_all();
        if (state->ownerGone)
            return;
        // The owner lives while ownerGone is false, and so does the receiver
        // it belongs to; a receiver deleted after this drops the call.
        QMetaObject::invokeMethod(
            receiver,
            [state, handOver = std::move(handOver)] {
                {
                    std::lock_guard free(state->mutex);
                    // Gone since the call was posted: whatever the result
                    // would reach may have gone with it.
                    if (state->ownerGone)
                        return;
                    state->busy = false;
                }
                handOver();
            },
            Qt::QueuedConnection);
    }).detach();
    return true;
}
