/*
 * Runs one function per run on its own thread, each run with a fresh shared Run record. Start
 * waits for the state to leave 0, Body moves it to 1 and then to 2, and Stop or the destructor
 * requests a stop and abandons a worker that outlives the wait.
 */
#include "frame/BackgroundTask.h"

#include <chrono>
#include <thread>

#include "platform/WindowHost.h"

BackgroundTask::BackgroundTask() : run_(std::make_shared<Run>()) {}

BackgroundTask::~BackgroundTask() { Stop(); }

int BackgroundTask::State() const {
    std::lock_guard<std::mutex> lock(run_->lock);
    return run_->state;
}

void BackgroundTask::SetState(Run& run, int state) {
    std::lock_guard<std::mutex> lock(run.lock);
    run.state = state;
}

// The task object handed to the function shares only this run's record, so results it sets land in
// that run even after Start has replaced run_.
void BackgroundTask::Body(const std::shared_ptr<Run>& run) {
    BackgroundTask task(run);
    ScopedThreadStop scope(run->stop.Condition());
    SetState(*run, 1);
    run->function(&task);
    // Behind the worker's own posts in the UI thread's queue.
    platform::WindowHost* host = platform::WindowHost::Current();
    // Off the UI thread, "finished" is posted so it lands after the worker's earlier posts; once a
    // stop is requested such a post would be dropped, so the state is set directly.
    if (host && !host->IsUiThread() && !run->stop.Condition().StopRequested())
        host->Post([run] { SetState(*run, 2); });
    else
        SetState(*run, 2);
}

void BackgroundTask::StopWorker(int tries, int stepMs) {
    run_->stop.RequestStop();
    bool ended = false;
    // Start uses 20 steps of 500 ms, at most 10 s; Stop uses one step of kStopWaitMs.
    for (int i = 0; i < tries && !ended; ++i) ended = thread_.WaitFor(stepMs);
    if (!ended) thread_.Abandon();
}

void BackgroundTask::Stop() {
    if (thread_.Valid()) StopWorker(1, kStopWaitMs);
}

void BackgroundTask::Start(Function function, void* owner) {
    // A previous thread that has already ended gets up to 10 s to be joined; one still running is
    // stopped first.
    if (thread_.Valid()) {
        if (thread_.Running())
            StopWorker(20, 500);
        else if (!thread_.WaitFor(10000))
            thread_.Abandon();
    }
    run_ = std::make_shared<Run>();
    run_->function = function;
    run_->owner = owner;
    // A null function or a failed thread start leaves the new record in state 0, so IsRunning and
    // IsFinished both stay false.
    if (!function || !thread_.Start([run = run_] { Body(run); })) return;
    // Polls up to 100 times every 100 ms; a worker that already finished shows state 2, which also
    // ends the loop.
    for (int i = 0; i < 100 && State() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}
