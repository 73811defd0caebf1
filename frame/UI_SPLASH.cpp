#include "frame/UI_SPLASH.h"

#include <thread>

#include "frame/AppContext.h"
#include "frame/CMainWindow.h"
#include "frame/CMessageBoxDlg.h"
#include "frame/CSelectDevice.h"
#include "frame/CardPathCheck.h"
#include "frame/CopyText.h"
#include "frame/FrameServices.h"
#include "frame/LegacySettings.h"
#include "frame/Log.h"
#include "frame/MouseRouting.h"
#include "frame/PlaceholderScreen.h"
#include "frame/PlainLook.h"
#include "frame/ProcessFlags.h"
#include "frame/ScanRemovableDrives.h"
#include "frame/ScreenBackground.h"
#include "frame/Theme.h"
#include "frame/TitleBarButtons.h"
#include "platform/VirtualKeys.h"
#include "uikit/Surface.h"
#include "uikit/XDC.h"

namespace {

// The one drive-choice screen; the destructor resets this pointer when it deletes that screen.
UI_SPLASH* g_driveChoice = nullptr;
// SetModelListScreen replaces this; a null argument restores the placeholder.
void (*g_showModelList)() = ShowPlaceholderScreen;

// The band the picker is laid out from, and the list's rows. The band spans most of
// the content area: a volume's display text holds its mount point, which is long
// ("/media/user/LABEL/ [LABEL] - 4.00 GB / 8.00 GB"); centred on the confirm button.
constexpr int kBandLeft = 48, kBandTop = 128, kBandRight = 828;
// The open list shows 5 rows of 25 pixels, 125 in all.
constexpr int kListRows = 5;
constexpr int kRowHeight = 25;

platform::WindowHost* Host() { return platform::WindowHost::Current(); }

// The card-path check reports through the skin message box and redraws the frame as it goes.
CardPathUi FrameCardPathUi() { return CardPathUi{SkinMessageBox, RedrawNow}; }

}  // namespace

UI_SPLASH* GetDriveChoice() { return g_driveChoice; }

UI_SPLASH::UI_SPLASH() : UI_VW(kId) {}

UI_SPLASH::~UI_SPLASH() {
    // The timer is killed only if OnCreate started it.
    if (m_timerStarted)
        if (platform::WindowHost* host = Host()) host->KillTimer(0, kCardCheckTimer);
    if (g_driveChoice == this) g_driveChoice = nullptr;
}

int UI_SPLASH::OnCreate() {
    m_titleBar.Setup(this, 0);
    m_titleBar.SetExclusiveFocus(false);
    AddTitleBarButtons(m_titleBar, m_titleImages, {kTitleButton, kMinimizeButton, kCloseButton});
    m_picker.Setup(this, 0);
    m_picker.SetExclusiveFocus(false);
    m_list.Setup(this, kDriveList, true);
    m_confirm.Setup(this, 0);
    m_confirm.SetExclusiveFocus(false);
    if (platform::WindowHost* host = Host()) {
        // Without a host no timer starts and m_timerStarted stays false.
        host->SetTimer(0, kCardCheckTimer, 1000, RunCardCheck);
        m_timerStarted = true;
    }
    // The picker, the list and the confirm button must exist before the first paint
    // and before the refresh fills the list.
    Layout();
    return 1;
}

