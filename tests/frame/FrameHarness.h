#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frame/AppContext.h"
#include "frame/CMainWindow.h"
#include "frame/DLG_BASE.h"
#include "frame/FrameServices.h"
#include "frame/ProcessFlags.h"
#include "frame/UI_VW.h"
#include "platform/HeadlessWindowHost.h"
#include "platform/VirtualKeys.h"
#include "tests/GoldenPicture.h"
#include "tests/Legibility.h"
#include "uikit/Paths.h"
#include "uikit/PngWriter.h"
#include "uikit/Surface.h"
#include "uikit/XBMP.h"
#include "uikit/XDC.h"

namespace test {

// The skin and the font of the build tree, loaded once per test program.
inline void LoadTestSkin() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    SetResourceFolder(NORVALE_BIN_DIR "/KESTRA");
    SetImageSubfolder("\\IMAGE");
    SetPackageHooks(
        [](int id, XBMP* bitmap) {
            XIMAGE* image = id > 0 && bitmap ? GetAppContext()->m_skin.Acquire(id - 1, bitmap) : nullptr;
            if (image) bitmap->m_image = *image;
            return image != nullptr;
        },
        [](int id, XBMP* bitmap) {
            if (id > 0) GetAppContext()->m_skin.Release(id - 1, bitmap);
        });
    GetAppContext()->LoadSkin();
}

// A screen that records what reaches it and routes the mouse to its buttons.
class RecordingScreen : public DLG_BASE {
public:
    explicit RecordingScreen(int id, std::vector<std::string>* log) : DLG_BASE(id), log_(log) {}
    ~RecordingScreen() override { Log("deleted"); }
    int OnCreate() override {
        DLG_BASE::OnCreate();
        m_cc.SetExclusiveFocus(false);
        Log("create");
        return 1;
    }
    void OnDestroy() override { Log("destroy"); }
    void Draw() override {
        ++draws;
        m_cc.PaintAll(GetSurfaceXDC());
    }
    void OnTick() override { ++ticks; }
    void OnChildResult(int childId, UI_VW*, int result) override {
        Log("child " + std::to_string(childId) + " " + std::to_string(result));
    }
    void OnReactivate() override { Log("reactivate"); }
    int OnCommand(int id, int code, std::intptr_t) override {
        Log("command " + std::to_string(id) + " " + std::to_string(code));
        return 1;
    }
    int OnMouseDown(int x, int y, unsigned flags) override {
        Log("down " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(flags));
        return m_cc.MouseDown(x, y);
    }
    int OnMouseUp(int x, int y, unsigned flags) override {
        Log("up " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(flags));
        return m_cc.MouseUp(x, y);
    }
    int OnMouseMove(int x, int y, unsigned) override {
        Log("move " + std::to_string(x) + "," + std::to_string(y));
        return 0;
    }
    int OnWheel(unsigned, int delta, int x, int y) override {
        Log("wheel " + std::to_string(delta) + " " + std::to_string(x) + "," + std::to_string(y));
        return 1;
    }
    int OnKeyDown(int key) override {
        Log("keydown " + std::to_string(key));
        return 0;
    }
    int OnKeyUp(int key) override {
        Log("keyup " + std::to_string(key));
        return 0;
    }
    int OnChar(unsigned c) override {
        Log("char " + std::to_string(c));
        return 0;
    }

    int ticks = 0;
    int draws = 0;

private:
    void Log(const std::string& line) {
        if (log_) log_->push_back(std::to_string(m_nId) + " " + line);
    }
    std::vector<std::string>* log_;
};

// A main window on the headless host, with the test's first screen.
struct FrameHarness {
    platform::HeadlessWindowHost host;
    std::unique_ptr<CMainWindow> window;

    explicit FrameHarness(std::function<void()> firstScreen) {
        ResetProcessFlags();
        platform::WindowHost::SetCurrent(&host);
        LoadTestSkin();
        CMainWindow::SetFirstScreenHook(std::move(firstScreen));
        window = std::make_unique<CMainWindow>(&host);
        window->Create();
        InitFonts();
        StartFrameTimer(0);
        host.RunPending();
    }
    ~FrameHarness() {
        window->DestroyWindow();
        window.reset();
        CMainWindow::SetFirstScreenHook(nullptr);
        UI_SetHome(nullptr);
        PauseFrameTicks(0);
        ResetProcessFlags();
        platform::WindowHost::SetCurrent(nullptr);
    }

    platform::WindowId Id() const { return window->Id(); }
    void Send(platform::InputKind kind, int x, int y, unsigned flags = 0, int key = 0) {
        platform::InputEvent e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        e.flags = flags;
        e.key = key;
        e.delta = kind == platform::InputKind::Wheel ? -platform::kWheelDelta : 0;
        host.Inject(Id(), e);
        host.RunPending();
    }
    void Press(int x, int y) { Send(platform::InputKind::LeftDown, x, y); }
    void Release(int x, int y) { Send(platform::InputKind::LeftUp, x, y); }
    void Drag(int x, int y) { Send(platform::InputKind::Move, x, y, platform::MK_LBUTTON); }
    void Click(int x, int y) {
        Press(x, y);
        Release(x, y);
    }
    // Compares what the main window shows now with the golden picture NAME.
    void ExpectGolden(const std::string& name) {
        platform::FramePixels pixels = host.Frame(Id());
        test::ExpectGolden(SurfacePixels{pixels.rows, pixels.width, pixels.height}, name);
    }
    // Draws the active screen (and any dialog over it) once more under the legibility
    // check and returns what it found; empty when every text is legible.
    std::vector<std::string> LegibilityFaults() {
        test::LegibilityWatch watch(GetSurfaceXDC());
        RedrawNow();
        return watch.Faults();
    }
    void Key(platform::InputKind kind, int key) { Send(kind, 0, 0, 0, key); }
    // Frame ticks (250 ms each) and how many pictures the main window presented in them.
    std::size_t PresentsOver(int ticks) {
        const std::size_t before = host.State(Id())->presented.size();
        for (int i = 0; i < ticks; ++i) host.Advance(250);
        return host.State(Id())->presented.size() - before;
    }
    // Answers the message box `box`: a click on its first button ("예") or Escape.
    void AnswerBox(platform::WindowId box, bool yes) {
        platform::InputEvent e;
        if (yes) {
            const auto* state = host.State(box);
            const int width = state->options.width;
            e.x = width - (width - 450) / 2 - 450 + 100;
            e.y = state->options.height - 80 + 25;
            e.kind = platform::InputKind::LeftDown;
            host.Inject(box, e);
            e.kind = platform::InputKind::LeftUp;
        } else {
            e.kind = platform::InputKind::KeyDown;
            e.key = platform::VK_ESCAPE;
        }
        host.Inject(box, e);
    }
};

// Ticks the frame (250 ms of the host's clock each) until the condition holds, giving
// the worker threads real time in between; false when it did not within the limit.
inline bool TickUntil(FrameHarness& h, const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        h.host.Advance(250);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace test
