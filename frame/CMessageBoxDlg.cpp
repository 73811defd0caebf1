/*
 * A modal message box drawn by the program itself. RunMessageBox builds it on the UI thread
 * through the host's Call. SplitText breaks the text into at most kLines lines, and DoModal opens
 * the window, adds the buttons the type selects, and runs the host loop until a button or Escape
 * sets the result. Paint draws the skin background or plain colours, the buttons, the caption, and
 * the lines DrawnLines fits above the buttons.
 */
#include "frame/CMessageBoxDlg.h"

#include <algorithm>
#include <cstring>

#include "frame/AppContext.h"
#include "frame/FrameServices.h"
#include "frame/ProcessFlags.h"
#include "frame/Theme.h"
#include "platform/VirtualKeys.h"
#include "uikit/TextFit.h"
#include "uikit/XBMP.h"

namespace {
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr unsigned kCentredOneLine = XDC_TEXT_CENTER | XDC_TEXT_VCENTER | XDC_TEXT_SINGLELINE;  // 0x25
// The caption band ends at y 48; the first text band starts 40 below it.
constexpr int kLineTop = 48 + 40;
constexpr int kLineHeight = 28;
// The lines are centred between x = 30 and W - 10; wrapped, they keep this distance
// from both ends of that band.
constexpr int kLineLeft = 30, kLineRightInset = 10, kLineMargin = 10;

// The shared images: the background and the button strip (cells of 210 x 50).
XBMP& Background() { return GetAppContext()->m_images[4]; }
XBMP& ButtonImage() { return GetAppContext()->m_images[5]; }

// A longer piece keeps only its first kLineLimit characters.
std::string Cut(const char* text, std::size_t length) {
    return std::string(text, length > CMessageBoxDlg::kLineLimit ? CMessageBoxDlg::kLineLimit : length);
}
}  // namespace

CMessageBoxDlg::CMessageBoxDlg(bool plain) : UI_VW(0), m_plain(plain) {}

// The window goes before the widgets it shows.
CMessageBoxDlg::~CMessageBoxDlg() { m_frame.Close(); }

// A "++" anywhere later in the text is used before a newline, even if the newline comes first.
// Example: "a\nb++c" gives "a\nb" and then "c". Text beyond kLines lines is dropped.
void CMessageBoxDlg::SplitText(const char* text) {
    for (std::string& line : m_lines) line.clear();
    if (!text) return;
    const char* rest = text;
    for (int i = 0; i < kLines; ++i) {
        const char* plus = std::strstr(rest, "++");
        const char* newline = std::strchr(rest, '\n');
        if (plus) {
            m_lines[i] = Cut(rest, static_cast<std::size_t>(plus - rest));
            rest = plus + 2;
        } else if (newline) {
            m_lines[i] = Cut(rest, static_cast<std::size_t>(newline - rest));
            rest = newline + 1;
        } else {
            m_lines[i] = Cut(rest, std::strlen(rest));
            break;
        }
    }
}

bool CMessageBoxDlg::InitDialog() {
    platform::WindowHost* host = platform::WindowHost::Current();
    if (!host) return false;
    // Without a usable background image, m_plain is forced on, so the size and the button look are
    // the plain ones.
    const bool skinned = !m_plain && Background().IsLoaded() && Background().Width() > 0;
    if (!skinned) m_plain = true;
    m_width = skinned ? Background().Width() : kPlainWidth;
    m_height = skinned ? Background().Height() : kPlainHeight;
    platform::WindowOptions options;
    options.title = m_caption.empty() ? "Nor Vale" : m_caption;
    options.width = m_width;
    options.height = m_height;
    options.modal = true;
    if (!m_frame.Open(options, this)) return false;
    m_cc.Setup(this, 0);
    CreateButtons();
    m_keys.AddButtons(&m_cc);
    m_keys.SetRepaint([](UICC*) {});  // the whole box is painted after every key
    // The first button added is the default for the keyboard.
    if (const UIBTN* first = m_cc.GetItem(0)) m_keys.SetDefault(&m_cc, first->m_nId);
    return true;
}

