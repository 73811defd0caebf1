#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "frame/WorkerThread.h"
#include "frame/Workers.h"
#include "platform/HeadlessWindowHost.h"
#include "service/DownloadEvents.h"
#include "update/UpdateJobs.h"

using namespace std::chrono;

namespace {

struct Seen {
    int code;
    std::uint64_t a;
    std::string text;
};

}  // namespace

// A download run's events reach the UI thread in order, the per-block ones folded while
// the UI thread is busy, and its completion comes once, after all of them.
TEST(UpdateJob, EventsInOrderThenTheCompletionOnce) {
    platform::HeadlessWindowHost host;
    UpdateJobs jobs;
    std::vector<Seen> seen;
    int completions = 0;
    auto sink = [&](int code, std::uint32_t a, std::uint32_t, const std::string& text) {
        EXPECT_TRUE(host.IsUiThread());
        seen.push_back({code, a, text});
    };
    ASSERT_TRUE(jobs.download.Start(&host, sink, [&](const JobContext& job) -> std::function<void()> {
        const DownloadControl control = job.Download();
        control.Send(30, 20480000, 0, "a");
        for (int i = 0; i < 1000; ++i) {
            control.Send(40, 20480, 0, nullptr);
            control.Send(41, static_cast<std::uint32_t>((i + 1) * 20480), 0, "a");
        }
        control.Send(90, 0, 0, "a");
        control.Send(40, 7, 0, nullptr);
        control.Send(20, 0, 0, nullptr);
        return [&] {
            EXPECT_TRUE(host.IsUiThread());
            ++completions;
            seen.push_back({-1, 0, {}});
        };
    }));
    ASSERT_TRUE(jobs.download.WaitFor(5000));
    host.RunPending();
    host.RunPending();

    // No UI turn happened while the job ran: everything folded into one 40 and one 41.
    const std::vector<int> codes = [&] {
        std::vector<int> c;
        for (const Seen& s : seen) c.push_back(s.code);
        return c;
    }();
    ASSERT_EQ(codes, (std::vector<int>{30, 40, 41, 90, 40, 20, -1}));
    EXPECT_EQ(seen[1].a, 1000u * 20480);
    EXPECT_EQ(seen[2].a, 1000u * 20480);
    EXPECT_EQ(seen[4].a, 7u);
    EXPECT_EQ(completions, 1);
}

// A stop ends a run waiting on its stop at once, whether or not a pause was asked for
// first; its events not yet taken and its completion are dropped. A pause alone ends the
// run with its completion.
TEST(UpdateJob, StopWhileRunningOrPausedAndPauseAlone) {
    struct Case {
        const char* what;
        bool pause, stop;
        int completions;
    };
    for (const Case c : {Case{"stop while running", false, true, 0}, Case{"stop while paused", true, true, 0},
                         Case{"pause", true, false, 1}}) {
        platform::HeadlessWindowHost host;
        UpdateJob job;
        int events = 0, completions = 0;
        std::atomic<bool> waiting{false};
        ASSERT_TRUE(job.Start(
            &host, [&](int, std::uint32_t, std::uint32_t, const std::string&) { ++events; },
            [&](const JobContext& context) -> std::function<void()> {
                context.Send(1, 0, 0, {});
                waiting = true;
                // A paused run leaves, as the download does, unless a stop comes first.
                while (!context.pause.StopRequested() && context.stop.Wait(10)) {
                }
                if (context.pause.StopRequested()) context.stop.Wait(50);
                context.Send(2, 0, 0, {});
                return [&] { ++completions; };
            }));
        while (!waiting) std::this_thread::yield();
        const auto start = steady_clock::now();
        if (c.pause) job.RequestPause();
        if (c.stop) {
            EXPECT_TRUE(job.Stop()) << c.what;
        }
        ASSERT_TRUE(job.WaitFor(5000)) << c.what;
        EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - start).count(), 1000) << c.what;
        host.RunPending();
        host.RunPending();
        EXPECT_EQ(completions, c.completions) << c.what;
        EXPECT_EQ(events, c.stop ? 0 : 2) << c.what;
    }
}

// A second run waits for a first that was asked to pause; one still busy refuses it. A
// run that ignores its stop is abandoned after the wait.
TEST(UpdateJob, StartWaitsForAPausedRunAndAStuckRunIsAbandoned) {
    platform::HeadlessWindowHost host;
    UpdateJob job;
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto stuck = [release](const JobContext&) -> std::function<void()> {
        while (!*release) std::this_thread::sleep_for(milliseconds(5));
        return nullptr;
    };
    auto quick = [](const JobContext&) -> std::function<void()> { return nullptr; };
    ASSERT_TRUE(job.Start(&host, nullptr, stuck));
    EXPECT_FALSE(job.Start(&host, nullptr, quick)) << "a run that goes on is not replaced";
    const int abandoned = WorkerThread::AbandonedCount();
    EXPECT_FALSE(job.Stop(100));
    EXPECT_EQ(WorkerThread::AbandonedCount(), abandoned + 1);
    *release = true;

    ASSERT_TRUE(job.Start(&host, nullptr, [](const JobContext& context) -> std::function<void()> {
        while (!context.pause.StopRequested()) std::this_thread::sleep_for(milliseconds(1));
        std::this_thread::sleep_for(milliseconds(200));  // still leaving when the next starts
        return nullptr;
    }));
    job.RequestPause();
    EXPECT_TRUE(job.Start(&host, nullptr, quick));
    EXPECT_TRUE(job.WaitFor(5000));
}

// The exit path stops every job of the update through the one hook, and a run's stop
// also ends a transfer's wait at once.
TEST(UpdateJob, TheExitHookStopsTheUpdatesJobs) {
    platform::HeadlessWindowHost host;
    auto jobs = std::make_unique<UpdateJobs>();
    std::atomic<int> ended{0};
    auto waitForStop = [&](const JobContext& context) -> std::function<void()> {
        context.stop.Wait(60000);
        ++ended;
        return nullptr;
    };
    for (UpdateJob* job : {&jobs->download, &jobs->copy, &jobs->format, &jobs->cardDelete})
        ASSERT_TRUE(job->Start(&host, nullptr, waitForStop));
    const auto start = steady_clock::now();
    EXPECT_EQ(StopAllWorkers(), 1);
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - start).count(), 2000);
    EXPECT_EQ(ended, 4);
    jobs.reset();
    EXPECT_EQ(StopAllWorkers(), 1);  // the hook went with its jobs
}
