#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class WindowHost;
}

// Carries the copy worker's events to the UI thread, in the order they were sent,
// without making the worker wait. The progress events (6: bytes of the current file so
// far, 8: read-back percent) come once per block: while the UI thread has not taken
// them yet only the newest of each waits, and it goes over ahead of the next other event
// at the latest. Both carry running values, so the newest one says all.
class CopyEventRelay {
public:
    using Sink = std::function<void(int type, std::uint32_t a, std::uint32_t b, const std::string& text)>;

    CopyEventRelay(platform::WindowHost* host, Sink sink);

    // Any thread.
    void Send(int type, std::uint32_t a, std::uint32_t b, const std::string& text);
    // Runs `task` on the UI thread after every event sent before it.
    void Post(std::function<void()> task);
    // Events and tasks not yet run, and those sent later, are dropped.
    void Cut();

private:
    struct State;
    std::shared_ptr<State> state_;
};
