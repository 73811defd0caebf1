#pragma once
#include <httplib.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "ServerLimits.h"

// Runs every accepted connection on a thread of its own, so that hundreds of slow
// downloads and quick API calls are served side by side; the time-outs of each
// connection bound how long a thread can be held, and ConnectionSlots bound how many.
class ConnectionQueue : public httplib::TaskQueue {
public:
    explicit ConnectionQueue(int maxThreads) : maxThreads_(maxThreads) {}
    void enqueue(std::function<void()> fn) override;
    // Waits for the running connections, which end promptly once the server stops.
    void shutdown() override;

    // Set while a connection runs on the accepting thread: it must be refused at once.
    static thread_local bool t_refuseHere;

private:
    std::mutex mutex_;
    std::condition_variable idle_;
    int running_ = 0;
    int maxThreads_;
};

// Counts the connections being served, in all and per client address.
class ConnectionSlots {
public:
    explicit ConnectionSlots(const ServerLimits& limits) : limits_(limits) {}

    // Takes a slot for a connection of `client`; false when a limit is reached.
    bool Acquire(const std::string& client);
    void Release(const std::string& client);

private:
    const ServerLimits& limits_;
    std::mutex mutex_;
    int total_ = 0;
    std::map<std::string, int> perClient_;
};
