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

// The exit path reaches the update's jobs through the one hook, installed by its owner;
// an owner that is gone cannot remove a newer owner's hook.
TEST(Workers, StopAllWorkersRunsTheHookOfTheJobsOwner) {
    int first = 0, second = 0;
    const int ownerA = 0, ownerB = 0;
    EXPECT_EQ(StopAllWorkers(), 1);  // nothing installed
    SetUpdateJobsStop(&ownerA, [&] { ++first; });
    SetUpdateJobsStop(&ownerB, [&] { ++second; });
    ClearUpdateJobsStop(&ownerA);
    EXPECT_EQ(StopAllWorkers(), 1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    ClearUpdateJobsStop(&ownerB);
    StopAllWorkers();
    EXPECT_EQ(second, 1);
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
