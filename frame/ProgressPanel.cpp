/*
 * Draws and drives a modal progress window. Open sizes the window from the message box's
 * background image, or from the plain sizes when that image is not loaded. It then opens the
 * window, adds the one cancel button to m_cc and paints at once. SetProgress only stores the
 * counts and asks the host for a repaint; Paint rebuilds the whole picture from m_done and m_total
 * each time. A click on the button, Escape or the window's close goes through Cancel, which sets
 * m_cancel once and disables the button; the owner reads CancelRequested, typically from its
 * RunUntil predicate.
 */
#include "frame/ProgressPanel.h"

#include <cstdio>

#include "frame/AppContext.h"
#include "frame/CMessageBoxDlg.h"
#include "frame/Theme.h"
#include "platform/VirtualKeys.h"
#include "uikit/UIBTN.h"
#include "uikit/XBMP.h"

namespace {
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr unsigned kCentredOneLine = XDC_TEXT_CENTER | XDC_TEXT_VCENTER | XDC_TEXT_SINGLELINE;
constexpr std::uint32_t kPlainFace = 0xFF342822, kPlainTitleBar = 0xFF4A3A30;
// The bar: a dark track in a light frame, filled in orange (colours are 0xAABBGGRR).
constexpr int kBarInset = 60, kBarTop = 124, kBarHeight = 14;
constexpr std::uint32_t kBarTrack = 0xFF1C1410, kBarFrame = 0xFFB0A8A0, kBarFill = 0xFF50B4F0;
constexpr int kTitleTop = 78, kTextTop = 146, kLineHeight = 28;

// The message box's shared images: its background and its button strip.
XBMP& Background() { return GetAppContext()->m_images[4]; }
XBMP& ButtonImage() { return GetAppContext()->m_images[5]; }

// Dividing by 1048576 (1024 * 1024) turns bytes into mebibytes; e.g. 1258291 bytes gives about
// 1.20.
double Megabytes(std::uint64_t bytes) { return static_cast<double>(bytes) / 1048576.0; }
}  // namespace

ProgressPanel::ProgressPanel(std::string caption, std::string title)
    : UI_VW(0), m_caption(std::move(caption)), m_title(std::move(title)) {}

// The window goes before the widgets it shows.
ProgressPanel::~ProgressPanel() { m_frame.Close(); }

std::string ProgressPanel::ProgressText(std::uint64_t done, std::uint64_t total) {
    char text[96];
    // A zero total means the whole is not known: only the bytes so far are shown, and nothing is
    // divided by zero.
    if (total == 0) {
        std::snprintf(text, sizeof text, "%.2fMB", Megabytes(done));
    } else {
        // Done is clamped to total, so work that overshoots shows at most 100%. E.g. done 1258291
        // and total 6710886 gives 125829100 / 6710886 = 18 in integer division, so "1.20MB /
        // 6.40MB (18%)".
        const std::uint64_t shown = done < total ? done : total;
        std::snprintf(text, sizeof text, "%.2fMB / %.2fMB (%d%%)", Megabytes(shown), Megabytes(total),
                      static_cast<int>(shown * 100 / total));
    }
    return text;
}

bool ProgressPanel::Open() {
    platform::WindowHost* host = platform::WindowHost::Current();
    if (!host) return false;
    // The plain look is used when the background is missing or has no width; it switches both the
    // window size and Paint's drawn face.
    m_plain = !Background().IsLoaded() || Background().Width() <= 0;
    m_width = m_plain ? CMessageBoxDlg::kPlainWidth : Background().Width();
    m_height = m_plain ? CMessageBoxDlg::kPlainHeight : Background().Height();
    platform::WindowOptions options;
    options.title = m_caption;
    options.width = m_width;
    options.height = m_height;
    options.modal = true;
    if (!m_frame.Open(options, this)) return false;
    m_cc.Setup(this, 0);
    const int width = CMessageBoxDlg::kButtonWidth, height = CMessageBoxDlg::kButtonHeight;
    // The button is centred horizontally and sits 80 pixels above the window's bottom edge.
    const int index = m_cc.AddItemAt(kCancelButton, 0, UI_VISIBLE | UI_ENABLED, (m_width - width) / 2, m_height - 80,
                                     width, height, 0, 16);
    if (index >= 0) {
        // The plain look gets the standard button face and no theme text colour; otherwise the
        // button strip image supplies the faces and theme entry 39 supplies the label colour.
        if (m_plain) ApplyStandardButtonLook(&m_cc, index, 16);
        else m_cc.SetItemIcon(index, &ButtonImage(), 0, 0, 0, 1, 2, 3, 0);
        m_cc.SetItemText(index, "취  소", m_plain ? nullptr : &g_theme[39], kCentredOneLine, 0, 4);
    }
    // The panel is painted at once so it shows before the worker reports any progress.
    host->PaintNow(m_frame.Id());
    return true;
}

