/*
 * A modal drive selection dialog. DoModal opens the window through InitDialog, which creates the
 * controls and a 500 ms mount-table timer. DoModal then paints, fills the list and runs a nested
 * loop until End sets m_done. OnInput routes mouse events to the list, then the buttons, and keys
 * through OnKey. OnCommand maps clicks to OnOK and ToggleAllDrives. A file-level flag stops list
 * fills from nesting.
 */
#include "frame/CSelectDevice.h"

#include "frame/AppContext.h"
#include "frame/CMessageBoxDlg.h"
#include "frame/PlainLook.h"
#include "platform/VirtualKeys.h"

namespace {

using namespace plain;
// Row count of the list; its rectangle is 5 * 20 = 100 pixels high.
constexpr int kListRows = 5;
constexpr unsigned kLeftMiddle = XDC_TEXT_VCENTER | XDC_TEXT_SINGLELINE;
constexpr unsigned kCentred = XDC_TEXT_CENTER | XDC_TEXT_VCENTER | XDC_TEXT_SINGLELINE;

// A fill of the list runs once at a time: a mount change that arrives while a
// message box of the fill is open waits for the next one.
bool g_fillingDriveList = false;

struct FillGuard {
    FillGuard() { g_fillingDriveList = true; }
    ~FillGuard() { g_fillingDriveList = false; }
    FillGuard(const FillGuard&) = delete;
    FillGuard& operator=(const FillGuard&) = delete;
};

void PaintCheckBox(XDC* dc, UIBTN* box) {
    const XRECT r = box->m_rect;
    // The 13-pixel box is centred vertically: a rectangle 29 pixels high puts its top 8 pixels
    // down.
    const int size = 13, top = r.top + (r.bottom - r.top - size) / 2;
    dc->FillRect(r.left, top, size, size, kMuted);
    dc->FillRect(r.left + 1, top + 1, size - 2, size - 2, kField);
    // m_userValue2 carries the checked state that ToggleAllDrives sets.
    if (box->m_userValue2) {
        dc->SetLine(2, kAccent);
        const XPOINT tick[3] = {{r.left + 3, top + 6}, {r.left + 5, top + 9}, {r.left + 10, top + 3}};
        dc->Polyline(tick, 3);
    }
    dc->SetFontSize(kFontSize);
    dc->SetTextColor(kText);
    dc->DrawText(box->m_pszText.c_str(), -1, XRECT{r.left + size + 6, r.top, r.right, r.bottom}, kLeftMiddle, 0);
    if (box->m_flags & UI_FOCUSED) PaintFocusRing(*dc, r, kAccent);
}

}  // namespace

CSelectDevice::CSelectDevice() : UI_VW(0) { m_allDrivesOption = false; }

// The window goes before the widgets it shows.
CSelectDevice::~CSelectDevice() { m_frame.Close(); }

bool CSelectDevice::InitDialog() {
    platform::WindowHost* host = platform::WindowHost::Current();
    if (!host) return false;
    platform::WindowOptions options;
    options.title = kDriveDialogCaption;
    options.width = Width();
    options.height = Height();
    options.dragStrip = platform::HostRect{0, 0, Width(), kCaptionHeight};
    options.modal = true;
    if (!m_frame.Open(options, this)) return false;
    CreateControls();
    m_watch = std::make_unique<platform::MountTableWatch>();
    // Refills only when the mount table changed, and with initial false so no message box opens
    // from the timer.
    host->SetTimer(m_frame.Id(), kMountWatchTimer, kMountWatchPeriodMs, [this] {
        if (m_watch && m_watch->Changed()) {
            FillList(false);
            if (platform::WindowHost* h = platform::WindowHost::Current()) h->RequestPaint(m_frame.Id());
        }
    });
    return true;
}

void CSelectDevice::CreateControls() {
    m_cc.Setup(this, 0);
    m_cc.SetExclusiveFocus(false);
    // X(57) = 99 and Y(21) - 28 = 39; with Width() = 568 this centres the select button at x =
    // 234.
    const int buttonWidth = X(57), buttonHeight = Y(21) - kCaptionHeight;
    const int selectX = (Width() - buttonWidth) / 2;
    int index = m_cc.AddItemAt(kSelectButton, 0, UI_VISIBLE | UI_ENABLED, selectX, Y(97), buttonWidth, buttonHeight,
                               0, kFontSize);
    m_cc.SetItemText(index, "선 택", nullptr, kCentred, 0, 4);
    ApplyPlainButtonLook(m_cc.GetItem(index), true);
    // Created hidden and disabled: Escape is the only way out without a drive.
    index = m_cc.AddItemAt(kCancelButton, 0, 0, selectX + X(42), Y(98), buttonWidth, buttonHeight, 0, kFontSize);
    m_cc.SetItemText(index, "취 소", nullptr, kCentred, 0, 4);
    ApplyPlainButtonLook(m_cc.GetItem(index), false);
    index = m_cc.AddItemAt(kAllDrivesCheck, 0, UI_VISIBLE | UI_ENABLED, X(12), Y(79), X(164) + kExtraWidth,
                           Y(10) - kCaptionHeight + 4, 0, kFontSize);
    m_cc.GetItem(index)->SetText("전체 드라이브를 조회합니다.");
    m_cc.GetItem(index)->SetPaintCallback(PaintCheckBox);

    m_list.Setup(this, kDriveList, true);
    // The list covers x 166 to 550 and y 58 to 158.
    const XRECT listRect{X(95), Y(16), X(95) + X(94) + kExtraWidth, Y(16) + kListRows * 20};
    ApplyPlainListLook(&m_list, listRect, kListRows);
    AddKeyStops();
}

