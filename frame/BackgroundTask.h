#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "frame/WorkerThread.h"

// Runs one function on a thread of its own and keeps its state (0 created, 1 running,
// 2 finished) under a lock, with a stop request and a result for the owner.
//
// Each run keeps its state in a record of its own that the thread shares: the function
// receives a task object that lives on the thread and reads that record, so a worker
// that outlives its owner's task (abandoned after a bounded wait) never touches freed
// memory, and a restarted task never sees the old worker's result or state.
class BackgroundTask {
public:
    using Function = void (*)(BackgroundTask* task);

    BackgroundTask();
    // Asks a running task to stop (stop request 2) and waits up to a second for it;
    // one that keeps running is abandoned.
    ~BackgroundTask();
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    // Stops a running task first (stop request 2, up to 10 s), then starts the new one
    // and waits up to 10 s for it to begin.
    void Start(Function function, void* owner);

    bool IsRunning() const { return State() == 1; }
    bool IsFinished() const { return State() == 2; }
    bool StopRequested() const { return run_->stopRequest != 0; }
    void SetResult(std::int32_t result) { run_->result = result; }
    std::int32_t GetResult() const { return run_->result; }
    void* Owner() const { return run_->owner; }
    int State() const;

    static constexpr int kDestroyWaitMs = 1000;

private:
    struct Run {
        mutable std::mutex lock;
        Function function = nullptr;
        void* owner = nullptr;
        std::atomic<int> stopRequest{0};
        std::atomic<std::int32_t> result{0};
        int state = 0;
    };

    // The task object a worker thread hands to its function.
    explicit BackgroundTask(std::shared_ptr<Run> run) : run_(std::move(run)) {}
    static void Body(const std::shared_ptr<Run>& run);
    static void SetState(Run& run, int state);
    // Asks the running worker to stop and waits for it in `tries` steps of `stepMs`;
    // abandons it if it keeps running.
    void StopWorker(int tries, int stepMs);

    std::shared_ptr<Run> run_;
    WorkerThread thread_;
};
