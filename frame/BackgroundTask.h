#pragma once
#include <cstdint>
#include <mutex>

#include "frame/WorkerThread.h"

// Runs one function on a thread of its own and keeps its state (0 created, 1 running,
// 2 finished) under a lock, with a stop request and a result for the owner.
class BackgroundTask {
public:
    using Function = void (*)(BackgroundTask* task);

    BackgroundTask() = default;
    ~BackgroundTask();
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    // Stops a running task first (stop request 2, up to 10 s), then starts the new one
    // and waits up to 10 s for it to begin.
    void Start(Function function, void* owner);

    bool IsRunning() const { return State() == 1; }
    bool IsFinished() const { return State() == 2; }
    bool StopRequested() const { return stopRequest_ != 0; }
    void SetResult(std::int32_t result) { result_ = result; }
    std::int32_t GetResult() const { return result_; }
    void* Owner() const { return owner_; }
    int State() const;

private:
    void Body();
    void SetState(int state);

    mutable std::mutex lock_;
    Function function_ = nullptr;
    void* owner_ = nullptr;
    std::atomic<int> stopRequest_{0};
    std::atomic<std::int32_t> result_{0};
    int state_ = 0;
    WorkerThread thread_;
};