void ProgressPanel::SetProgress(std::uint64_t done, std::uint64_t total) {
    m_done = done;
    m_total = total;
    // A repaint is asked for only once the window exists (nonzero Id), so counts set before Open
    // are just stored.
    if (platform::WindowHost* host = platform::WindowHost::Current(); host && m_frame.Id()) host->RequestPaint(m_frame.Id());
}

bool ProgressPanel::RunUntil(const std::function<bool()>& finished) {
    platform::WindowHost* host = platform::WindowHost::Current();
    // Without a host there is no loop to run, and the result is false.
    return host && host->RunUntil(finished);
}

void ProgressPanel::PaintBar() {
    XDC& dc = m_frame.Dc();
    const int left = kBarInset, right = m_width - kBarInset;
    // The frame is one pixel larger on every side, and the track is filled inside it, leaving a
    // one-pixel border.
    dc.FillRect(left - 1, kBarTop - 1, right - left + 2, kBarHeight + 2, kBarFrame);
    dc.FillRect(left, kBarTop, right - left, kBarHeight, kBarTrack);
    // With no known whole the track stays empty.
    if (m_total == 0) return;
    const std::uint64_t shown = m_done < m_total ? m_done : m_total;
    // The multiplication is done in 64 bits, and done is clamped to total; e.g. a 400-pixel track
    // at a quarter of the total fills 100 pixels.
    const int filled = static_cast<int>(static_cast<std::uint64_t>(right - left) * shown / m_total);
    if (filled > 0) dc.FillRect(left, kBarTop, filled, kBarHeight, kBarFill);
}

void ProgressPanel::Paint() {
    XDC& dc = m_frame.Dc();
    if (m_plain) {
        // The plain face, plus a 50-pixel title strip inset by 2, stands in for the background
        // image.
        dc.FillRect(0, 0, m_width, m_height, kPlainFace);
        dc.FillRect(2, 2, m_width - 4, 50, kPlainTitleBar);
    } else {
        Background().Draw(&dc, 0, 0, 0, 0, 0);
    }
    // Buttons are painted before the texts; the caption, title and progress are drawn over the
    // face afterwards.
    m_cc.PaintAll(&dc);
    dc.SetTextColor(kWhite);
    dc.SetFontSize(22);
    dc.DrawText(m_caption.c_str(), -1, XRECT{30, 6, m_width - 10, 48}, kCentredOneLine, 0);
    dc.SetFontSize(20);
    dc.DrawText(m_title.c_str(), -1, XRECT{30, kTitleTop, m_width - 10, kTitleTop + kLineHeight}, kCentredOneLine, 0);
    PaintBar();
    dc.SetFontSize(18);
    const std::string progress = ProgressText(m_done, m_total);
    dc.DrawText(progress.c_str(), -1, XRECT{30, kTextTop, m_width - 10, kTextTop + kLineHeight}, kCentredOneLine, 0);
    // The finished frame's pixels are handed to the host to show the whole window.
    if (platform::WindowHost* host = platform::WindowHost::Current())
        host->Present(m_frame.Id(), m_frame.Pixels(), platform::HostRect{0, 0, m_width, m_height});
}

void ProgressPanel::Cancel() {
    // Later requests do nothing, so the button is disabled and repainted only once.
    if (m_cancel) return;
    m_cancel = true;
    m_cc.ChangeItemFlags(kCancelButton, UI_ENABLED, false);
    if (platform::WindowHost* host = platform::WindowHost::Current()) host->RequestPaint(m_frame.Id());
}

int ProgressPanel::OnCommand(int id, int code, std::intptr_t) {
    if (code == UI_NOTIFY_CLICKED && id == kCancelButton) Cancel();
    // Every command is reported as handled, including ones other than the cancel click.
    return 1;
}

void ProgressPanel::OnInput(const platform::InputEvent& event) {
    platform::WindowHost* host = platform::WindowHost::Current();
    switch (event.kind) {
        case platform::InputKind::LeftDown:
            // Capture keeps the matching release coming to this window even when it happens
            // outside, so m_cc can end the press.
            host->SetCapture(m_frame.Id());
            m_cc.MouseDown(event.x, event.y);
            host->RequestPaint(m_frame.Id());
            break;
        case platform::InputKind::LeftUp:
            host->ReleaseCapture();
            m_cc.MouseUp(event.x, event.y);
            host->RequestPaint(m_frame.Id());
            break;
        case platform::InputKind::KeyDown:
            // Escape cancels just like the button.
            if (event.key == platform::VK_ESCAPE) Cancel();
            break;
        default: break;
    }
}
