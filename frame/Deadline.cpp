/*
 * Bounds work in time: a timer thread arms a stop condition while the work runs on the calling
 * thread.
 */
#include "frame/Deadline.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "frame/StopCondition.h"

void RunWithDeadline(int ms, const std::function<void()>& work) {
    StopSource stop;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread timer([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // The stop is requested only if the wait times out before done is set; an early finish
        // wakes the timer without stopping.
        if (!finished.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done; })) stop.RequestStop();
    });
    {
        ScopedThreadStop scoped(stop.Condition());
        work();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // done is set under the mutex so the timer's predicate cannot miss it between its check
        // and its wait.
        done = true;
    }
    finished.notify_one();
    timer.join();
}