void CSelectDevice::AddKeyStops() {
    m_keys.Clear();
    m_keys.AddList(&m_list, [this] {
        // Reached by keyboard with no row chosen, the list takes its first one.
        if (m_list.GetFocusedRow() < 0 && m_list.RowCount() > 0) m_list.SelectRow(0);
    });
    m_keys.AddButtons(&m_cc);
    // Enter presses the select button when no other button has the focus.
    m_keys.SetDefault(&m_cc, kSelectButton);
    m_keys.SetRepaint([this](UICC*) { RequestPaint(); });
}

void CSelectDevice::RequestPaint() {
    // The window may already be gone when a repaint is asked for, so it is checked first.
    if (platform::WindowHost* host = platform::WindowHost::Current())
        if (host->Exists(m_frame.Id())) host->RequestPaint(m_frame.Id());
}

void CSelectDevice::OnKey(int key) {
    if (key == platform::VK_ESCAPE) {
        OnCancel();
        return;
    }
    if (key == platform::VK_UP || key == platform::VK_DOWN) {
        // With no focused row (-1), Down selects row 0 and Up gives -2, which is ignored.
        const int row = m_list.GetFocusedRow() + (key == platform::VK_UP ? -1 : 1);
        if (row >= 0 && row < m_list.RowCount()) m_list.SelectRow(row);
    } else {
        // Enter selects unless a focused button takes it; the dialog may have ended after.
        m_keys.KeyDown(key);
    }
    // Once End has run, no further paint is requested.
    if (!m_done) RequestPaint();
}

void CSelectDevice::FillList(bool initial) {
    // A message box opened during a fill runs a nested loop in which the timer can fire, so a
    // second fill is refused.
    if (g_fillingDriveList) return;
    FillGuard guard;
    m_list.ClearRows();
    m_entries = ListCardDriveEntries(m_allDrivesOption);
    // Row keys are entry index + 1, so OnOK maps a key back to m_entries and treats 0 as no row.
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_list.AddRow(static_cast<int>(i) + 1, m_entries[i].text.c_str());
    // The first entry is preselected.
    m_list.SelectRow(0);
    // Only the first fill reports an empty list; type 0 is MB_OK.
    if (initial && m_entries.empty()) SkinMessageBox(kNoRemovableDriveText, kNoRemovableDriveCaption, 0);
}

void CSelectDevice::ToggleAllDrives() {
    UIBTN* box = m_cc.FindById(kAllDrivesCheck);
    // The check mark, the app context setting and the list change together.
    m_allDrivesOption = !m_allDrivesOption;
    if (box) box->m_userValue2 = m_allDrivesOption ? 1 : 0;
    GetAppContext()->m_allDrives = m_allDrivesOption;
    FillList(false);
}

void CSelectDevice::OnOK() {
    m_result.clear();
    const int row = m_list.GetFocusedRow();
    // Without a focused row the key is 0, which the range check below rejects.
    const int key = row >= 0 ? m_list.GetFocusedRowKey() : 0;
    if (key <= 0 || key > static_cast<int>(m_entries.size())) return;  // nothing selected: stay
    // The root is copied because the timer can refill m_entries while a message box of the check
    // is open.
    const std::string root = m_entries[static_cast<std::size_t>(key) - 1].root;
    // When the check refuses the drive, the dialog stays open for another choice.
    const bool accepted = AcceptChosenDrive(root, m_allDrivesOption, SkinMessageBox);
    if (platform::WindowHost* host = platform::WindowHost::Current()) host->RequestPaint(m_frame.Id());
    if (!accepted) return;
    m_result = root;
    End(IDOK);
}

void CSelectDevice::OnCancel() { End(IDCANCEL); }

void CSelectDevice::End(int result) {
    // The chosen root survives only an IDOK end.
    m_result = result == IDOK ? m_result : std::string();
    // The base's integer m_result is distinct from this class's string m_result.
    UI_VW::m_result = result;
    m_done = true;
}

int CSelectDevice::OnCommand(int id, int code, std::intptr_t) {
    // Only clicks are handled; the cancel button has no case because it is never shown.
    if (code != UI_NOTIFY_CLICKED) return 0;
    if (id == kSelectButton) OnOK();
    if (id == kAllDrivesCheck) ToggleAllDrives();
    return 1;
}

