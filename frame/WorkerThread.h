#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// A worker thread that can be waited for with a time limit. It is never killed: one
// that does not end in time is abandoned (left to run on its own; it watches the
// program's quit flag and ends by itself).
class WorkerThread {
public:
    WorkerThread() = default;
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts the body; false when a worker still runs here (or the thread cannot start).
    bool Start(std::function<void()> body);
    // A thread was started and has not been waited for or abandoned (the worker's
    // handle is still held).
    bool Valid() const { return thread_.joinable(); }
    // The body has not returned yet.
    bool Running() const;
    // Waits until the body has returned, at most ms; true when it has (the thread is
    // then joined and the handle is no longer valid).
    bool WaitFor(int ms);
    // Forgets the thread without waiting.
    void Abandon();

    // Workers abandoned by this process so far.
    static int AbandonedCount();

private:
    struct Done {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    std::thread thread_;
    std::shared_ptr<Done> done_;
};
