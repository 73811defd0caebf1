/*
 * Hosts the program's one window. Create registers it as the frame and surface window, then runs
 * the first-screen hook or a placeholder. After that, the host's paint, input and close calls and
 * FrameTick all act on the active screen. Presses and keys are tracked in the AppContext press
 * fields, so a release or key-up reaches only the screen that took the press. Closing runs
 * FrameCleanUp, which stops workers, closes screens and frees the surface once; DestroyWindow then
 * removes the window and quits the loop.
 */
#include "frame/CMainWindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "frame/AppContext.h"
#include "frame/CRegistry.h"
#include "frame/FrameServices.h"
#include "frame/Log.h"
#include "frame/PlaceholderScreen.h"
#include "frame/ProcessFlags.h"
#include "frame/StopCondition.h"
#include "frame/StartupSettings.h"
#include "frame/UI_VW.h"
#include "frame/WindowIcon.h"
#include "frame/Workers.h"
#include "platform/VirtualKeys.h"
#include "uikit/Surface.h"
#include "uikit/XDC.h"

using platform::InputEvent;
using platform::InputKind;

namespace {
// Set by InstallHooks before any window exists; Create calls it once the surface is ready.
std::function<void()> g_firstScreenHook;
// How far the pointer may move from the press, in either axis, and still count as a tap. Example:
// a press at (100,100) and a move to (103,98) gives m_moveDist 3, so the release is reported at
// (100,100).
constexpr int kDragThreshold = 5;
}  // namespace

void CMainWindow::SetFirstScreenHook(std::function<void()> hook) { g_firstScreenHook = std::move(hook); }

CMainWindow::CMainWindow(platform::WindowHost* host) : host_(host) {}

// Each registration is cleared only where it still points at this window, so one registered later
// is left alone.
CMainWindow::~CMainWindow() {
    if (GetSurfaceWindow() == this) SetSurfaceWindow(nullptr);
    if (GetFrameWindow() == this) SetFrameWindow(nullptr);
    if (GetAppContext()->m_pMainWnd == this) GetAppContext()->m_pMainWnd = nullptr;
    if (id_ != 0 && host_) host_->DestroyWindow(id_);
}

bool CMainWindow::Create() {
    // A second Create on a window that already exists returns false and opens nothing.
    if (!host_ || id_ != 0) return false;
    platform::WindowOptions options;
    options.title = "Nor Vale";
    options.width = kWidth;
    options.height = kHeight;
    options.dragStrip = kDragStrip;
    options.icon = MakeWindowIcon();
    id_ = host_->CreateWindow(options, this);
    if (id_ == 0) return false;
    SetFrameWindow(this);
    // The drawing layer presents through this window.
    SetSurfaceWindow(this);
    SetSurfaceQuitFlag(&g_isQuitting);
    // The surface exists before the first screen runs, so that screen has something to draw on.
    CreateSurface(kWidth, kHeight);
    if (g_firstScreenHook)
        g_firstScreenHook();
    else
        ShowPlaceholderScreen();
    return true;
}

// The stop flags are set on every call, but the teardown runs once, guarded by cleanedUp_. Order
// matters: the host stops taking calls before the workers are stopped, and screens close before
// the fonts and surface they draw with are freed.
void CMainWindow::FrameCleanUp() {
    g_stopKeepAwake = true;
    RequestProgramStop();
    if (cleanedUp_) return;
    cleanedUp_ = true;
    if (host_) host_->RefuseCalls();
    StopAllWorkers();
    UI_CloseAll(0);
    FreeFonts();
    DestroySurface();
    if (GetSurfaceWindow() == this) SetSurfaceWindow(nullptr);
}

void CMainWindow::DestroyWindow() {
    FrameCleanUp();
    if (id_ != 0 && host_) {
        host_->DestroyWindow(id_);
        host_->Quit(0);
    }
    id_ = 0;
}

// Only a screen with a positive id is drawn, but the surface is presented in every case.
void CMainWindow::FramePaint() {
    if (id_ == 0) return;
    BeginDraw();
    UI_VW* active = UI_GetActive();
    if (active && active->m_nId > 0) {
        active->TakeInvalid();  // painted now; the next tick paints only after a change
        active->Draw();
    }
    PresentAll();
    EndDraw();
}

void CMainWindow::FrameTick() {
    if (g_isQuitting) return;
    // A tick is skipped while quitting, when one was marked to be skipped, or (below) while this
    // window holds the capture.
    if (ConsumeSkippedTick()) return;
    UI_VW* active = UI_GetActive();
    // While the left button is held on the window, screens get no ticks.
    if (host_->Capture() == id_ || !active || active->m_nId <= 0) return;
    active->OnTick();
    // The timer keeps its period; only a screen that changed is drawn and presented.
    // The tick may have closed the screen (or the program) and activated another.
    active = UI_GetActive();
    if (!g_isQuitting && active && active->m_nId > 0 && active->TakeInvalid()) FramePaint();
}

