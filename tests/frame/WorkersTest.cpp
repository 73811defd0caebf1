#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "frame/BackgroundTask.h"
#include "frame/KeepAwakeWorker.h"
#include "frame/ProcessFlags.h"
#include "frame/Workers.h"

using namespace std::chrono;

TEST(Workers, StopAllWorkersEndsCooperativeWorkersAndAbandonsStuckOnes) {
    g_isQuitting = false;
    g_copyAborted = false;
    // Shared with the stuck worker, which is abandoned and may outlive this test.
    auto release = std::make_shared<std::atomic<bool>>(false);
    int cleared = 0;
    SetWorkerStopHook(WorkerKind::Download, [&] { ++cleared; });
    // The download worker watches the quit flag; the format worker is stuck.
    ASSERT_TRUE(g_hDownladThread.Start([] {
        while (!g_isQuitting) std::this_thread::sleep_for(milliseconds(5));
    }));
    ASSERT_TRUE(g_hFormatThread.Start([release] {
        while (!*release) std::this_thread::sleep_for(milliseconds(5));
    }));
    // A copy worker that finishes without ever setting g_copyAborted does not hang closing.
    ASSERT_TRUE(g_hCopyThread.Start([] { std::this_thread::sleep_for(milliseconds(50)); }));
    g_isQuitting = true;
    const int abandoned = WorkerThread::AbandonedCount();
    const auto start = steady_clock::now();
    EXPECT_EQ(StopAllWorkers(), 1);
    const auto took = duration_cast<milliseconds>(steady_clock::now() - start).count();
    EXPECT_LT(took, 3000);
    EXPECT_FALSE(g_hDownladThread.Valid());
    EXPECT_FALSE(g_hCopyThread.Valid());
    EXPECT_FALSE(g_hFormatThread.Valid());
    EXPECT_EQ(WorkerThread::AbandonedCount(), abandoned + 1);
    EXPECT_EQ(cleared, 1);
    *release = true;
    SetWorkerStopHook(WorkerKind::Download, nullptr);
    g_isQuitting = false;
}

namespace {
void Task(BackgroundTask* task) {
    while (!task->StopRequested()) std::this_thread::sleep_for(milliseconds(5));
    task->SetResult(*static_cast<int*>(task->Owner()));
}
void QuickTask(BackgroundTask* task) { task->SetResult(42); }
}  // namespace

TEST(Workers, BackgroundTaskRunsAndARestartStopsThePreviousOne) {
    BackgroundTask task;
    int owner = 7;
    task.Start(Task, &owner);
    EXPECT_TRUE(task.IsRunning());
    task.Start(QuickTask, &owner);  // asks the first to stop, waits, starts the second
    for (int i = 0; i < 200 && !task.IsFinished(); ++i) std::this_thread::sleep_for(milliseconds(5));
    EXPECT_TRUE(task.IsFinished());
    EXPECT_EQ(task.GetResult(), 42);
    EXPECT_FALSE(task.StopRequested());
}

namespace {
std::atomic<bool> g_releaseWorker{false};
std::atomic<bool> g_sawStop{false};
std::atomic<bool> g_workerDone{false};
// Ignores the stop request until released, then uses its task once more.
void StubbornTask(BackgroundTask* task) {
    while (!g_releaseWorker) std::this_thread::sleep_for(milliseconds(5));
    g_sawStop = task->StopRequested();
    task->SetResult(9);
    g_workerDone = task->GetResult() == 9 && task->Owner() != nullptr;
}
}  // namespace

// A task destroyed while its worker runs asks it to stop, waits a bounded time and
// leaves it running; the worker keeps a valid task to the end (the sanitizer build
// catches any use of freed memory here).
TEST(Workers, BackgroundTaskDestroyedUnderARunningWorkerStaysSafe) {
    g_releaseWorker = false;
    g_workerDone = false;
    int owner = 1;
    const int abandoned = WorkerThread::AbandonedCount();
    auto task = std::make_unique<BackgroundTask>();
    task->Start(StubbornTask, &owner);
    ASSERT_TRUE(task->IsRunning());
    const auto start = steady_clock::now();
    task.reset();
    const auto took = duration_cast<milliseconds>(steady_clock::now() - start).count();
    EXPECT_GE(took, BackgroundTask::kStopWaitMs - 50);
    EXPECT_LT(took, BackgroundTask::kStopWaitMs + 1000);
    EXPECT_EQ(WorkerThread::AbandonedCount(), abandoned + 1);
    g_releaseWorker = true;
    for (int i = 0; i < 400 && !g_workerDone; ++i) std::this_thread::sleep_for(milliseconds(5));
    EXPECT_TRUE(g_workerDone);
    EXPECT_TRUE(g_sawStop);
}

TEST(Workers, BackgroundTaskDestroyedUnderACooperativeWorkerJoinsIt) {
    int owner = 5;
    const int abandoned = WorkerThread::AbandonedCount();
    {
        BackgroundTask task;
        task.Start(Task, &owner);
        ASSERT_TRUE(task.IsRunning());
    }
    EXPECT_EQ(WorkerThread::AbandonedCount(), abandoned);
}

namespace {
std::atomic<int> g_renewals{0};
std::atomic<int> g_releases{0};
void CountAction(bool on) { on ? ++g_renewals : ++g_releases; }
}  // namespace

TEST(Workers, KeepAwakeRenewsAfterThePeriodAndEndsOnTheFlag) {
    g_stopKeepAwake = false;
    SetKeepAwakeAction(CountAction);
    static KeepAwakeWorker record;
    record.periodSeconds = 1;
    ASSERT_TRUE(record.Start());
    EXPECT_TRUE(record.IsRunning());
    std::this_thread::sleep_for(milliseconds(2300));  // renews after period + 1 seconds
    EXPECT_GE(g_renewals.load(), 1);
    g_stopKeepAwake = true;
    for (int i = 0; i < 100 && record.IsRunning(); ++i) std::this_thread::sleep_for(milliseconds(20));
    EXPECT_FALSE(record.IsRunning());
    EXPECT_EQ(g_releases.load(), 1);
    record.StopAndWait();
    SetKeepAwakeAction(nullptr);
    g_stopKeepAwake = false;
}
