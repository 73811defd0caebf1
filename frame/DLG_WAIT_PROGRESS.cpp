#include "frame/DLG_WAIT_PROGRESS.h"

#include <cstdio>
#include <functional>
#include <string>

#include "frame/FrameServices.h"
#include "frame/ProcessFlags.h"
#include "platform/WindowHost.h"
#include "uikit/Surface.h"
#include "uikit/XDC.h"

namespace {
DLG_WAIT_PROGRESS* g_overlay = nullptr;
constexpr unsigned kCentredOneLine = XDC_TEXT_CENTER | XDC_TEXT_VCENTER | XDC_TEXT_SINGLELINE;

// Runs on the UI thread: at once there, otherwise handed over and waited for.
void OnUiThread(const std::function<void()>& action) {
    platform::WindowHost* host = platform::WindowHost::Current();
    if (!host || host->IsUiThread())
        action();
    else
        host->Call(action);
}

template <std::size_t N>
void Copy(char (&target)[N], const char* text) {
    std::snprintf(target, N, "%s", text);
}
}  // namespace

DLG_WAIT_PROGRESS::DLG_WAIT_PROGRESS() : UI_VW(DLG_WAIT_PROGRESS_ID) {}

DLG_WAIT_PROGRESS::~DLG_WAIT_PROGRESS() {
    if (g_overlay == this) g_overlay = nullptr;
}

DLG_WAIT_PROGRESS* GetWaitOverlay() { return g_overlay; }

int DLG_WAIT_PROGRESS::OnCreate() {
    m_titleFontSize = m_detailFontSize = 20;
    m_panel.SetSource(kPanelImage, 0, 0, 0);
    m_panel.Load();
    const int width = m_panel.Width(), height = m_panel.Height();
    const int left = (900 - width) / 2, top = (600 - height) / 2;
    m_panelRect = XRECT{left, top, left + width, top + height};
    m_area = XRECT{left - 8, top - 8, left + width + 8, top + height + 8};
    return 1;
}

void DLG_WAIT_PROGRESS::Draw() {
    if (m_title[0] == '\0') return;
    XDC* dc = GetSurfaceXDC();
    dc->SetLine(2, 0xFFFFFFFF);
    m_panel.Draw(dc, m_panelRect.left, m_panelRect.top, 0, 0, 0);
    dc->SetTextColor(0xFFFFFFFF);
    dc->SetFontSize(m_titleFontSize);
    const int top = m_panelRect.top;
    dc->DrawText(m_title, -1, XRECT{m_panelRect.left, top + 38, m_panelRect.right, top + 60}, kCentredOneLine, 0);
    dc->SetFontSize(m_detailFontSize);
    dc->DrawText(m_detail, -1, XRECT{m_panelRect.left, top + 80, m_panelRect.right, top + 110}, kCentredOneLine, 0);
}

void DLG_WAIT_PROGRESS::OnTick() {
    UI_VW* parent = m_pParent;
    if (parent) parent->OnTick();
    // The screen below may have closed the overlay (and deleted this object) in its tick.
    DLG_WAIT_PROGRESS* overlay = g_overlay;
    if (!overlay || overlay != UI_GetActive() || g_isQuitting) return;
    // The screen below gets no paint of its own while the overlay is the active screen;
    // drawn here under the overlay, its animation keeps moving and the program does not
    // look hung while it waits.
    BeginDraw();
    if (overlay->m_pParent) overlay->m_pParent->Draw();
    overlay->Draw();
    PresentAll();
    EndDraw();
}

int DLG_WAIT_PROGRESS::OnMouseDown(int x, int y, unsigned flags) {
    return y < kTitleBarHeight && m_pParent ? m_pParent->OnMouseDown(x, y, flags) : 0;
}

int DLG_WAIT_PROGRESS::OnMouseUp(int x, int y, unsigned flags) {
    return y < kTitleBarHeight && m_pParent ? m_pParent->OnMouseUp(x, y, flags) : 0;
}

int DLG_WAIT_PROGRESS::OnWindowClose() { return m_pParent ? m_pParent->OnWindowClose() : 0; }

void DLG_WAIT_PROGRESS::OnDestroy() {
    m_panel.Unload();
    delete this;
}

void DLG_WAIT_PROGRESS::PaintNow() {
    BeginDraw();
    Draw();
    PresentRect(m_area);
    EndDraw();
}

void ShowWaitOverlay() {
    OnUiThread([] {
        if (g_overlay) return;
        g_overlay = new DLG_WAIT_PROGRESS();
        UI_VW* below = UI_GetActive();
        g_overlay->Open(nullptr);
        g_overlay->Activate(below);
        g_overlay->m_shown = true;
        // The caller usually waits on this thread next (a list fetch): the whole window is
        // drawn now, so no closed message box's picture stays on it meanwhile.
        RedrawNow();
    });
}

void SetWaitText(const char* title, int value) {
    const std::string copy = title ? title : "";
    const bool hasTitle = title != nullptr;
    OnUiThread([&] {
        if (!g_overlay) return;
        if (hasTitle) Copy(g_overlay->m_title, copy.c_str());
        g_overlay->m_detail[0] = '\0';
        g_overlay->m_value = value;
        g_overlay->PaintNow();
    });
}

void SetWaitTexts(const char* title, const char* detail, int value) {
    const std::string titleCopy = title ? title : "", detailCopy = detail ? detail : "";
    OnUiThread([&] {
        if (!g_overlay) return;
        if (title) Copy(g_overlay->m_title, titleCopy.c_str());
        if (detail) Copy(g_overlay->m_detail, detailCopy.c_str());
        g_overlay->m_value = value;
        g_overlay->PaintNow();
    });
}

void CloseWaitOverlay() {
    OnUiThread([] {
        DLG_WAIT_PROGRESS* overlay = g_overlay;
        if (!overlay) return;
        overlay->m_shown = false;
        const bool wasActive = UI_GetActive() == overlay;
        UI_VW* parent = overlay->m_pParent;
        overlay->Close();  // deletes the overlay
        if (wasActive) UI_SetActive(parent ? parent : UI_GetHome());
    });
}
