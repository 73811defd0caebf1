#pragma once
#include <functional>

#include "platform/WindowHost.h"
#include "uikit/SurfacePresenter.h"

// The program's only top-level window: borderless 900 x 600, centred, painted wholly by
// the active screen through the off-screen surface, driven by the 250 ms frame timer,
// and routing mouse, wheel and keys to the active screen.
class CMainWindow : public platform::WindowClient, public SurfacePresenter {
public:
    static constexpr int kWidth = 900;
    static constexpr int kHeight = 600;
    static constexpr int kFrameTimerId = 7070;
    static constexpr int kFramePeriodMs = 250;
    static constexpr platform::HostRect kDragStrip{0, 0, 812, 36};
    static constexpr platform::HostRect kLeftHiddenArea{30, 540, 175, 565};
    static constexpr platform::HostRect kRightHiddenArea{700, 540, 860, 565};

    explicit CMainWindow(platform::WindowHost* host);
    ~CMainWindow() override;
    CMainWindow(const CMainWindow&) = delete;
    CMainWindow& operator=(const CMainWindow&) = delete;

    // Opens the window titled "Nor Vale", creates the surface and runs the first
    // screen. False when the window cannot be created.
    bool Create();
    // The frame clean-up (it may run twice), then the window goes and the loop ends.
    void DestroyWindow();
    bool Exists() const { return id_ != 0; }

    // The frame paint: the active screen onto the surface, the surface to the window.
    void FramePaint();
    void FrameTick();

    platform::WindowId Id() const { return id_; }
    platform::WindowHost* Host() const { return host_; }
    int TapCountLeft() const { return leftTaps_; }
    int TapCountRight() const { return rightTaps_; }

    // WindowClient
    void OnInput(const platform::InputEvent& event) override;
    void OnPaint() override;
    void OnCloseRequest() override;
    void OnActivated() override;

    // SurfacePresenter
    void Present(const SurfacePixels& surface, int left, int top, int right, int bottom) override;
    void Invalidate(const int* rect) override;
    void Update() override;

    // What window creation opens first (the drive scan and the first screen). Without
    // one, a placeholder screen is shown.
    static void SetFirstScreenHook(std::function<void()> hook);

private:
    void OnLeftDown(int x, int y, unsigned flags);
    void OnLeftUp(int x, int y, unsigned flags);
    void OnRightButton(bool down, int x, int y, unsigned flags);
    void RoutePress(int x, int y, unsigned flags);
    // The release goes to the press position, or the last move position after a drag.
    void RouteRelease(int x, int y, unsigned flags);
    void RouteMove(int x, int y, unsigned flags);
    void RouteKeyDown(int key);
    void RouteKeyUp(int key);
    void CountHiddenTap(int x, int y);
    void FrameCleanUp();

    platform::WindowHost* host_;
    platform::WindowId id_ = 0;
    int leftTaps_ = 0;
    int rightTaps_ = 0;
    bool cleanedUp_ = false;
};

// The exit question's window title and the server mode switch, shared with tests.
void ToggleServerMode();