void CMessageBoxDlg::AddButton(int id, const char* label, int x, int y) {
    const int index = m_cc.AddItemAt(id, 0, UI_VISIBLE | UI_ENABLED, x, y, kButtonWidth, kButtonHeight, 0, 16);
    if (index < 0) return;
    if (m_plain) {
        ApplyStandardButtonLook(&m_cc, index, 16);
        m_cc.SetItemText(index, label, nullptr, kCentredOneLine, 0, 4);
    } else {
        m_cc.SetItemIcon(index, &ButtonImage(), 0, 0, 0, 1, 2, 3, 0);
        m_cc.SetItemText(index, label, &g_theme[39], kCentredOneLine, 0, 4);
    }
}

void CMessageBoxDlg::CreateButtons() {
    const int W = m_width, y = m_height - 80;
    // cx is the left edge of one button centred in the box. px is the left edge of a centred
    // 450-wide band, so for W 600 px is 75 and the second button is at 315. OK/Cancel puts Cancel
    // at the centre and OK 240 to its left.
    const int cx = W - (W - kButtonWidth) / 2 - kButtonWidth;
    const int px = W - (W - 450) / 2 - 450;
    // The low bit is tested first, so any type with bit 0 set, 5 as well as 1, gets OK and Cancel.
    const unsigned set = m_type & 7;
    if (set & 1) {
        AddButton(IDOK, "확  인", cx - 240, y);
        AddButton(IDCANCEL, "취  소", cx, y);
    } else if (set & 4) {
        AddButton(IDYES, "예", px, y);
        AddButton(IDNO, "아니오", px + 240, y);
    } else if (m_type & MB_RETRYBUTTON) {
        AddButton(IDOK, "확  인", px, y);
        AddButton(IDRETRY, "재시도", px + 240, y);
    } else {
        AddButton(IDOK, "확  인", cx, y);
    }
}

void CMessageBoxDlg::Paint() {
    if (m_plain) {
        m_frame.Dc().FillRect(0, 0, m_width, m_height, 0xFF342822);
        m_frame.Dc().SetLine(2, kWhite);
        m_frame.Dc().RoundRect(XRECT{0, 0, m_width, m_height}, 0, 0, 0, 0, 0, 0xFF342822, 1, 0);
        m_frame.Dc().FillRect(2, 2, m_width - 4, 50, 0xFF4A3A30);
    } else {
        Background().Draw(&m_frame.Dc(), 0, 0, 0, 0, 0);
    }
    m_cc.PaintAll(&m_frame.Dc());
    m_frame.Dc().SetFontSize(22);
    m_frame.Dc().SetTextColor(kWhite);
    m_frame.Dc().DrawText(m_caption.c_str(), -1, XRECT{30, 6, m_width - 10, 48}, kCentredOneLine, 0);
    int top = kLineTop;
    const LineLayout layout = DrawnLines();
    m_frame.Dc().SetFontSize(layout.fontSize);
    for (const std::string& line : layout.lines) {
        m_frame.Dc().DrawText(line.c_str(), -1, XRECT{kLineLeft, top, m_width - kLineRightInset, top + layout.bandHeight},
                      kCentredOneLine, 0);
        top += layout.bandHeight;
    }
    if (platform::WindowHost* host = platform::WindowHost::Current())
        host->Present(m_frame.Id(), m_frame.Pixels(),
                      platform::HostRect{0, 0, m_width, m_height});
}

std::vector<std::string> CMessageBoxDlg::WrappedLines(int fontSize) {
    m_frame.Dc().SetFontSize(fontSize);
    // The usable width is the band from x 30 to W - 10, less a 10-pixel margin on each side.
    const int width = m_width - kLineRightInset - kLineLeft - 2 * kLineMargin;
    std::vector<std::string> drawn;
    for (const std::string& line : m_lines) {
        if (line.empty()) continue;  // an empty line takes no band
        for (std::string& piece : WrapText(m_frame.Dc(), line, width)) drawn.push_back(std::move(piece));
    }
    return drawn;
}

