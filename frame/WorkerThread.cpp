/*
 * Runs a body on a std::thread, which marks a shared Done block after the body returns. WaitFor
 * waits on its condition variable, then joins; Abandon detaches. The block is shared, so a
 * detached thread can still mark it after the object is gone.
 */
#include "frame/WorkerThread.h"

#include <chrono>
#include <system_error>

namespace {
std::atomic<int> g_abandoned{0};
}

WorkerThread::~WorkerThread() {
    if (thread_.joinable()) {
        // A joinable std::thread must not be destroyed, so a finished one is joined and a running
        // one detached.
        if (!WaitFor(0)) Abandon();
    }
}

bool WorkerThread::Start(std::function<void()> body) {
    if (thread_.joinable()) {
        if (Running()) return false;
        // A finished but unjoined earlier thread is joined before the handle is reused.
        thread_.join();
    }
    auto done = std::make_shared<Done>();
    try {
        thread_ = std::thread([done, body = std::move(body)] {
            body();
            std::lock_guard<std::mutex> lock(done->mutex);
            done->done = true;
            done->cv.notify_all();
        });
    } catch (const std::system_error&) {
        return false;
    }
    done_ = std::move(done);
    return true;
}

bool WorkerThread::Running() const {
    if (!thread_.joinable() || !done_) return false;
    std::lock_guard<std::mutex> lock(done_->mutex);
    return !done_->done;
}

bool WorkerThread::WaitFor(int ms) {
    if (!thread_.joinable()) return true;
    {
        std::unique_lock<std::mutex> lock(done_->mutex);
        if (!done_->cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_->done; })) return false;
    }
    thread_.join();
    return true;
}

void WorkerThread::Abandon() {
    if (!thread_.joinable()) return;
    thread_.detach();
    ++g_abandoned;
}

int WorkerThread::AbandonedCount() { return g_abandoned; }