void CSelectDevice::OnInput(const platform::InputEvent& event) {
    platform::WindowHost* host = platform::WindowHost::Current();
    switch (event.kind) {
        case platform::InputKind::LeftDown:
            // Capture keeps the button-up event coming to this window when it is released outside
            // it.
            host->SetCapture(m_frame.Id());
            // The buttons see the press only when the list did not take it.
            if (!m_list.MouseDown(event.x, event.y)) m_cc.MouseDown(event.x, event.y);
            host->RequestPaint(m_frame.Id());
            break;
        case platform::InputKind::LeftUp:
            host->ReleaseCapture();
            if (!m_list.MouseUp(event.x, event.y)) m_cc.MouseUp(event.x, event.y);
            // Focus and press marks are cleared after a mouse release, so only keyboard focus
            // stays marked.
            m_cc.ClearItemFlags(UI_FOCUSED | UI_PRESS_SHIFT);
            if (host->Exists(m_frame.Id())) host->RequestPaint(m_frame.Id());
            break;
        case platform::InputKind::Wheel:
            // A positive wheel delta scrolls up one line, a negative one down.
            if (event.delta > 0) m_list.LineUp();
            if (event.delta < 0) m_list.LineDown();
            host->RequestPaint(m_frame.Id());
            break;
        case platform::InputKind::KeyDown: OnKey(event.key); break;
        default: break;
    }
}

void CSelectDevice::Paint() {
    const int W = Width(), H = Height();
    PaintDialogFrame(m_frame.Dc(), W, H, kCaptionHeight, kDriveDialogCaption);
    // The dialog has no close button: the caption says how to leave it without a drive.
    m_frame.Dc().SetFontSize(kFontSize);
    m_frame.Dc().SetTextColor(kMuted);
    // The hint is right-aligned in the right half of the caption band.
    m_frame.Dc().DrawText(kDriveDialogEscapeHint, -1, XRECT{W / 2, 0, W - 10, kCaptionHeight - 2},
                  XDC_TEXT_RIGHT | XDC_TEXT_VCENTER | XDC_TEXT_SINGLELINE, 0);
    m_frame.Dc().SetTextColor(kText);

    // The group box with its title on the top line.
    const int gx = X(7), gy = Y(7), gw = X(185) + kExtraWidth, gh = Y(69) - kCaptionHeight;
    m_frame.Dc().FillRect(gx, gy, gw, 1, kLine);
    m_frame.Dc().FillRect(gx, gy + gh, gw, 1, kLine);
    m_frame.Dc().FillRect(gx, gy, 1, gh, kLine);
    m_frame.Dc().FillRect(gx + gw, gy, 1, gh + 1, kLine);
    m_frame.Dc().SetFontSize(kFontSize);
    const char* title = "이동식 드라이브 선택:";
    // A strip in the face colour breaks the top line behind the title.
    m_frame.Dc().FillRect(gx + 6, gy - 8, 140, 16, kFace);
    m_frame.Dc().DrawText(title, -1, XRECT{gx + 8, gy - 9, gx + 200, gy + 9}, kLeftMiddle, 0);
    const struct {
        const char* text;
        int y;
    } statics[] = {{"메모리카드가 꽂혀 있는", 22}, {"이동식 디스크의 드라이", 34}, {"브명을 선택하십시오.", 46}};
    for (const auto& s : statics)
        m_frame.Dc().DrawText(s.text, -1, XRECT{X(13), Y(s.y), X(95) - 4, Y(s.y) + 16}, kLeftMiddle, 0);

    m_list.PaintAll(&m_frame.Dc());
    if (m_keys.ListFocused(&m_list)) PaintFocusRing(m_frame.Dc(), m_list.m_listRect, kAccent);
    m_cc.PaintAll(&m_frame.Dc());
    if (platform::WindowHost* host = platform::WindowHost::Current())
        host->Present(m_frame.Id(), m_frame.Pixels(), platform::HostRect{0, 0, W, H});
}

void CSelectDevice::OnPaint() { Paint(); }

int CSelectDevice::DoModal() {
    m_done = false;
    // Cancel is the default, so any other way the loop ends reports IDCANCEL.
    UI_VW::m_result = IDCANCEL;
    m_allDrivesOption = false;
    if (!InitDialog()) return IDCANCEL;
    platform::WindowHost* host = platform::WindowHost::Current();
    // Painting before the fill keeps the window visible while the fill's message box is open.
    host->PaintNow(m_frame.Id());
    FillList(true);
    host->RequestPaint(m_frame.Id());
    // When the loop ends without m_done, the result is cancel.
    if (!host->RunUntil([this] { return m_done; })) UI_VW::m_result = IDCANCEL;
    m_frame.Close();
    return UI_VW::m_result;
}

int AskCardDrive(std::string& drive) {
    CSelectDevice dialog;
    // Every result other than IDOK, including a window that fails to open, gives 2.
    if (dialog.DoModal() != IDOK) return 2;
    drive = dialog.m_result;
    return 1;
}
