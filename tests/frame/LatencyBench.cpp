// Input-to-screen latency (a program of its own, not a test): a click pushed into the
// real SDL window host's event queue, routed by the main window to a screen whose
// button changes its text, until the present of the button's rectangle has returned
// (SDL has then handed the pixels to the X server and synchronised with it).
//
//   build/bin/frame_latency_bench [clicks]
//
// Runs on an Xvfb of its own.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/SdlWindowHost.h"
#include "tests/frame/FrameHarness.h"
// The X headers and their macros last.
#include "tests/app/XSession.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kButtonX = 300, kButtonY = 250, kButtonW = 300, kButtonH = 100;

// The SDL host, noting when a present that covers the button has returned.
class TimedHost : public platform::SdlWindowHost {
public:
    void Present(platform::WindowId id, const platform::FramePixels& pixels, const platform::HostRect& rect) override {
        SdlWindowHost::Present(id, pixels, rect);
        if (rect.left <= kButtonX && rect.right >= kButtonX + kButtonW && rect.top <= kButtonY &&
            rect.bottom >= kButtonY + kButtonH)
            lastPresent = Clock::now();
    }
    Clock::time_point lastPresent{};
};

// One standard button; a click changes its text and repaints it alone.
class BenchScreen : public DLG_BASE {
public:
    BenchScreen() : DLG_BASE(120) {}
    int OnCreate() override {
        DLG_BASE::OnCreate();
        m_cc.SetExclusiveFocus(false);
        m_cc.AddItemAt(1, 0, UI_VISIBLE | UI_ENABLED, kButtonX, kButtonY, kButtonW, kButtonH, 0, 24);
        ApplyStandardButtonLook(&m_cc, 0, 24);
        m_cc.SetItemText(0, "0", nullptr, 0x25, 2, 0);
        return 1;
    }
    void Draw() override {
        GetSurfaceXDC()->FillRect(0, 0, 900, 600, 0xFF30343A);
        m_cc.PaintAll(GetSurfaceXDC());
    }
    int OnMouseDown(int x, int y, unsigned) override {
        const int taken = m_cc.MouseDown(x, y);
        m_cc.RepaintDirty();
        if (taken) pressed = true;
        return taken;
    }
    int OnMouseUp(int x, int y, unsigned) override {
        const int clicked = m_cc.MouseUp(x, y);
        m_cc.RepaintDirty();
        return clicked;
    }
    int OnCommand(int id, int code, std::intptr_t) override {
        if (code == UI_NOTIFY_CLICKED) m_cc.SetItemTextIfChanged(id, std::to_string(++clicks).c_str());
        return 1;
    }
    int clicks = 0;
    bool pressed = false;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    const int clicks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    xtest::Xvfb server;
    if (server.display.empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    setenv("DISPLAY", server.display.c_str(), 1);
    TimedHost host;
    std::string error;
    if (!host.Open(error)) {
        std::fprintf(stderr, "SDL: %s\n", error.c_str());
        return 1;
    }
    platform::WindowHost::SetCurrent(&host);
    test::LoadTestSkin();
    BenchScreen* screen = nullptr;
    CMainWindow::SetFirstScreenHook([&] {
        screen = new BenchScreen();
        screen->Open(nullptr);
        screen->Activate(nullptr);
        UI_SetHome(screen);
    });
    auto window = std::make_unique<CMainWindow>(&host);
    if (!window->Create() || !screen) {
        std::fprintf(stderr, "the window cannot be opened\n");
        return 1;
    }
    InitFonts();
    RedrawNow();
    StartFrameTimer(0);
    // Let the window appear and settle.
    const auto settle = Clock::now() + std::chrono::milliseconds(500);
    host.RunUntil([&] { return Clock::now() >= settle; });

    const int x = kButtonX + kButtonW / 2, y = kButtonY + kButtonH / 2;
    std::vector<double> pressLatency, clickLatency;
    for (int i = 0; i < clicks; ++i) {
        // The press alone: until the pressed face is on the screen.
        screen->pressed = false;
        auto start = Clock::now();
        host.PushLeftButton(window->Id(), x, y, true);
        host.RunUntil([&] { return screen->pressed && host.lastPresent > start; });
        pressLatency.push_back(Ms(host.lastPresent - start));
        // The release that makes the click: until the new text is on the screen.
        const int before = screen->clicks;
        start = Clock::now();
        host.PushLeftButton(window->Id(), x, y, false);
        host.RunUntil([&] { return screen->clicks > before && host.lastPresent > start; });
        clickLatency.push_back(Ms(host.lastPresent - start));
    }
    std::printf("input-to-screen latency, SDL window host on Xvfb %s, %d clicks\n", server.display.c_str(), clicks);
    std::printf("  press   -> pressed face presented: median %.3f ms (max %.3f)\n", Median(pressLatency),
                *std::max_element(pressLatency.begin(), pressLatency.end()));
    std::printf("  release -> clicked button presented: median %.3f ms (max %.3f)\n", Median(clickLatency),
                *std::max_element(clickLatency.begin(), clickLatency.end()));
    window->DestroyWindow();
    window.reset();
    CMainWindow::SetFirstScreenHook(nullptr);
    UI_SetHome(nullptr);
    platform::WindowHost::SetCurrent(nullptr);
    return Median(clickLatency) < 5.0 ? 0 : 2;
}