// ---- window events ----

void CMainWindow::OnPaint() { FramePaint(); }

void CMainWindow::OnActivated() { RedrawNow(); }

// The report depends on the screen. The main screen and the vehicle selection send -1 with the
// cancel message. DLG_CAR_INFO sends 0 with the same message, and UI_FINI sends 1.
void CMainWindow::OnCloseRequest() {
    UI_VW* active = UI_GetActive();
    const int id = active ? active->m_nId : 0;
    // A screen that knows its own outcome (the final screen) reports it itself.
    if (active && id > 0 && active->OnWindowClose()) return;
    // The token is copied now, as it stands when the question is asked.
    const std::string token = GetAppContext()->m_accessToken;
    ExitRequest request{-1, "The user canceled the download.", token};
    const char* name = nullptr;
    switch (id) {
        case UI_MAIN_ID: name = "UI_MAIN"; break;
        case DLG_CAR_SELECT_ID: name = "DLG_CAR_SELECT"; break;
        case DLG_CAR_INFO_ID:
            name = "DLG_CAR_INFO";
            request.resultCode = 0;
            break;
        case UI_FINI_ID:
            name = "UI_FINI";
            request = ExitRequest{1, "I'm ok", token};
            break;
        default: break;
    }
    if (!name) {
        // Any other screen: the window closes without a question or a report.
        DestroyWindow();
        return;
    }
    TraceLog("UI_GetActive() : %s", name);
    ConfirmExitWithReport(request);
}

void CMainWindow::OnInput(const InputEvent& event) {
    switch (event.kind) {
        case InputKind::LeftDown: OnLeftDown(event.x, event.y, event.flags); break;
        case InputKind::LeftUp: OnLeftUp(event.x, event.y, event.flags); break;
        case InputKind::RightDown: OnRightButton(true, event.x, event.y, event.flags); break;
        case InputKind::RightUp: OnRightButton(false, event.x, event.y, event.flags); break;
        case InputKind::Move: RouteMove(event.x, event.y, event.flags); break;
        case InputKind::Wheel:
            if (UI_VW* active = UI_GetActive()) active->OnWheel(event.flags, event.delta, event.x, event.y);
            break;
        case InputKind::KeyDown: RouteKeyDown(event.key); break;
        case InputKind::KeyUp: RouteKeyUp(event.key); break;
        case InputKind::Char:
            if (UI_VW* active = UI_GetActive()) active->OnChar(event.character);
            break;
    }
    // A press, a key or a drag may change a button's face or the focus; the next tick
    // paints it even where the screen did not redraw at once. A bare move shows nothing.
    const bool bareMove = event.kind == InputKind::Move && !(event.flags & platform::MK_LBUTTON);
    if (UI_VW* active = UI_GetActive(); active && !bareMove) active->Invalidate();
}

// ---- mouse ----

void CMainWindow::OnLeftDown(int x, int y, unsigned flags) {
    // A press in the top strip (0..812 by 0..36) only starts a window drag; it reaches neither the
    // screen nor the hidden tap count.
    if (kDragStrip.Contains(x, y)) {
        // The window manager moves the window; the screen is painted fresh first.
        host_->BeginDrag(id_);
        RedrawNow();
        return;
    }
    CountHiddenTap(x, y);
    host_->SetCapture(id_);
    RoutePress(x, y, flags | platform::MK_LBUTTON);
}

void CMainWindow::OnLeftUp(int x, int y, unsigned flags) {
    host_->ReleaseCapture();
    RouteRelease(x, y, flags | platform::MK_LBUTTON);
}

void CMainWindow::OnRightButton(bool down, int x, int y, unsigned flags) {
    if (kDragStrip.Contains(x, y)) return;
    if (down)
        RoutePress(x, y, flags | platform::MK_RBUTTON);
    else
        RouteRelease(x, y, flags | platform::MK_RBUTTON);
}

// The counts are never reset by taps elsewhere. Once both corner areas have at least 10 taps, in
// any order, both counts reset and the server mode toggles. Example: 10 left taps and then 10
// right taps toggle it on the tenth right tap.
void CMainWindow::CountHiddenTap(int x, int y) {
    if (kLeftHiddenArea.Contains(x, y))
        ++leftTaps_;
    else if (kRightHiddenArea.Contains(x, y))
        ++rightTaps_;
    if (leftTaps_ >= 10 && rightTaps_ >= 10) {
        leftTaps_ = rightTaps_ = 0;
        ToggleServerMode();
    }
}

