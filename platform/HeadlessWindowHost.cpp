/*
 * Runs windows without a screen: each window is a BGR byte buffer centred on a fixed 1920x1080
 * virtual screen, and injected events wait in one queue. PumpEvents hands the loop one queued item
 * at a time and jumps the private clock straight to a timer's deadline instead of sleeping. Tests
 * drive it through RunPending and Advance, then inspect State, Frame and the counters.
 */
#include "platform/HeadlessWindowHost.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace platform {
namespace {
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
// How long a loop with nothing to do waits for another thread before it gives up.
constexpr auto kStuckWait = std::chrono::seconds(5);
}  // namespace

HeadlessWindowHost::HeadlessWindowHost() = default;
HeadlessWindowHost::~HeadlessWindowHost() = default;

WindowId HeadlessWindowHost::CreateWindow(const WindowOptions& options, WindowClient* client) {
    if (!client || options.width <= 0 || options.height <= 0) return 0;
    const WindowId id = nextId_++;
    WindowState& state = states_[id];
    state.options = options;
    // A 640x480 window gets left 960-320=640 and top 540-240=300.
    const int left = kScreenWidth / 2 - options.width / 2, top = kScreenHeight / 2 - options.height / 2;
    state.placement = HostRect{left, top, left + options.width, top + options.height};
    // Three bytes per pixel, all zero (black) until the first Present.
    state.frame.assign(static_cast<std::size_t>(options.width) * options.height * 3, 0);
    AddWindow(id, client, options.modal);
    RequestPaint(id);
    return id;
}

void HeadlessWindowHost::DestroyWindow(WindowId id) {
    if (!Exists(id)) return;
    RemoveWindow(id);
    rows_.erase(id);
    // Events still queued for the destroyed window are dropped so none is delivered later; its
    // WindowState stays in states_ for State().
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [id](const Queued& q) { return q.id == id; }),
                 queue_.end());
}

void HeadlessWindowHost::Present(WindowId id, const FramePixels& pixels, const HostRect& rect) {
    auto it = states_.find(id);
    if (it == states_.end() || !Exists(id) || !pixels.rows) return;
    WindowState& state = it->second;
    const int width = state.options.width, height = state.options.height;
    const int left = std::max(rect.left, 0), top = std::max(rect.top, 0);
    // The copy is clipped to the window and to the source frame: rect.right 800 with a 640-wide
    // window and a 700-wide frame copies columns up to 640.
    const int right = std::min({rect.right, width, pixels.width});
    const int bottom = std::min({rect.bottom, height, pixels.height});
    if (left >= right || top >= bottom) return;
    for (int y = top; y < bottom; ++y)
        std::memcpy(&state.frame[(static_cast<std::size_t>(y) * width + left) * 3], pixels.rows[y] + left * 3,
                    static_cast<std::size_t>(right - left) * 3);
    // The clipped rectangle is recorded, so tests see exactly what reached the frame.
    state.presented.push_back(HostRect{left, top, right, bottom});
}

void HeadlessWindowHost::Raise(WindowId id) {
    auto it = states_.find(id);
    if (it == states_.end() || !Exists(id)) return;
    ++it->second.raises;
    it->second.minimized = false;
}

void HeadlessWindowHost::Minimize(WindowId id) {
    auto it = states_.find(id);
    if (it == states_.end() || !Exists(id)) return;
    ++it->second.minimizes;
    it->second.minimized = true;
}

HostRect HeadlessWindowHost::Placement(WindowId id) const {
    auto it = states_.find(id);
    return it == states_.end() ? HostRect{} : it->second.placement;
}

void HeadlessWindowHost::ScreenSize(int& width, int& height) const {
    width = kScreenWidth;
    height = kScreenHeight;
}

void HeadlessWindowHost::BeginDrag(WindowId id) {
    auto it = states_.find(id);
    if (it != states_.end()) ++it->second.drags;
}

