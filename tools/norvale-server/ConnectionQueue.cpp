/*
 * An httplib task queue that gives each connection its own detached thread, up to maxThreads_.
 * running_ is shared under mutex_ and counts those threads. When the cap is reached, the task runs
 * on the accepting thread with t_refuseHere set so its handler refuses at once; shutdown waits
 * until running_ falls to zero. ConnectionSlots separately counts open connections in total and
 * per client address.
 */
#include "ConnectionQueue.h"

#include <system_error>
#include <thread>

thread_local bool ConnectionQueue::t_refuseHere = false;

void ConnectionQueue::enqueue(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Past the thread limit the connection is refused on the accepting thread,
        // which takes only a moment (ConnectionSlots is full by then).
        if (running_ >= maxThreads_) {
            // t_refuseHere is thread-local, so only this call sees it, and it is cleared before
            // the accepting thread's next connection.
            t_refuseHere = true;
            fn();
            t_refuseHere = false;
            return;
        }
        // The count is raised before the thread starts, so shutdown cannot miss a connection whose
        // thread has not yet run.
        ++running_;
    }
    auto run = [this, fn = std::move(fn)] {
        fn();
        std::lock_guard<std::mutex> lock(mutex_);
        if (--running_ == 0) idle_.notify_all();
    };
    try {
        std::thread(run).detach();
    } catch (const std::system_error&) {
        // If no thread can be created, the connection runs here. run still lowers the count
        // afterwards.
        run();
    }
}

void ConnectionQueue::shutdown() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return running_ == 0; });
}

bool ConnectionSlots::Acquire(const std::string& client) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The total is checked before operator[] creates an entry for a new client.
    if (total_ >= limits_.maxConnections) return false;
    int& mine = perClient_[client];
    // A maxClientConnections of zero or less means there is no per-client limit.
    if (limits_.maxClientConnections > 0 && mine >= limits_.maxClientConnections) {
        if (mine == 0) perClient_.erase(client);
        return false;
    }
    ++mine;
    ++total_;
    return true;
}

void ConnectionSlots::Release(const std::string& client) {
    std::lock_guard<std::mutex> lock(mutex_);
    --total_;
    auto it = perClient_.find(client);
    // An entry is removed when its count reaches zero, so the map holds only clients with open
    // connections.
    if (it != perClient_.end() && --it->second <= 0) perClient_.erase(it);
}
