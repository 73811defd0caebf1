#pragma once
#include "frame/UI_VW.h"
#include "uikit/KeyboardFocus.h"
#include "uikit/UICC.h"
#include "uikit/UILIST.h"
#include "uikit/XBMP.h"

// The drive-choice screen: shown at start when two or more removable drives are
// present, so that the user picks the card. A second after it opens, the card check
// asks for the card drive and then the model list replaces it. Keys: Tab and Shift+Tab
// walk the field, "선택", the open list, "확 인" and the title bar (the focused one
// framed); the arrows choose the previous or next drive, Space and Enter press the
// focused button (Enter "확 인" when none has the focus), Escape closes the open list.
class UI_SPLASH : public UI_VW {
public:
    static constexpr int kId = UI_SPLASH_ID;  // 101
    static constexpr int kTitleButton = 1003;
    static constexpr int kMinimizeButton = 1001;
    static constexpr int kCloseButton = 1002;
    static constexpr int kDriveField = 1100;
    static constexpr int kListButton = 1200;
    static constexpr int kDriveList = 1300;
    static constexpr int kConfirmButton = 1;
    static constexpr int kCardCheckTimer = 1101;

    UI_SPLASH();
    ~UI_SPLASH() override;

    int OnCreate() override;
    void Layout() override;
    void OnDestroy() override;
    void Draw() override;
    void OnTick() override;
    int OnMouseDown(int x, int y, unsigned flags) override;
    int OnMouseUp(int x, int y, unsigned flags) override;
    int OnCommand(int id, int code, std::intptr_t param) override;
    int OnKeyDown(int key) override;

    // Scans the drives into this screen's list; focuses the first row and shows it in
    // the field when there is one. Returns the number of drives.
    int Refresh();
    // The root of the focused row, copied into m_selectedDrive (nothing without rows).
    void TakeFocusedDrive();

private:
    // The focused row's text into the field.
    void ShowFocusedDrive();
    void MoveSelection(bool down);
    // "확 인": the chosen drive, then the model list (this screen is deleted).
    void Confirm();
    void AddKeyStops();
    void DrawFocus(XDC* dc);

public:
    UICC m_titleBar;
    UICC m_picker;
    UILIST m_list;
    UICC m_confirm;
    XBMP m_titleImages[3];  // images 9, 10, 8: cells of 26 x 36
    int m_closeCount = 10;
    KeyboardFocus m_keys;
    bool m_laidOut = false;
    bool m_timerStarted = false;
};

// The drive-choice screen while it exists (null otherwise).
UI_SPLASH* GetDriveChoice();
// Creates the screen when needed, opens and activates it, then refreshes it.
void ShowDriveChoice();
// Closes and deletes the screen, then shows the model list.
void CloseDriveChoice();

// The screen that follows the drive choice; until the model list exists it is the
// placeholder screen.
void SetModelListScreen(void (*show)());
void ShowModelList();

// The first screen at start: the drive choice with two or more removable drives,
// otherwise the model list.
void ShowFirstScreen();

// The one-second card check of the drive-choice screen: the card path is asked for
// when m_naviPath does not pass the check, the legacy settings are saved and the model
// list replaces the drive choice.
void RunCardCheck();
