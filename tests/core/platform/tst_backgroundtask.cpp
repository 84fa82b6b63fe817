// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BackgroundTask.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <future>
#include <memory>

using namespace std::chrono_literals;

class TestBackgroundTask : public QObject
{
    Q_OBJECT

private slots:
    void result_comesBackOnTheReceiversThread();
    void destructor_leavesAHungWorkerBehind();
    void destructor_dropsAResultAlreadyOnItsWay();
};

void TestBackgroundTask::result_comesBackOnTheReceiversThread()
{
    BackgroundTask task;
    QThread* worker = nullptr;
    QThread* handedTo = nullptr;
    int result = 0;

    QVERIFY(task.run<int>(
        this,
        [&worker](const CancelToken&) {
            worker = QThread::currentThread();
            return 42;
        },
        [&](int value) {
            handedTo = QThread::currentThread();
            result = value;
        }));
    // One piece of work at a time.
    QVERIFY(!task.run<int>(
        this, [](const CancelToken&) { return 0; }, [](int) {}));

    QTRY_COMPARE(result, 42);
    QVERIFY(worker != QThread::currentThread());
    QCOMPARE(handedTo, QThread::currentThread());
    QVERIFY(!task.isBusy());
}

void TestBackgroundTask::destructor_leavesAHungWorkerBehind()
{
    // Stands for a read that hangs in the kernel: it ignores the cancel flag
    // and ends only when the test lets it.
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    auto sawCancel = std::make_shared<std::atomic_bool>(false);
    auto handedOver = std::make_shared<bool>(false);
    // Held only by the hand-over: it goes when the worker has dropped it, or
    // when the call it posted has run.
    auto handOverAlive = std::make_shared<int>(0);
    const std::weak_ptr<int> handOverWatch = handOverAlive;
    {
        BackgroundTask task(50ms);
        task.run<int>(
            this,
            [released, sawCancel](const CancelToken& cancel) {
                released.wait();
                sawCancel->store(cancel.isCancelled());
                return 1;
            },
            [handedOver, handOverAlive](int) { *handedOver = true; });
    } // With an unbounded wait this would never end.
    handOverAlive.reset();

    release->set_value();
    QTRY_VERIFY(sawCancel->load());
    QTRY_VERIFY(handOverWatch.expired());
    QCoreApplication::processEvents();
    QVERIFY(!*handedOver);
}

void TestBackgroundTask::destructor_dropsAResultAlreadyOnItsWay()
{
    bool handedOver = false;
    {
        BackgroundTask task;
        task.run<int>(
            this, [](const CancelToken&) { return 1; }, [&handedOver](int) { handedOver = true; });
        // The destructor waits for the worker, which has handed its result
        // to the event loop by then.
    }
    QCoreApplication::processEvents();
    QVERIFY(!handedOver);
}

QTEST_GUILESS_MAIN(TestBackgroundTask)
#include "tst_backgroundtask.moc"
