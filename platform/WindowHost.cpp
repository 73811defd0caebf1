/*
 * Runs the UI loop that every host implementation shares. Iterate runs one round: posted tasks,
 * due timers, the implementation's PumpEvents, then pending paints. Run and RunUntil repeat rounds
 * until Quit or their predicate. Windows registered by AddWindow carry their client and modal
 * flag, and delivery checks TakesInput first. Other threads hand work over through Post or Call
 * under tasksMutex_, followed by Wake. RefuseCalls releases callers still blocked in Call.
 */
#include "platform/WindowHost.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "platform/VirtualKeys.h"

namespace platform {
namespace {
// The destructor clears this only while it still points at that host, so another current host is
// left alone.
std::atomic<WindowHost*> g_currentHost{nullptr};
}

// A caller waiting in Call for its task to run on the UI thread.
struct WindowHost::PendingCall {
    std::function<void()> task;
    std::mutex mutex;
    std::condition_variable done;
    // The caller blocks on done until state leaves Waiting, set either by the UI thread running
    // the task or by RefuseCalls.
    enum class State { Waiting, Ran, Refused } state = State::Waiting;

    void Finish(State result) {
        std::lock_guard<std::mutex> lock(mutex);
        state = result;
        done.notify_all();
    }
};

// The constructing thread becomes the UI thread for IsUiThread and Call.
WindowHost::WindowHost() : uiThread_(std::this_thread::get_id()) {}

WindowHost::~WindowHost() {
    RefuseCalls();
    WindowHost* self = this;
    g_currentHost.compare_exchange_strong(self, nullptr);
}

void WindowHost::SetCurrent(WindowHost* host) { g_currentHost = host; }
WindowHost* WindowHost::Current() { return g_currentHost; }

void WindowHost::AddWindow(WindowId id, WindowClient* client, bool modal) { windows_[id] = Window{client, modal, false}; }

void WindowHost::RemoveWindow(WindowId id) {
    windows_.erase(id);
    // The window's timers, keyed by its id, go with it.
    for (auto it = timers_.begin(); it != timers_.end();) it = it->first.first == id ? timers_.erase(it) : std::next(it);
    if (capture_ == id) capture_ = 0;
}

// The search starts at the highest id and stops at the first modal window. With windows 1, 2
// (modal) and 3, only 2 takes input; with no modal window, any registered window does.
bool WindowHost::TakesInput(WindowId id) const {
    // The newest modal window takes all input while it exists.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
        if (it->second.modal) return it->first == id;
    return windows_.count(id) != 0;
}

void WindowHost::DeliverInput(WindowId id, const InputEvent& event) {
    // Recorded before the modal check, so KeyModifiers follows the keys even when the event itself
    // is dropped.
    if (event.kind == InputKind::KeyDown || event.kind == InputKind::KeyUp)
        keyModifiers_ = event.flags & (MK_SHIFT | MK_CONTROL);
    if (!TakesInput(id)) return;
    windows_[id].client->OnInput(event);
}

void WindowHost::DeliverPaint(WindowId id) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    // Cleared before OnPaint, so a RequestPaint made while painting stays pending for the next
    // round.
    it->second.paintPending = false;
    it->second.client->OnPaint();
}

void WindowHost::DeliverClose(WindowId id) {
    if (!TakesInput(id)) return;
    windows_[id].client->OnCloseRequest();
}

void WindowHost::DeliverTerminate() {
    if (terminateHandler_) terminateHandler_();
    // Whatever the handler did, no loop may keep the process alive.
    Quit(quitCode_);
}

void WindowHost::DeliverActivated(WindowId id) {
    auto it = windows_.find(id);
    if (it != windows_.end()) it->second.client->OnActivated();
}

void WindowHost::RequestPaint(WindowId id) {
    auto it = windows_.find(id);
    if (it != windows_.end()) it->second.paintPending = true;
}

void WindowHost::PaintNow(WindowId id) {
    auto it = windows_.find(id);
    if (it != windows_.end() && it->second.paintPending) DeliverPaint(id);
}

void WindowHost::SetTimer(WindowId window, int id, int periodMs, std::function<void()> callback) {
    if (window != 0 && !Exists(window)) return;
    // A period of zero or less becomes 1 ms. Assigning to an existing key replaces the entry,
    // which restarts it.
    periodMs = std::max(periodMs, 1);
    // The shared_ptr keeps a running callback alive if it kills or resets its own timer.
    timers_[{window, id}] =
        Timer{NowMs() + periodMs, periodMs, std::make_shared<std::function<void()>>(std::move(callback))};
}

void WindowHost::KillTimer(WindowId window, int id) { timers_.erase({window, id}); }

bool WindowHost::HasTimer(WindowId window, int id) const { return timers_.count({window, id}) != 0; }

int WindowHost::NextTimerWait() const {
    if (timers_.empty()) return -1;
    std::int64_t due = std::numeric_limits<std::int64_t>::max();
    for (const auto& entry : timers_) due = std::min(due, entry.second.due);
    // An overdue timer gives 0: due at 1000 with now at 1020 clamps -20 to 0.
    return static_cast<int>(std::clamp<std::int64_t>(due - NowMs(), 0, std::numeric_limits<int>::max()));
}

