/*
 * Passes the copy worker's events to the UI thread. Progress events are held as one pending value
 * per kind, and every other event is posted together with whatever progress is pending, so order
 * holds. Every posted task holds the shared State, so it outlives the relay. The mutex guards the
 * pending values, the flush flag and the generation. The cut flag is checked before posting and
 * again when a task runs.
 */
#include "update/CopyEventRelay.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/WindowHost.h"
#include "update/CopyEvents.h"

namespace {

struct Progress {
    std::uint32_t a = 0, b = 0;
};

struct Folded {
    std::optional<Progress> bytes;   // event 6
    std::optional<Progress> verify;  // event 8
};

}  // namespace

struct CopyEventRelay::State {
    platform::WindowHost* host = nullptr;
    Sink sink;
    std::atomic<bool> cut{false};
    std::mutex mutex;  // guards the fields below
    Folded folded;
    bool flushPosted = false;
    std::uint64_t generation = 0;  // grows whenever the folded events leave with another event

    void Deliver(const Folded& f) const {
        if (f.bytes) sink(kCopyEventBytes, f.bytes->a, f.bytes->b, {});
        if (f.verify) sink(kCopyEventVerify, f.verify->a, f.verify->b, {});
    }
};

CopyEventRelay::CopyEventRelay(platform::WindowHost* host, Sink sink) : state_(std::make_shared<State>()) {
    state_->host = host;
    state_->sink = std::move(sink);
}

void CopyEventRelay::Send(int type, std::uint32_t a, std::uint32_t b, const std::string& text) {
    const std::shared_ptr<State> state = state_;
    if (state->cut) return;
    if (type == kCopyEventBytes || type == kCopyEventVerify) {
        std::lock_guard<std::mutex> lock(state->mutex);
        (type == kCopyEventBytes ? state->folded.bytes : state->folded.verify) = Progress{a, b};
        // Only one flush waits at a time; later progress just overwrites the value it will take.
        if (state->flushPosted) return;
        state->flushPosted = true;
        // A Post in between delivers the pending values itself and bumps the generation, so this
        // flush then does nothing.
        const std::uint64_t generation = state->generation;
        state->host->Post([state, generation] {
            if (state->cut) return;
            Folded folded;
            {
                std::lock_guard<std::mutex> inner(state->mutex);
                // Already gone out ahead of a later event.
                if (state->generation != generation) return;
                folded = std::exchange(state->folded, Folded{});
                state->flushPosted = false;
            }
            state->Deliver(folded);
        });
        return;
    }
    Post([state, type, a, b, text] { state->sink(type, a, b, text); });
}

void CopyEventRelay::Post(std::function<void()> task) {
    const std::shared_ptr<State> state = state_;
    if (state->cut) return;
    std::lock_guard<std::mutex> lock(state->mutex);
    // The pending progress goes ahead of the task and so before any later event; clearing
    // flushPosted lets the next progress post a new flush.
    Folded folded = std::exchange(state->folded, Folded{});
    state->flushPosted = false;
    ++state->generation;
    state->host->Post([state, folded, task = std::move(task)] {
        if (state->cut) return;
        state->Deliver(folded);
        task();
    });
}

void CopyEventRelay::Cut() { state_->cut = true; }