void UI_SPLASH::Layout() {
    // It runs once, from OnCreate, Draw or Refresh, whichever comes first, so the widgets are
    // never added twice.
    if (m_laidOut) return;
    m_laidOut = true;
    const int left = kBandLeft, top = kBandTop, right = kBandRight;

    // The label is inset 13 pixels and is 780 - 29 = 751 wide.
    const int labelX = left + 13, labelY = top + 7, labelWidth = (right - left) - 29;
    int index = m_picker.AddItemAt(0, 0, UI_VISIBLE, labelX, labelY, labelWidth, 25, 0, 16);
    TraceLog("addItem  %d, %d, %d, %d,  %d", labelX, labelY, labelWidth, 25, index);
    m_picker.SetItemText(index, "인식된 이동식 디스크", &g_theme[53], 0x24, 10, 4);
    m_picker.SetItemFills(index, &g_theme[45], &g_theme[49]);

    // The field starts at x 60, 25 pixels below the label, and is 703 wide, so it ends at 763.
    const int fieldX = left + 12, fieldY = top + 32, fieldWidth = (right - left) - 77;
    index = m_picker.AddItemAt(kDriveField, 0, UI_VISIBLE | UI_ENABLED, fieldX, fieldY, fieldWidth, 25, 0, 15);
    TraceLog("addItem  %d, %d, %d, %d", fieldX, fieldY, fieldWidth, 25);
    m_picker.SetItemText(index, "", &g_theme[53], 0x24, 10, 4);
    m_picker.SetItemRadii(index, 0, 0, 0, 0);
    m_picker.SetItemFills(index, &g_theme[59], &g_theme[63]);
    m_picker.SetItemBorderWidths(index, 1, 1, 1, 1);

    // The button starts at 828 - 65 = 763, right where the field ends.
    const int buttonX = right - 65, buttonY = top + 32;
    index = m_picker.AddItemAt(kListButton, 0, UI_VISIBLE | UI_ENABLED, buttonX, buttonY, 48, 25, 0, 15);
    TraceLog("addItem  %d, %d, %d, %d", buttonX, buttonY, 48, 25);
    m_picker.SetItemText(index, "선택", &g_theme[81], 0x25, 0, 4);
    m_picker.SetItemRadii(index, 2, 2, 2, 2);
    m_picker.SetItemFills(index, &g_theme[73], &g_theme[77]);
    m_picker.SetItemGradient(index, true, g_theme[85], static_cast<int>(g_theme[86]));
    m_picker.SetItemBorderWidths(index, 1, 1, 1, 1);

    // The list lies under the field: x 60 to 811, y 185 to 310.
    const XRECT listRect{left + 12, top + 57, right - 17, top + 57 + kListRows * kRowHeight};
    ApplyStandardListLook(&m_list, listRect, kListRows, -1, 0);
    m_list.SetVisible(false);

    // (888 - 12) / 2 - 50 = 388, so the 100-wide button spans 388 to 488, 20 pixels under the list
    // at y 330.
    const int confirmX = (888 - 12) / 2 - 50, confirmY = listRect.bottom + 20;
    index = m_confirm.AddItemAt(kConfirmButton, 0, UI_VISIBLE | UI_ENABLED, confirmX, confirmY, 100, 30, 0, 24);
    m_confirm.SetItemText(index, "확 인", nullptr, 0x25, 0, 4);
    ApplyStandardButtonLook(&m_confirm, index, 24);
    AddKeyStops();
}

void UI_SPLASH::AddKeyStops() {
    // Keyboard stops are rebuilt in the order picker, list, confirm, title bar; Enter without a
    // focus goes to the confirm button.
    m_keys.Clear();
    m_keys.AddButtons(&m_picker);
    m_keys.AddList(&m_list, [] { RedrawNow(); });
    m_keys.AddButtons(&m_confirm);
    m_keys.AddButtons(&m_titleBar);
    m_keys.SetDefault(&m_confirm, kConfirmButton);
    m_keys.SetRepaint([](UICC*) { RedrawNow(); });
}

void UI_SPLASH::OnDestroy() {
    for (XBMP& image : m_titleImages) image.Unload();
}

void UI_SPLASH::Draw() {
    Layout();
    XDC* dc = GetSurfaceXDC();
    // Slot 12 is this screen's content image, under the header of the Start step.
    DrawScreenBackground(dc, 12, UpdateStep::Start);
    m_titleBar.PaintAll(dc);
    m_picker.PaintAll(dc);
    // The list is painted only while open, after the picker so it covers what lies beneath.
    if (m_list.IsVisible()) m_list.PaintAll(dc);
    m_confirm.PaintAll(dc);
    // The focus ring is drawn last so no widget paints over it.
    DrawFocus(dc);
}