void HeadlessWindowHost::Inject(WindowId id, const InputEvent& event) {
    queue_.push_back(Queued{id, Queued::What::Input, event});
}
void HeadlessWindowHost::InjectClose(WindowId id) { queue_.push_back(Queued{id, Queued::What::Close, {}}); }
void HeadlessWindowHost::InjectExpose(WindowId id) { queue_.push_back(Queued{id, Queued::What::Expose, {}}); }

bool HeadlessWindowHost::PumpEvents(int timeoutMs) {
    // The idle handler runs only when nothing is queued and the caller would wait, so a script can
    // inject its next step before the clock moves.
    if (queue_.empty() && idle_ && timeoutMs != 0) idle_();
    if (!queue_.empty()) {
        Queued next = queue_.front();
        queue_.pop_front();
        switch (next.what) {
            case Queued::What::Input: DeliverInput(next.id, next.event); break;
            case Queued::What::Close: DeliverClose(next.id); break;
            case Queued::What::Expose: RequestPaint(next.id); break;
        }
        return true;
    }
    if (timeoutMs > 0) {
        // Jumping instead of sleeping keeps runs fast and repeatable; a timeout of 30 puts now_ 30
        // ms ahead.
        now_ += timeoutMs;  // nothing else can happen before the next timer
        return false;
    }
    if (timeoutMs < 0) {
        // Only another thread can bring work now.
        std::unique_lock<std::mutex> lock(wakeMutex_);
        // Waits at most kStuckWait and answers false without a Wake rather than hanging; the flag
        // is cleared so one Wake serves one pump.
        wakeCv_.wait_for(lock, kStuckWait, [this] { return woken_; });
        const bool woken = woken_;
        woken_ = false;
        return woken;
    }
    return false;
}

void HeadlessWindowHost::Wake() {
    std::lock_guard<std::mutex> lock(wakeMutex_);
    woken_ = true;
    wakeCv_.notify_all();
}

void HeadlessWindowHost::RunPending() {
    // Everything that is due now; the clock stays where it is.
    RunUntil([this] { return queue_.empty() && !HasWork() && NextTimerWait() != 0; });
    for (WindowId id : Windows()) PaintNow(id);
}

void HeadlessWindowHost::Advance(int ms) {
    const std::int64_t end = now_ + ms;
    RunPending();
    for (;;) {
        const int wait = NextTimerWait();
        // Timers past end are left for a later call. With now_ 0, Advance(100) and timers at 30
        // and 150, the clock stops at 30, runs it, sees 150 > 100 and then lands on 100.
        if (wait < 0 || now_ + wait > end) break;
        now_ += wait;
        RunPending();
    }
    now_ = end;
    RunPending();
}

const HeadlessWindowHost::WindowState* HeadlessWindowHost::State(WindowId id) const {
    auto it = states_.find(id);
    return it == states_.end() ? nullptr : &it->second;
}

std::vector<WindowId> HeadlessWindowHost::Windows() const {
    std::vector<WindowId> ids;
    for (const auto& entry : states_)
        if (Exists(entry.first)) ids.push_back(entry.first);
    return ids;
}

WindowId HeadlessWindowHost::TopWindow() const {
    std::vector<WindowId> ids = Windows();
    // std::map keeps ids ascending and ids only grow, so the last existing id is the newest
    // window.
    return ids.empty() ? 0 : ids.back();
}

FramePixels HeadlessWindowHost::Frame(WindowId id) {
    auto it = states_.find(id);
    if (it == states_.end()) return {};
    WindowState& state = it->second;
    // The row table is kept in rows_ because FramePixels holds only a pointer to it; DestroyWindow
    // erases it.
    std::vector<unsigned char*>& rows = rows_[id];
    rows.resize(static_cast<std::size_t>(state.options.height));
    for (int y = 0; y < state.options.height; ++y)
        rows[static_cast<std::size_t>(y)] = state.frame.data() + static_cast<std::size_t>(y) * state.options.width * 3;
    return FramePixels{rows.data(), state.options.width, state.options.height};
}

}  // namespace platform
