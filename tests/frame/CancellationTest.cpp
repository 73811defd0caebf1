#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frame/BackgroundTask.h"
#include "frame/ProcessFlags.h"
#include "frame/StopCondition.h"
#include "frame/UiThread.h"
#include "platform/HeadlessWindowHost.h"

using namespace std::chrono;

namespace {

long long MsSince(steady_clock::time_point start) { return duration_cast<milliseconds>(steady_clock::now() - start).count(); }

// A headless host made current for the test; its queue runs only when the test says so.
struct CurrentHost {
    platform::HeadlessWindowHost host;
    CurrentHost() { platform::WindowHost::SetCurrent(&host); }
    ~CurrentHost() { platform::WindowHost::SetCurrent(nullptr); }
};

}  // namespace

// A wait ends at once on its owner's stop or on the program closing, and runs its whole
// time otherwise.
TEST(Cancellation, WaitsEndAtOnceOnAStopOrTheProgramClosing) {
    struct Case {
        const char* name;
        bool programStop;
    };
    for (const Case& c : {Case{"owner's stop", false}, Case{"program closing", true}}) {
        SCOPED_TRACE(c.name);
        StopSource source;
        std::atomic<long long> waited{-1};
        std::atomic<bool> full{true};
        std::thread waiter([&] {
            ScopedThreadStop scope(source.Condition());
            const auto start = steady_clock::now();
            full = StopCondition::Current().Wait(10000);
            waited = MsSince(start);
        });
        std::this_thread::sleep_for(milliseconds(100));
        const auto stopAt = steady_clock::now();
        c.programStop ? RequestProgramStop() : source.RequestStop();
        waiter.join();
        EXPECT_FALSE(full);
        EXPECT_LT(MsSince(stopAt), 100);
        EXPECT_GE(waited.load(), 90);
        g_isQuitting = false;
    }
    EXPECT_TRUE(StopCondition().Wait(30));
}

// A worker of a BackgroundTask sees its task's stop as its thread's own, and a task
// destroyed under a worker that waits ends it without holding the caller up.
TEST(Cancellation, DestroyingATaskEndsItsWaitingWorkerPromptly) {
    const int abandoned = WorkerThread::AbandonedCount();
    static std::atomic<bool> sawStop{false};
    sawStop = false;
    auto task = std::make_unique<BackgroundTask>();
    task->Start([](BackgroundTask*) { sawStop = !StopCondition::Current().Wait(60000); }, nullptr);
    ASSERT_TRUE(task->IsRunning());
    const auto start = steady_clock::now();
    task.reset();
    EXPECT_LT(MsSince(start), BackgroundTask::kStopWaitMs);
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(WorkerThread::AbandonedCount(), abandoned);
}

// Results reach the UI thread in the order posted; a task turns finished only behind
// them; what a worker posts after its stop was asked for never runs.
TEST(Cancellation, PostsRunInOrderBeforeFinishedAndNotAfterAStop) {
    CurrentHost current;
    static std::vector<int>* seen;
    std::vector<int> order;
    seen = &order;
    {
        BackgroundTask task;
        task.Start([](BackgroundTask*) {
            for (int i = 0; i < 50; ++i) PostToUi([i] { seen->push_back(i); });
        }, nullptr);
        for (int i = 0; i < 200 && task.State() != 2; ++i) {
            current.host.RunPending();
            if (task.State() == 2) {
                EXPECT_EQ(order.size(), 50u);
            }
            std::this_thread::sleep_for(milliseconds(5));
        }
        ASSERT_TRUE(task.IsFinished());
        ASSERT_EQ(order.size(), 50u);
        for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
    }
    order.clear();
    static std::atomic<bool> posted{false};
    posted = false;
    auto task = std::make_unique<BackgroundTask>();
    task->Start([](BackgroundTask* t) {
        while (!t->StopRequested()) std::this_thread::yield();
        PostToUi([] { seen->push_back(-1); });  // after the stop: dropped
        posted = true;
    }, nullptr);
    PostToUi([] { seen->push_back(1); });  // from the UI thread: runs at once
    task.reset();
    EXPECT_TRUE(posted);
    current.host.RunPending();
    EXPECT_EQ(order, std::vector<int>{1});
}

// A worker waiting for the UI thread in CallOnUi is released when the program closes.
TEST(Cancellation, CallOnUiIsRefusedOnceTheProgramCloses) {
    CurrentHost current;
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = CallOnUi([] {}) ? 1 : 0; });
    std::this_thread::sleep_for(milliseconds(50));
    RequestProgramStop();
    current.host.RefuseCalls();
    worker.join();
    EXPECT_EQ(answer.load(), 0);
    g_isQuitting = false;
}
