#include "update/JobEventRelay.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "platform/WindowHost.h"
#include "update/FileSizeParts.h"

namespace {

// One rule's events not yet handed over.
struct Slot {
    bool waiting = false;
    std::uint64_t sum = 0;
    std::uint32_t a = 0, b = 0;
    std::string text;
};

}  // namespace

struct JobEventRelay::State {
    platform::WindowHost* host = nullptr;
    Sink sink;
    std::vector<FoldRule> rules;
    std::atomic<bool> cut{false};
    std::mutex mutex;  // guards the fields below
    std::vector<Slot> folded;
    bool flushPosted = false;
    std::uint64_t generation = 0;  // grows whenever the folded events leave with another event

    // The folded events, emptied; the caller holds the lock.
    std::vector<Slot> TakeFolded() { return std::exchange(folded, std::vector<Slot>(rules.size())); }

    // In the order of the rules.
    void Deliver(const std::vector<Slot>& slots) const {
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const Slot& slot = slots[i];
            if (!slot.waiting) continue;
            const int code = rules[i].code;
            if (rules[i].fold == Fold::Sum)
                SendInEventParts(slot.sum, [&](std::uint32_t part) { sink(code, part, 0, {}); });
            else
                sink(code, slot.a, slot.b, slot.text);
        }
    }
};

JobEventRelay::JobEventRelay(platform::WindowHost* host, Sink sink, std::vector<FoldRule> rules)
    : state_(std::make_shared<State>()) {
    state_->host = host;
    state_->sink = std::move(sink);
    state_->rules = std::move(rules);
    state_->folded.resize(state_->rules.size());
}

void JobEventRelay::Send(int code, std::uint32_t a, std::uint32_t b, const std::string& text) {
    const std::shared_ptr<State> state = state_;
    if (state->cut || !state->host) return;
    const auto rule =
        std::find_if(state->rules.begin(), state->rules.end(), [code](const FoldRule& r) { return r.code == code; });
    // A sum carries no text: an event that has one is no per-block event and goes as sent.
    if (rule == state->rules.end() || (rule->fold == Fold::Sum && !text.empty())) {
        Post([state, code, a, b, text] { state->sink(code, a, b, text); });
        return;
    }
    std::lock_guard<std::mutex> lock(state->mutex);
    Slot& slot = state->folded[static_cast<std::size_t>(rule - state->rules.begin())];
    slot.waiting = true;
    if (rule->fold == Fold::Sum) {
        slot.sum += a;
    } else {
        slot.a = a;
        slot.b = b;
        slot.text = text;
    }
    // The folded events leave when the UI thread gets to them; until then more fold in.
    if (state->flushPosted) return;
    state->flushPosted = true;
    const std::uint64_t generation = state->generation;
    state->host->Post([state, generation] {
        if (state->cut) return;
        std::vector<Slot> folded;
        {
            std::lock_guard<std::mutex> inner(state->mutex);
            // Already gone out ahead of a later event.
            if (state->generation != generation) return;
            folded = state->TakeFolded();
            state->flushPosted = false;
        }
        state->Deliver(folded);
    });
}

void JobEventRelay::Post(std::function<void()> task) {
    const std::shared_ptr<State> state = state_;
    if (state->cut || !state->host) return;
    std::lock_guard<std::mutex> lock(state->mutex);
    std::vector<Slot> folded = state->TakeFolded();
    state->flushPosted = false;
    ++state->generation;
    state->host->Post([state, folded = std::move(folded), task = std::move(task)] {
        if (state->cut) return;
        state->Deliver(folded);
        task();
    });
}

void JobEventRelay::Cut() { state_->cut = true; }
