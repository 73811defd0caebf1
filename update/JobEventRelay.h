#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class WindowHost;
}

// Carries one job's events (the download's, the copy's) to the UI thread, in the order
// they were sent, without making the job wait. Events that come once per block fold
// while the UI thread has not taken them yet, each by its rule: a sum adds up its value
// (handed over in parts that fit a 32-bit event value), the newest keeps only the last
// one sent, since it carries a running value that says all. An event with a text never
// joins a sum (a sum has no text to keep). Folded events go over ahead
// of the next other event at the latest, so a fast job costs the UI thread one task per
// loop turn, never one per block.
class JobEventRelay {
public:
    using Sink = std::function<void(int code, std::uint32_t a, std::uint32_t b, const std::string& text)>;
    enum class Fold { Sum, Newest };
    struct FoldRule {
        int code;
        Fold fold;
    };

    // Without a host (no UI loop) every event is dropped.
    JobEventRelay(platform::WindowHost* host, Sink sink, std::vector<FoldRule> rules);

    // Any thread.
    void Send(int code, std::uint32_t a, std::uint32_t b, const std::string& text);
    // Runs `task` on the UI thread after every event sent before it.
    void Post(std::function<void()> task);
    // Events and tasks not yet run, and those sent later, are dropped.
    void Cut();

private:
    struct State;
    std::shared_ptr<State> state_;
};
