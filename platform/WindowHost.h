#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The program's windows and its user-interface loop: windows that show pixels drawn by
// the program, input translated to virtual-key codes and MK_ flags, timers, nested loops
// for modal dialogs, and a way for other threads to hand work to the UI thread. One
// implementation shows real windows (SdlWindowHost), another keeps everything in memory
// for tests (HeadlessWindowHost).
namespace platform {

using WindowId = int;  // 0: no window

// Right and bottom exclusive.
struct HostRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// B, G, R pixels, rows[0] the top row.
struct FramePixels {
    unsigned char* const* rows = nullptr;
    int width = 0;
    int height = 0;
};

enum class InputKind { LeftDown, LeftUp, RightDown, RightUp, Move, Wheel, KeyDown, KeyUp, Char };

// One input event in window client coordinates (wheel: x and y too).
struct InputEvent {
    InputKind kind = InputKind::Move;
    int x = 0, y = 0;
    unsigned flags = 0;      // MK_ flags
    int delta = 0;           // wheel: multiples of kWheelDelta, positive away from the user
    int key = 0;             // virtual-key code
    unsigned character = 0;  // Char: the character's code point
};

// What a window tells its owner. Called on the UI thread only.
class WindowClient {
public:
    virtual ~WindowClient() = default;
    virtual void OnInput(const InputEvent& event) = 0;
    // The window must be painted whole (shown, exposed, restored).
    virtual void OnPaint() = 0;
    // The window manager asked the window to close.
    virtual void OnCloseRequest() = 0;
    virtual void OnActivated() {}
};

// A window icon: `argb` holds width x height pixels 0xAARRGGBB, top row first.
struct WindowIcon {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
};

struct WindowOptions {
    std::string title;
    int width = 0, height = 0;
    HostRect dragStrip;  // a left press here moves the window
    bool modal = false;  // while it exists, the other windows get no input
    WindowIcon icon;
};

class WindowHost {
public:
    WindowHost();
    virtual ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // The process-wide host; null when none is set.
    static void SetCurrent(WindowHost* host);
    static WindowHost* Current();

    // Windows are borderless and shown at once, centred on the screen; a modal one is
    // centred on the first window (the main window), wherever it stands now.
    virtual WindowId CreateWindow(const WindowOptions& options, WindowClient* client) = 0;
    // Destroys the window with its timers; its client hears nothing more.
    virtual void DestroyWindow(WindowId id) = 0;
    // Shows the rectangle of the pixels (window coordinates, clipped to both).
    virtual void Present(WindowId id, const FramePixels& pixels, const HostRect& rect) = 0;
    // Brings the window to the front, restoring it when minimised.
    virtual void Raise(WindowId id) = 0;
    virtual void Minimize(WindowId id) = 0;
    // The window's top-left corner on the screen.
    virtual HostRect Placement(WindowId id) const = 0;
    // The size of the primary screen.
    virtual void ScreenSize(int& width, int& height) const = 0;
    // A left press on the drag strip reached the program: hosts whose window manager
    // does not move the window by itself start the move here.
    virtual void BeginDrag(WindowId) {}
    // Keeps the screen saver away while on.
    virtual void InhibitScreenSaver(bool /*on*/) {}

    // The window whose client gets the mouse until released (left button held).
    virtual void SetCapture(WindowId id) { capture_ = id; }
    virtual void ReleaseCapture() { capture_ = 0; }
    WindowId Capture() const { return capture_; }

    // Asks for an OnPaint of the window soon; requests are merged.
    void RequestPaint(WindowId id);
    // Runs the pending paint of the window now, if any.
    void PaintNow(WindowId id);
    bool Exists(WindowId id) const { return windows_.count(id) != 0; }
    // A modal window (a message box, a dialog) is open.
    bool HasModalWindow() const {
        for (const auto& entry : windows_)
            if (entry.second.modal) return true;
        return false;
    }

