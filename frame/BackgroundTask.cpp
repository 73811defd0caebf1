#include "frame/BackgroundTask.h"

#include <chrono>
#include <thread>

BackgroundTask::~BackgroundTask() {
    // The thread handle is closed; a task still running is left to end by itself.
    if (!thread_.WaitFor(0)) thread_.Abandon();
}

int BackgroundTask::State() const {
    std::lock_guard<std::mutex> lock(lock_);
    return state_;
}

void BackgroundTask::SetState(int state) {
    std::lock_guard<std::mutex> lock(lock_);
    state_ = state;
}

void BackgroundTask::Body() {
    SetState(1);
    function_(this);
    SetState(2);
}

void BackgroundTask::Start(Function function, void* owner) {
    if (thread_.Valid()) {
        if (IsRunning()) {
            stopRequest_ = 2;
            bool ended = false;
            for (int i = 0; i < 20 && !ended; ++i) ended = thread_.WaitFor(500);
            if (!ended) thread_.Abandon();
        } else if (!thread_.WaitFor(10000)) {
            thread_.Abandon();
        }
    }
    function_ = function;
    stopRequest_ = 0;
    result_ = 0;
    owner_ = owner;
    SetState(0);
    if (!function_ || !thread_.Start([this] { Body(); })) return;
    for (int i = 0; i < 100 && State() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}
