#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/WindowHost.h"

namespace platform {

// The window host on Win32 and GDI: borderless top-level windows whose drag strip moves
// them (the strip answers as a caption), each with a 24-bit DIB section that keeps the
// last frame for repaints, window messages turned into virtual-key codes and MK_ flags,
// and Ctrl+C or Ctrl+Break on the console as a request to terminate. Texts are UTF-16 at
// every call. Windows only.
class Win32WindowHost : public WindowHost {
public:
    Win32WindowHost();
    ~Win32WindowHost() override;

    // Registers the window class on the calling thread, which becomes the UI thread;
    // false (with the reason in error) when the system refuses.
    bool Open(std::string& error);

    WindowId CreateWindow(const WindowOptions& options, WindowClient* client) override;
    void DestroyWindow(WindowId id) override;
    void Present(WindowId id, const FramePixels& pixels, const HostRect& rect) override;
    void Raise(WindowId id) override;
    void Minimize(WindowId id) override;
    HostRect Placement(WindowId id) const override;
    void ScreenSize(int& width, int& height) const override;
    void InhibitScreenSaver(bool on) override;
    void SetCapture(WindowId id) override;
    void ReleaseCapture() override;

    // The window's native handle (an HWND), for tests that send it messages.
    void* NativeHandle(WindowId id) const;

    // Called by the window procedure; answers like one (an LRESULT).
    std::intptr_t HandleMessage(WindowId id, unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                                bool& handled);

protected:
    bool PumpEvents(int timeoutMs) override;
    void Wake() override;
    std::int64_t NowMs() const override;

private:
    struct NativeWindow;
    bool HandleMouse(WindowId id, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    bool HandleKey(WindowId id, unsigned message, std::uintptr_t wParam);
    void HandleChar(WindowId id, std::uintptr_t wParam);

    bool opened_ = false;
    // A message-only window: a message posted to it (from any thread) wakes the loop.
    std::atomic<void*> wakeWindow_{nullptr};
    WindowId nextId_ = 1;
    wchar_t pendingHighSurrogate_ = 0;
    std::map<WindowId, std::unique_ptr<NativeWindow>> native_;
};

}  // namespace platform
