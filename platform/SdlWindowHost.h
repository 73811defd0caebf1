#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/WindowHost.h"

struct SDL_Window;
union SDL_Event;

namespace platform {

// The window host on SDL2: borderless windows whose drag strip the window manager
// moves (hit test), software presentation of the program's pixels, SDL events turned
// into virtual-key codes and MK_ flags, and SIGINT/SIGTERM as a request to terminate.
class SdlWindowHost : public WindowHost {
public:
    SdlWindowHost();
    ~SdlWindowHost() override;

    // Starts SDL's video; false (with the reason in error) when there is no display:
    // neither DISPLAY nor WAYLAND_DISPLAY is set, or SDL found only a driver that shows
    // nothing (offscreen, dummy).
    bool Open(std::string& error);

    WindowId CreateWindow(const WindowOptions& options, WindowClient* client) override;
    void DestroyWindow(WindowId id) override;
    void Present(WindowId id, const FramePixels& pixels, const HostRect& rect) override;
    void Raise(WindowId id) override;
    void Minimize(WindowId id) override;
    HostRect Placement(WindowId id) const override;
    void ScreenSize(int& width, int& height) const override;
    void InhibitScreenSaver(bool on) override;

    // Queues a left-button press or release at (x, y) of the window as if it came
    // from the display, so that it takes the whole event path (benchmarks).
    void PushLeftButton(WindowId id, int x, int y, bool down);

protected:
    bool PumpEvents(int timeoutMs) override;
    void Wake() override;
    std::int64_t NowMs() const override;

private:
    struct NativeWindow;
    void Dispatch(const SDL_Event& event);
    void DispatchWindowEvent(const SDL_Event& event);
    void DispatchText(WindowId id, const char* utf8);

    bool opened_ = false;
    std::uint32_t wakeEvent_ = 0;
    std::map<WindowId, std::unique_ptr<NativeWindow>> native_;
};

// DISPLAY or WAYLAND_DISPLAY names a display.
bool HasDisplayEnvironment();

}  // namespace platform
