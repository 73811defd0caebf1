#pragma once
#include <memory>
#include <string>
#include <vector>

#include "frame/CardDriveChoice.h"
#include "frame/UI_VW.h"
#include "platform/MountTableWatch.h"
#include "platform/WindowHost.h"
#include "uikit/KeyboardFocus.h"
#include "uikit/UICC.h"
#include "uikit/UILIST.h"
#include "frame/DialogWindow.h"
#include "uikit/XDC.h"

// The drive selection dialog: a plain dialog in a window of its own in which the user
// names the drive of the memory card. It lists the removable drives (and the fixed
// ones with the check box), refills the list when the mount table changes, and ends
// with a checked drive (IDOK) or with Escape (IDCANCEL); it has no close button.
// Keys: Tab and Shift+Tab walk the list, "선 택" and the check box (the focused one
// marked); the arrows move the list's selection, Enter selects (or presses the
// focused button), Space presses the focused button, Escape leaves.
class CSelectDevice : public UI_VW, public platform::WindowClient {
public:
    static constexpr int kSelectButton = 1;
    static constexpr int kCancelButton = 2;
    static constexpr int kDriveList = 1000;
    static constexpr int kAllDrivesCheck = 1002;
    static constexpr int kMountWatchTimer = 1;
    static constexpr int kMountWatchPeriodMs = 500;

    // Dialog units of the layout (199 x 123) to pixels; the list and everything to its
    // right are wider than the template, since volume roots are longer than letters.
    static constexpr int kCaptionHeight = 28;
    static constexpr int kExtraWidth = 220;
    static int X(int units) { return units * 7 / 4; }
    static int Y(int units) { return kCaptionHeight + units * 15 / 8; }
    static int Width() { return X(199) + kExtraWidth; }
    static int Height() { return Y(123); }

    CSelectDevice();
    ~CSelectDevice() override;

    // Shows the dialog and waits in a nested loop: IDOK with m_result set, or IDCANCEL.
    int DoModal();

    // Fills the list (not while a fill runs). `initial`: a message says so when
    // nothing is there to list.
    void FillList(bool initial);
    // The select button and Enter: checks the selected drive and ends with it.
    void OnOK();
    void OnCancel();
    void ToggleAllDrives();

    const std::vector<CardDriveEntry>& Entries() const { return m_entries; }
    platform::WindowId WindowId() const { return m_frame.Id(); }
    const XRECT& ListRect() const { return m_list.m_listRect; }

    // UI_VW
    int OnCommand(int id, int code, std::intptr_t param) override;
    // WindowClient
    void OnInput(const platform::InputEvent& event) override;
    void OnPaint() override;
    void OnCloseRequest() override {}  // the dialog has no close command

    bool m_allDrivesOption = false;
    std::string m_result;  // the chosen drive's root

private:
    bool InitDialog();
    void CreateControls();
    void AddKeyStops();
    void OnKey(int key);
    void RequestPaint();
    void Paint();
    void End(int result);

    std::vector<CardDriveEntry> m_entries;
    DialogWindow m_frame;
    UICC m_cc;
    UILIST m_list;
    KeyboardFocus m_keys;
    std::unique_ptr<platform::MountTableWatch> m_watch;
    bool m_done = false;
};

// Asks for the card drive with the dialog: 1 with the chosen root in `drive`, 2 when
// the dialog ended otherwise.
int AskCardDrive(std::string& drive);