// The focused widget keeps its own face; the frame around it is the mark.
void UI_SPLASH::DrawFocus(XDC* dc) {
    if (const UIBTN* button = m_keys.FocusedButton()) {
        PaintFocusRing(*dc, button->m_rect, plain::kAccent);
    } else if (m_list.IsVisible() && m_keys.ListFocused(&m_list)) {
        PaintFocusRing(*dc, m_list.m_listRect, plain::kAccent);
    }
}

void UI_SPLASH::OnTick() {
    // The count runs down by one per tick and stops at zero.
    if (m_closeCount <= 0) return;
    --m_closeCount;
    TraceLog("UI_SPLASH m_closeCount : %d", m_closeCount);
}

int UI_SPLASH::Refresh() {
    Layout();
    m_list.ClearRows();
    // Each row's key is the record's index in m_drives, which TakeFocusedDrive uses to find the
    // root.
    const int count = ScanRemovableDrives([this](const DriveInfo& drive) {
        m_list.AddRow(GetAppContext()->m_drives.Count() - 1, drive.displayText);
    });
    if (count > 0) {
        m_list.SelectRow(0);
        // One drive sets the count to 1; several set it to 0.
        m_closeCount = count < 2 ? 1 : 0;
        // The field first shows the first drive's text, matching the selected row 0.
        m_picker.SetItemTextIfChanged(kDriveField, GetAppContext()->m_drives.Get<DriveInfo>(0)->displayText);
    }
    return count;
}

void UI_SPLASH::TakeFocusedDrive() {
    const int key = m_list.GetFocusedRowKey();
    const RECORD_ARRAY& drives = GetAppContext()->m_drives;
    // If no row is focused, or the key is outside the current m_drives, the earlier selection
    // stays.
    if (m_list.GetFocusedRow() < 0 || key < 0 || key >= drives.Count()) return;
    CopyText(GetAppContext()->m_selectedDrive, drives.Get<DriveInfo>(key)->root);
}

int UI_SPLASH::OnMouseDown(int x, int y, unsigned) {
    // While the drive list is open it covers the confirm button and the title bar.
    UICC* const took = m_list.IsVisible() ? RoutePress({&m_picker, &m_list}, x, y)
                                          : RoutePress({&m_confirm, &m_picker, &m_titleBar}, x, y);
    if (!took) return 0;
    std::this_thread::yield();
    return 1;
}

// A click on "확 인" confirms through OnCommand and may delete this screen.
int UI_SPLASH::OnMouseUp(int x, int y, unsigned) {
    // The confirm button is tried first, and the screen may be deleted by it.
    return RouteRelease({&m_confirm, &m_list, &m_picker, &m_titleBar}, x, y) ? 1 : 0;
}

void UI_SPLASH::Confirm() {
    TakeFocusedDrive();
    CloseDriveChoice();  // deletes this screen: nothing of it may be touched after
    if (CMainWindow* window = GetFrameWindow()) window->Invalidate(nullptr);
}

void UI_SPLASH::ShowFocusedDrive() {
    // The buffer is sized like a record's display text and zero-filled, so it stays empty when
    // there is no focused row.
    char text[sizeof DriveInfo{}.displayText] = {};
    m_list.GetFocusedRowText(text, sizeof text);
    m_picker.SetItemTextIfChanged(kDriveField, text);
}

void UI_SPLASH::MoveSelection(bool down) {
    // One row down or up from the focused row; a target past either end is ignored, e.g. Up on row
    // 0 does nothing.
    const int target = m_list.GetFocusedRow() + (down ? 1 : -1);
    if (target < 0 || target >= m_list.RowCount()) return;
    m_list.SelectRow(target);
    TakeFocusedDrive();
    ShowFocusedDrive();
    RedrawNow();
}

int UI_SPLASH::OnKeyDown(int key) {
    switch (key) {
        case platform::VK_UP:
        case platform::VK_DOWN: MoveSelection(key == platform::VK_DOWN); return 1;
        case platform::VK_ESCAPE:
            // With the list closed, Escape is left to other handlers by returning 0.
            if (!m_list.IsVisible()) return 0;
            m_list.SetVisible(false);
            // Focus moves from the hidden list to the list button so it does not stay on an
            // invisible widget.
            if (m_keys.ListFocused(&m_list)) m_keys.Focus(&m_picker, kListButton);
            RedrawNow();
            return 1;
        default: return m_keys.KeyDown(key) ? 1 : 0;  // this screen may be gone now
    }
}

