#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "frame/StopCondition.h"
#include "frame/WorkerThread.h"

// Runs one function on a thread of its own and keeps its state (0 created, 1 running,
// 2 finished) under a lock, with a stop request and a result for the owner.
//
// Each run keeps its state in a record of its own that the thread shares: the function
// receives a task object that lives on the thread and reads that record, so a worker
// that outlives its owner's task (abandoned after a bounded wait) never touches freed
// memory, and a restarted task never sees the old worker's result or state.
//
// The worker's thread has the run's stop condition as its own (StopCondition::Current),
// so its transfers and waits end once a stop is requested or the program closes, and
// what it posts to the UI thread after that is dropped. With a window host, "finished"
// is set on the UI thread after everything the worker posted before it ended has run:
// an owner that sees the task finished also sees all of its results.
class BackgroundTask {
public:
    using Function = void (*)(BackgroundTask* task);

    BackgroundTask();
    // Asks a running task to stop and waits up to kStopWaitMs for it; one that keeps
    // running is abandoned.
    ~BackgroundTask();
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    // Stops a running task first (up to 10 s), then starts the new one and waits up to
    // 10 s for it to begin.
    void Start(Function function, void* owner);
    // Asks the worker to stop, waits up to kStopWaitMs and abandons it if it still runs.
    void Stop();

    bool IsRunning() const { return State() == 1; }
    bool IsFinished() const { return State() == 2; }
    // The owner asked for a stop, or the program is closing.
    bool StopRequested() const { return run_->stop.Condition().StopRequested(); }
    StopCondition Condition() const { return run_->stop.Condition(); }
    void SetResult(std::int32_t result) { run_->result = result; }
    std::int32_t GetResult() const { return run_->result; }
    void* Owner() const { return run_->owner; }
    int State() const;

    // Workers end within a tenth of a second of a stop, so the UI thread waits this long
    // at most before it leaves one behind.
    static constexpr int kStopWaitMs = 150;

private:
    struct Run {
        mutable std::mutex lock;
        Function function = nullptr;
        void* owner = nullptr;
        StopSource stop;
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