bool WindowHost::RunDueTimers() {
    const std::int64_t now = NowMs();
    std::vector<std::pair<WindowId, int>> due;
    for (const auto& entry : timers_)
        if (entry.second.due <= now) due.push_back(entry.first);
    // Timers run in order of due time; ties keep the map's (window, id) order.
    std::stable_sort(due.begin(), due.end(),
              [this](const auto& a, const auto& b) { return timers_.at(a).due < timers_.at(b).due; });
    for (const auto& key : due) {
        auto it = timers_.find(key);
        if (it == timers_.end() || it->second.due > now) continue;  // killed or restarted meanwhile
        // Rescheduled before it runs, so a nested loop inside the callback keeps it going.
        it->second.due = now + it->second.period;
        std::shared_ptr<std::function<void()>> callback = it->second.callback;
        (*callback)();
    }
    return !due.empty();
}

bool WindowHost::RunPaints() {
    std::vector<WindowId> pending;
    for (const auto& entry : windows_)
        if (entry.second.paintPending) pending.push_back(entry.first);
    // Ids are gathered first because a client's OnPaint may add or remove windows; PaintNow checks
    // again.
    for (WindowId id : pending) PaintNow(id);
    return !pending.empty();
}

void WindowHost::Post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(tasksMutex_);
        // Wake follows the push, so a PumpEvents waiting without limit returns and the task runs.
        tasks_.push_back(std::move(task));
    }
    Wake();
}

int WindowHost::WaitingCalls() const {
    std::lock_guard<std::mutex> lock(tasksMutex_);
    return static_cast<int>(waiting_.size());
}

bool WindowHost::Call(const std::function<void()>& task) {
    // On the UI thread the task runs inline, even after RefuseCalls.
    if (IsUiThread()) {
        task();
        return true;
    }
    // Shared between the blocked caller and the queued task, so it lives until the later of the
    // two is done.
    auto call = std::make_shared<PendingCall>();
    call->task = task;
    {
        std::lock_guard<std::mutex> lock(tasksMutex_);
        // Read under the same lock RefuseCalls sets it with, so each call is either refused here
        // or sits in waiting_ to be released.
        if (refusing_) return false;
        waiting_.push_back(call);
        tasks_.push_back([this, call] {
            {
                // A refused call has been released already: its task must not run.
                std::lock_guard<std::mutex> guard(tasksMutex_);
                auto it = std::find(waiting_.begin(), waiting_.end(), call);
                if (it == waiting_.end()) return;
                waiting_.erase(it);
            }
            call->task();
            call->Finish(PendingCall::State::Ran);
        });
    }
    Wake();
    std::unique_lock<std::mutex> lock(call->mutex);
    call->done.wait(lock, [&] { return call->state != PendingCall::State::Waiting; });
    return call->state == PendingCall::State::Ran;
}

void WindowHost::RefuseCalls() {
    std::vector<std::shared_ptr<PendingCall>> released;
    {
        std::lock_guard<std::mutex> lock(tasksMutex_);
        refusing_ = true;
        // The caller is removed from waiting_ under the lock, and notified after the lock is
        // dropped. Its queued task then finds it gone and skips.
        released.swap(waiting_);
    }
    for (const auto& call : released) call->Finish(PendingCall::State::Refused);
}

bool WindowHost::RunTasks() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(tasksMutex_);
        // Taking the whole queue lets a task post further tasks without deadlock; those run in the
        // next round.
        batch.swap(tasks_);
    }
    for (auto& task : batch) task();
    return !batch.empty();
}

bool WindowHost::HasWork() {
    std::lock_guard<std::mutex> lock(tasksMutex_);
    return !tasks_.empty();
}

// One round: posted tasks, due timers, host events, then paints (lowest priority, as
// a window system delivers them).
bool WindowHost::Iterate(const std::function<bool()>& done) {
    bool active = RunTasks();
    if (done && done()) return true;
    active |= RunDueTimers();
    if (done && done()) return true;
    // The wait is 0 when something already ran, tasks are queued or a paint is pending. Otherwise
    // it lasts until the next timer, or has no limit (-1) when there are none.
    int wait = active || HasWork() ? 0 : NextTimerWait();
    for (const auto& entry : windows_)
        if (entry.second.paintPending) wait = 0;
    bool pumped = PumpEvents(wait);
    active |= pumped;
    active |= RunPaints();
    // Nothing happened, nothing can wake us by time, and the host had nothing: stuck.
    return active || wait != -1;
}

int WindowHost::Run() {
    // Reset so Run can start again after an earlier Quit.
    quit_ = false;
    while (!quit_)
        if (!Iterate(nullptr)) break;
    return quitCode_;
}

void WindowHost::Quit(int code) {
    quit_ = true;
    quitCode_ = code;
    // A PumpEvents waiting without limit returns, so the loop sees quit_.
    Wake();
}

bool WindowHost::RunUntil(const std::function<bool()>& done) {
    while (!done()) {
        // A Quit from inside this loop's tasks or callbacks ends it, and quit_ stays set for the
        // outer Run.
        if (quit_) return false;
        // The last round may have satisfied done, so it is asked once more before reporting
        // failure.
        if (!Iterate(done)) return done();
    }
    return true;
}

}  // namespace platform