// The lines in 28-pixel bands of size 20 when they fit above the buttons; wrapped
// lines that do not fit get a smaller font first, then the last band that fits ends
// in "…".
CMessageBoxDlg::LineLayout CMessageBoxDlg::DrawnLines() {
    // The room runs from the first band down to 80 above the bottom. Example: a 300-high box has
    // room 132. At size 20, 4 lines (112) fit but 5 (140) do not, and 6 lines at size 18 (6 × 22 =
    // 132) fit.
    const int room = m_height - 80 - kLineTop;
    LineLayout layout;
    constexpr struct {
        int size, band;
    } kSteps[] = {{20, kLineHeight}, {18, 22}, {16, 18}};
    for (const auto& step : kSteps) {
        layout = LineLayout{WrappedLines(step.size), step.size, step.band};
        if (static_cast<int>(layout.lines.size()) * layout.bandHeight <= room) return layout;
    }
    // At least one band is kept even when none fits; the last kept line gets " …" and is then
    // fitted to the width.
    const std::size_t fit = static_cast<std::size_t>(std::max(room / layout.bandHeight, 1));
    if (layout.lines.size() > fit) {
        layout.lines.resize(fit);
        const int width = m_width - kLineRightInset - kLineLeft - 2 * kLineMargin;
        layout.lines.back() = FitText(m_frame.Dc(), layout.lines.back() + " …", width);
    }
    return layout;
}

void CMessageBoxDlg::OnPaint() { Paint(); }

void CMessageBoxDlg::ClearButtonFlags() {
    m_cc.ClearItemFlags(UI_FOCUSED | UI_PRESS_SHIFT);
}

void CMessageBoxDlg::OnInput(const platform::InputEvent& event) {
    platform::WindowHost* host = platform::WindowHost::Current();
    switch (event.kind) {
        case platform::InputKind::LeftDown:
            host->SetCapture(m_frame.Id());
            m_pressed = true;
            // A press outside every button clears focus and pressed faces.
            if (!m_cc.MouseDown(event.x, event.y)) ClearButtonFlags();
            host->RequestPaint(m_frame.Id());
            break;
        case platform::InputKind::LeftUp:
            host->ReleaseCapture();
            m_pressed = false;
            // A release the buttons take needs no repaint here.
            if (m_cc.MouseUp(event.x, event.y)) break;
            ClearButtonFlags();
            host->RequestPaint(m_frame.Id());
            break;
        case platform::InputKind::KeyDown:
            // Escape answers Cancel whatever the buttons.
            if (event.key == platform::VK_ESCAPE) {
                End(IDCANCEL);
            } else if (m_keys.KeyDown(event.key)) {
                host->RequestPaint(m_frame.Id());
            }
            break;
        default: break;
    }
}

int CMessageBoxDlg::OnCommand(int id, int code, std::intptr_t) {
    if (code == UI_NOTIFY_CLICKED && (id == IDOK || id == IDCANCEL || id == IDRETRY || id == IDYES || id == IDNO))
        End(id);
    // Every command is consumed, including ids that do not end the box.
    return 1;
}

void CMessageBoxDlg::End(int result) {
    m_result = result;
    m_done = true;
}

int CMessageBoxDlg::DoModal(unsigned type) {
    m_type = type;
    m_done = false;
    // The result starts as Cancel, and a loop that ends without m_done also answers Cancel.
    m_result = IDCANCEL;
    if (!InitDialog()) return IDCANCEL;
    platform::WindowHost* host = platform::WindowHost::Current();
    host->PaintNow(m_frame.Id());
    if (!host->RunUntil([this] { return m_done; })) m_result = IDCANCEL;
    m_frame.Close();
    return m_result;
}

namespace {
int RunMessageBox(const char* text, const char* caption, unsigned type, bool plain) {
    platform::WindowHost* host = platform::WindowHost::Current();
    if (!host) return IDCANCEL;
    int result = IDCANCEL;
    auto ask = [&] {
        // The dialog lives inside the call, so it is built and destroyed on the UI thread.
        CMessageBoxDlg dialog(plain);
        dialog.SplitText(text);
        // A box asked without a caption carries the program's name, as every other does.
        dialog.SetCaption(caption && *caption ? caption : kExitCaption);
        result = dialog.DoModal(type);
    };
    // A worker's question is asked on the UI thread; the worker waits for the answer.
    if (!host->Call(ask)) return IDCANCEL;
    return result;
}
}  // namespace

int SkinMessageBox(const char* text, const char* caption, unsigned type) {
    return RunMessageBox(text, caption, type, false);
}

// Every question has the one skinned look; the plain look stays the fallback of a skin
// without the box's picture.
int SystemMessageBox(const char* text, const char* caption, unsigned type) {
    return RunMessageBox(text, caption, type, false);
}