// Presses and releases reach a screen only with the left button among the flags.
void CMainWindow::RoutePress(int x, int y, unsigned flags) {
    // Right-button events arrive with MK_RBUTTON and pass this check only when MK_LBUTTON is also
    // set.
    if (!(flags & platform::MK_LBUTTON)) return;
    UI_VW* active = UI_GetActive();
    if (!active) return;
    AppContext* context = GetAppContext();
    context->m_pTrackScreen = active;
    context->m_trackInput = 1;
    context->m_pressX = context->m_lastX = x;
    context->m_pressY = context->m_lastY = y;
    context->m_moveDist = 0;
    active->OnMouseDown(x, y, flags);
}

void CMainWindow::RouteRelease(int, int, unsigned flags) {
    if (!(flags & platform::MK_LBUTTON)) return;
    // With no active screen, the home screen is the candidate for the release.
    UI_VW* target = UI_GetActive() ? UI_GetActive() : UI_GetHome();
    AppContext* context = GetAppContext();
    // The release goes only to the screen that took the press, and only while the low bit of
    // m_trackInput is set; a mouse press sets that bit, and a later key press replaces the value.
    if (!target || target != context->m_pTrackScreen || !(context->m_trackInput & 1)) return;
    context->m_pTrackScreen = nullptr;
    // A small wobble releases where the press was.
    if (context->m_moveDist < kDragThreshold)
        target->OnMouseUp(context->m_pressX, context->m_pressY, flags);
    else
        target->OnMouseUp(context->m_lastX, context->m_lastY, flags);
}

void CMainWindow::RouteMove(int x, int y, unsigned flags) {
    UI_VW* active = UI_GetActive();
    AppContext* context = GetAppContext();
    if (!active || !(flags & platform::MK_LBUTTON) || active != context->m_pTrackScreen ||
        !(context->m_trackInput & 1))
        return;
    context->m_lastX = x;
    context->m_lastY = y;
    // The larger axis distance is used. Example: a press at (10,10) and a move to (14,17) give 7,
    // which is past the threshold, so the release reports (14,17).
    context->m_moveDist = std::max(std::abs(y - context->m_pressY), std::abs(x - context->m_pressX));
    active->OnMouseMove(x, y, flags);
}

// ---- keys ----

void CMainWindow::RouteKeyDown(int key) {
    AppContext* context = GetAppContext();
    // Tracking is cleared first, so a key pressed with no active screen leaves nothing tracked.
    context->m_pTrackScreen = nullptr;
    UI_VW* active = UI_GetActive();
    if (!active) return;
    context->m_pTrackScreen = active;
    context->m_trackInput = key;
    active->OnKeyDown(key);
}

void CMainWindow::RouteKeyUp(int key) {
    AppContext* context = GetAppContext();
    UI_VW* active = UI_GetActive();
    if (!active) {
        context->m_pTrackScreen = nullptr;
        return;
    }
    // The splash screen gets no key-up. A key-up for a key other than the one last pressed is
    // ignored and keeps the tracking.
    if (active->m_nId == UI_SPLASH_ID || active != context->m_pTrackScreen || key != context->m_trackInput) return;
    active->OnKeyUp(key);
    context->m_pTrackScreen = nullptr;
}

// ---- presenting the surface ----

void CMainWindow::Present(const SurfacePixels& surface, int left, int top, int right, int bottom) {
    if (id_ == 0) return;
    host_->Present(id_, platform::FramePixels{surface.rows, surface.width, surface.height},
                   platform::HostRect{left, top, right, bottom});
}

// The rectangle is ignored; the whole window is asked to repaint.
void CMainWindow::Invalidate(const int*) {
    if (id_ != 0) host_->RequestPaint(id_);
}

void CMainWindow::Update() {
    if (id_ != 0) host_->PaintNow(id_);
}

// ---- hidden server mode switch ----

void ToggleServerMode() {
    // Toggles between "staging" and the empty mode. Any value other than "staging" (compared
    // without regard to case) becomes "staging". The setting is written first, and m_mode changes
    // only if the settings key opened; the copy is cut at 63 characters.
    np_VX::CRegistry registry;
    if (!registry.OpenForWrite(np_VX::HKEY_CURRENT_USER_ROOT, kSettingsKey)) return;
    AppContext* context = GetAppContext();
    const char* mode = strcasecmp(context->m_mode, "staging") != 0 ? "staging" : "";
    registry.WriteString("MODE", mode);
    std::strncpy(context->m_mode, mode, sizeof context->m_mode - 1);
    context->m_mode[sizeof context->m_mode - 1] = '\0';
    registry.Close();
}