    // Repeating timers, run on the UI thread until killed; a window's timers end with the
    // window. Window 0 makes a timer without a window. Setting an existing timer again
    // restarts it with the new period.
    void SetTimer(WindowId window, int id, int periodMs, std::function<void()> callback);
    void KillTimer(WindowId window, int id);
    bool HasTimer(WindowId window, int id) const;

    // The outer loop: runs until Quit; returns the code given to Quit.
    int Run();
    void Quit(int code);
    bool QuitRequested() const { return quit_; }
    // What the process does when it is asked to end (SIGTERM, SIGINT); by default Quit(0).
    // Either way every loop ends, nested ones too, so an open dialog answers as cancelled
    // and its caller goes on to the exit.
    void SetTerminateHandler(std::function<void()> handler) { terminateHandler_ = std::move(handler); }
    void DeliverTerminate();
    // A nested loop for a modal dialog: dispatches everything until done() holds.
    // False when the loop ended for another reason (Quit, or nothing can happen any more).
    bool RunUntil(const std::function<bool()>& done);

    // From any thread: queue a task for the UI thread.
    void Post(std::function<void()> task);
    // Runs the task on the UI thread and waits until it has run (at once when called
    // there). False when the host takes no more calls: the task did not run.
    bool Call(const std::function<void()>& task);
    // From now on Call refuses, and every caller still waiting is released with false.
    void RefuseCalls();
    // Callers of Call whose task has not run yet (any thread).
    int WaitingCalls() const;
    bool IsUiThread() const { return std::this_thread::get_id() == uiThread_; }
    // The MK_SHIFT and MK_CONTROL flags of the key event being delivered (else of the
    // last one): a key handler that gets only the key asks here, as for Shift+Tab.
    unsigned KeyModifiers() const { return keyModifiers_; }
    // Milliseconds of the clock the loop's timers run on; only differences are meaningful.
    std::int64_t LoopNow() const { return NowMs(); }

protected:
    // Waits up to timeoutMs (-1: without limit) for the host's own events and
    // dispatches them; returns whether anything happened.
    virtual bool PumpEvents(int timeoutMs) = 0;
    // Any thread: makes a waiting PumpEvents return.
    virtual void Wake() = 0;
    // Milliseconds of a monotonic clock.
    virtual std::int64_t NowMs() const = 0;

    // For implementations: deliver to the window's client, honouring modal windows.
    void DeliverInput(WindowId id, const InputEvent& event);
    void DeliverPaint(WindowId id);
    void DeliverClose(WindowId id);
    void DeliverActivated(WindowId id);
    void AddWindow(WindowId id, WindowClient* client, bool modal);
    void RemoveWindow(WindowId id);
    WindowId FirstWindow() const { return windows_.empty() ? 0 : windows_.begin()->first; }
    bool TakesInput(WindowId id) const;
    // Ms until the next timer is due; -1 when no timer runs.
    int NextTimerWait() const;
    bool HasWork();

private:
    struct Window {
        WindowClient* client = nullptr;
        bool modal = false;
        bool paintPending = false;
    };
    struct Timer {
        std::int64_t due = 0;
        int period = 0;
        std::shared_ptr<std::function<void()>> callback;
    };
    struct PendingCall;

    bool Iterate(const std::function<bool()>& done);
    bool RunTasks();
    bool RunDueTimers();
    bool RunPaints();

    std::thread::id uiThread_;
    std::map<WindowId, Window> windows_;
    std::map<std::pair<WindowId, int>, Timer> timers_;
    WindowId capture_ = 0;
    std::function<void()> terminateHandler_;
    unsigned keyModifiers_ = 0;
    bool quit_ = false;
    int quitCode_ = 0;

    mutable std::mutex tasksMutex_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::shared_ptr<PendingCall>> waiting_;
    bool refusing_ = false;
};

// Makes this system's window host (SDL on Linux, Win32 on Windows) and opens it; null,
// with the reason in error, when there is no display to show windows on.
std::unique_ptr<WindowHost> CreateWindowHost(std::string& error);

// A plain error message before the program's own windows exist: standard error, and the
// system's message box when a display is there.
void ShowPlainMessage(const char* caption, const char* text);

}  // namespace platform
