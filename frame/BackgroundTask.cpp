#include "frame/BackgroundTask.h"

#include <chrono>
#include <thread>

BackgroundTask::BackgroundTask() : run_(std::make_shared<Run>()) {}

BackgroundTask::~BackgroundTask() {
    if (thread_.Valid()) StopWorker(1, kDestroyWaitMs);
}

int BackgroundTask::State() const {
    std::lock_guard<std::mutex> lock(run_->lock);
    return run_->state;
}

void BackgroundTask::SetState(Run& run, int state) {
    std::lock_guard<std::mutex> lock(run.lock);
    run.state = state;
}

void BackgroundTask::Body(const std::shared_ptr<Run>& run) {
    BackgroundTask task(run);
    SetState(*run, 1);
    run->function(&task);
    SetState(*run, 2);
}

void BackgroundTask::StopWorker(int tries, int stepMs) {
    if (State() != 2) run_->stopRequest = 2;
    bool ended = false;
    for (int i = 0; i < tries && !ended; ++i) ended = thread_.WaitFor(stepMs);
    if (!ended) thread_.Abandon();
}

void BackgroundTask::Start(Function function, void* owner) {
    if (thread_.Valid()) {
        if (IsRunning())
            StopWorker(20, 500);
        else if (!thread_.WaitFor(10000))
            thread_.Abandon();
    }
    run_ = std::make_shared<Run>();
    run_->function = function;
    run_->owner = owner;
    if (!function || !thread_.Start([run = run_] { Body(run); })) return;
    for (int i = 0; i < 100 && State() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}
