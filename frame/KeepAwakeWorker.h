#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "frame/WorkerThread.h"

// Keeps the computer and the display awake while a long step may run: every period +
// 1 seconds it renews the login manager's sleep inhibitor and keeps the screen saver
// away. One static record per screen that uses it; the screen starts it.
struct KeepAwakeWorker {
    WorkerThread thread;
    std::atomic<std::uint64_t> threadId{0};  // non-zero while running; the worker clears it
    std::atomic<bool> stop{false};
    int periodSeconds = 60;
    // The worker's one-second wait, which StopAndWait cuts short.
    std::mutex wakeMutex;
    std::condition_variable wake;

    // Starts the worker unless it runs; false when it could not start.
    bool Start();
    bool IsRunning() const { return threadId != 0; }
    // Asks the worker to end and waits for it (bounded).
    void StopAndWait();
};

// What one renewal does; replaceable for tests (the default holds the login manager's
// inhibitor and asks the UI thread to keep the screen saver away).
using KeepAwakeAction = void (*)(bool on);
void SetKeepAwakeAction(KeepAwakeAction action);