int UI_SPLASH::OnCommand(int id, int code, std::intptr_t) {
    // Choosing a row closes an open list and takes that drive; the field shows the focused row's
    // text either way.
    if (id == kDriveList && (code == UI_LIST_ROW_CLICKED || code == UI_LIST_ROW_ACTIVATED)) {
        if (m_list.IsVisible()) {
            m_list.SetVisible(false);
            TakeFocusedDrive();
        }
        ShowFocusedDrive();
        RedrawNow();
        return 1;
    }
    // Apart from list rows, only clicks are handled.
    if (code != UI_NOTIFY_CLICKED) return 0;
    switch (id) {
        case kConfirmButton: Confirm(); return 1;
        case kMinimizeButton:
            m_titleBar.RepaintDirty();
            if (CMainWindow* window = GetFrameWindow()) window->Host()->Minimize(window->Id());
            return 1;
        case kCloseButton: {
            // The title images are released before the exit question is shown.
            for (XBMP& image : m_titleImages) image.Unload();
            m_titleBar.RepaintDirty();
            ExitRequest request;
            // The exit report carries -1, the cancel message and the context's access token.
            request.resultCode = -1;
            request.resultMessage = "The user canceled the download.";
            request.sessionToken = GetAppContext()->m_accessToken;
            ConfirmExitWithReport(request);
            RedrawNow();
            return 1;
        }
        case kDriveField:
        case kListButton:
            // Both the field and the button toggle the list.
            m_list.SetVisible(!m_list.IsVisible());
            TakeFocusedDrive();
            RedrawNow();
            return 1;
        default: return 0;
    }
}

void ShowDriveChoice() {
    // An existing screen is reused; Refresh then rescans and refills its list.
    if (!g_driveChoice) g_driveChoice = new UI_SPLASH();
    g_driveChoice->Open(nullptr);
    g_driveChoice->Activate(nullptr);
    g_driveChoice->Refresh();
}

void CloseDriveChoice() {
    if (UI_SPLASH* screen = g_driveChoice) {
        screen->Close();
        // The active pointer is cleared first, so it never points at the deleted screen.
        if (UI_GetActive() == screen) UI_SetActive(nullptr);
        delete screen;  // clears g_driveChoice
    }
    // The model list is shown even when no drive-choice screen existed.
    ShowModelList();
    if (CMainWindow* window = GetFrameWindow()) {
        window->Invalidate(nullptr);
        window->Update();
    }
}

void SetModelListScreen(void (*show)()) { g_showModelList = show ? show : ShowPlaceholderScreen; }

void ShowModelList() { g_showModelList(); }

void ShowFirstScreen() {
    // Two or more drives need a choice; with one, the scan has already selected it, and with none,
    // the model list is shown directly.
    if (ScanRemovableDrives() >= 2)
        ShowDriveChoice();
    else
        ShowModelList();
}

void RunCardCheck() {
    if (!g_driveChoice) return;  // the timer keeps running
    // One modal at a time: while a message box (the exit question) is up, the check
    // waits for the next second; once the program is closing it never opens.
    platform::WindowHost* host = Host();
    if (g_isQuitting || (host && host->HasModalWindow())) return;
    // From here the check runs at most once, since the timer is stopped before any dialog can
    // open.
    if (host) host->KillTimer(0, UI_SPLASH::kCardCheckTimer);
    AppContext& context = *GetAppContext();
    const CardPathUi ui = FrameCardPathUi();
    // When the stored card path passes the check, the drive choice stays on screen.
    if (CheckCardPath(context.m_naviPath, ui)) return;
    std::string chosen;
    // The chosen path is stored only when a choice was made; the settings are saved either way.
    if (SelectCardPath(chosen, AskCardDrive, ui)) CopyText(context.m_naviPath, chosen);
    SaveLegacySettings();
    CloseDriveChoice();
    ShowModelList();
    RedrawNow();
}
