/*
 * Shows one placeholder screen, created on first use and reused later, with two title buttons
 * whose clicks minimise the window or ask to end the program.
 */
#include "frame/PlaceholderScreen.h"

#include "frame/AppContext.h"
#include "frame/CMainWindow.h"
#include "frame/FrameServices.h"
#include "frame/MouseRouting.h"
#include "frame/ScreenBackground.h"
#include "uikit/Surface.h"
#include "uikit/XDC.h"

namespace {
UI_PLACEHOLDER* g_placeholder = nullptr;

// Skin package images of the title buttons (cells of 26 x 36, one per state).
constexpr int kMinimizeImage = 10;
constexpr int kCloseImage = 8;
constexpr int kTitleButtonWidth = 26;
constexpr int kTitleButtonHeight = 36;
}  // namespace

void ShowPlaceholderScreen() {
    // Only one placeholder exists; the destructor clears this pointer, so the next call makes a
    // new one.
    if (!g_placeholder) g_placeholder = new UI_PLACEHOLDER();
    g_placeholder->Open(nullptr);
    g_placeholder->Activate(nullptr);
}

int UI_PLACEHOLDER::OnCreate() {
    DLG_BASE::OnCreate();
    m_cc.SetExclusiveFocus(false);
    m_minimize.SetSource(kMinimizeImage, kTitleButtonWidth, kTitleButtonHeight, 0);
    m_close.SetSource(kCloseImage, kTitleButtonWidth, kTitleButtonHeight, 0);
    m_minimize.Load();
    m_close.Load();
    struct Button {
        int id, x;
        XBMP* icon;
    } buttons[] = {{kMinimizeButton, 841, &m_minimize}, {kCloseButton, 870, &m_close}};
    for (const Button& b : buttons) {
        const int index =
            m_cc.AddItemAt(b.id, 0, UI_VISIBLE | UI_ENABLED, b.x, 0, kTitleButtonWidth, kTitleButtonHeight, 0, 16);
        m_cc.SetItemIcon(index, b.icon, 0, 0, 0, 1, 2, 3, 0);
    }
    return 1;
}

void UI_PLACEHOLDER::OnDestroy() {
    // The items are removed before the bitmaps they were given as icons are unloaded.
    m_cc.DeleteAll();
    m_minimize.Unload();
    m_close.Unload();
}

UI_PLACEHOLDER::~UI_PLACEHOLDER() {
    if (g_placeholder == this) g_placeholder = nullptr;
}

void UI_PLACEHOLDER::Draw() {
    XDC* dc = GetSurfaceXDC();
    DrawScreenBackground(dc, 12, UpdateStep::Start);
    m_cc.PaintAll(dc);
}

int UI_PLACEHOLDER::OnCommand(int id, int code, std::intptr_t) {
    // Other notifications are not handled and return 0.
    if (code != UI_NOTIFY_CLICKED) return 0;
    CMainWindow* window = GetFrameWindow();
    // Minimising needs the frame window; without one the click does nothing but is still counted
    // as handled.
    if (id == kMinimizeButton && window) window->Host()->Minimize(window->Id());
    if (id == kCloseButton) ConfirmExit(false);
    // Any click returns 1, even one with an id other than the two buttons.
    return 1;
}

int UI_PLACEHOLDER::OnMouseDown(int x, int y, unsigned) {
    // The press is handled only when the button container took it.
    return RoutePress({&m_cc}, x, y) ? 1 : 0;
}

int UI_PLACEHOLDER::OnMouseUp(int x, int y, unsigned) {
    return RouteRelease({&m_cc}, x, y) ? 1 : 0;
}
