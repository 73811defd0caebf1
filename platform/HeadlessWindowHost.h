#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/WindowHost.h"

namespace platform {

// The window host without a screen, for tests and benchmarks: windows exist only as
// frames in memory (B, G, R, top row first), input is injected, and time is a clock of
// its own that moves only when the loop waits for a timer or a test advances it.
class HeadlessWindowHost : public WindowHost {
public:
    HeadlessWindowHost();
    ~HeadlessWindowHost() override;

    WindowId CreateWindow(const WindowOptions& options, WindowClient* client) override;
    void DestroyWindow(WindowId id) override;
    void Present(WindowId id, const FramePixels& pixels, const HostRect& rect) override;
    void Raise(WindowId id) override;
    void Minimize(WindowId id) override;
    HostRect Placement(WindowId id) const override;
    void ScreenSize(int& width, int& height) const override;
    void BeginDrag(WindowId id) override;
    void InhibitScreenSaver(bool on) override { screenSaverInhibited_ = on; }

    // Queues an event for the window; it is delivered by the loop (RunPending, Advance,
    // Run, RunUntil) as a real host would.
    void Inject(WindowId id, const InputEvent& event);
    void InjectClose(WindowId id);
    void InjectExpose(WindowId id);
    // Delivers everything queued (events, posted tasks, due timers, paints) without
    // moving the clock.
    void RunPending();
    // Moves the clock forward by ms, firing every timer when it falls due, in order.
    void Advance(int ms);
    std::int64_t Now() const { return now_; }

    // Called when a loop has nothing queued, before the clock jumps to the next timer;
    // a test injects the next step of its script here.
    void SetIdleHandler(std::function<void()> handler) { idle_ = std::move(handler); }

    struct WindowState {
        WindowOptions options;
        HostRect placement;
        std::vector<unsigned char> frame;  // width x height x 3, B, G, R
        std::vector<HostRect> presented;
        int raises = 0, minimizes = 0, drags = 0;
        bool minimized = false;
    };
    // Windows that exist now, and the last state of destroyed ones by id.
    const WindowState* State(WindowId id) const;
    std::vector<WindowId> Windows() const;
    // The newest window that exists (0: none).
    WindowId TopWindow() const;
    // The window's frame as rows for the PNG writer and pixel checks.
    FramePixels Frame(WindowId id);
    bool ScreenSaverInhibited() const { return screenSaverInhibited_; }

protected:
    bool PumpEvents(int timeoutMs) override;
    void Wake() override;
    std::int64_t NowMs() const override { return now_; }

private:
    struct Queued {
        WindowId id;
        enum class What { Input, Close, Expose } what;
        InputEvent event;
    };

    std::map<WindowId, WindowState> states_;
    std::map<WindowId, std::vector<unsigned char*>> rows_;
    std::deque<Queued> queue_;
    std::function<void()> idle_;
    std::int64_t now_ = 0;
    WindowId nextId_ = 1;
    bool screenSaverInhibited_ = false;
    std::mutex wakeMutex_;
    std::condition_variable wakeCv_;
    bool woken_ = false;
};

}  // namespace platform
