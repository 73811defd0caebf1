#pragma once
#include <cstdint>
#include <utility>

#include "uikit/UICommandTarget.h"
#include "uikit/XRECT.h"

// Screen identifiers.
enum : int {
    UI_SPLASH_ID = 101,
    DLG_WAIT_PROGRESS_ID = 109,
    UI_MAIN_ID = 112,
    DLG_CAR_INFO_ID = 113,
    DLG_CAR_SELECT_ID = 114,
    UI_FINI_ID = 115,
};

// Screens with an identifier of 100 or more are removed by close-all.
inline constexpr int kFirstRegisteredScreenId = 100;
inline constexpr int kScreenSlots = 50;

// A page of the main window: the window paints the active screen, gives it the frame
// ticks and the input. Screens are created, opened, activated and closed on the UI
// thread only.
class UI_VW : public UICommandTarget {
public:
    explicit UI_VW(int id);
    // Also forgets the screen wherever the frame still refers to it (registry slot,
    // active and home screen, parents).
    ~UI_VW() override;
    UI_VW(const UI_VW&) = delete;
    UI_VW& operator=(const UI_VW&) = delete;

    virtual void Destroy();
    virtual int OnCreate();
    virtual void Layout();
    virtual void OnDestroy();
    virtual void Draw();
    virtual void OnChildResult(int childId, UI_VW* child, int result);
    int OnCommand(int id, int code, std::intptr_t param) override;
    virtual void OnTick();
    virtual int OnWheel(unsigned flags, int delta, int x, int y);
    virtual int OnMouseDown(int x, int y, unsigned flags);
    virtual int OnMouseUp(int x, int y, unsigned flags);
    virtual int OnMouseMove(int x, int y, unsigned flags);
    virtual int OnChar(unsigned character);
    virtual int OnKeyDown(int key);
    virtual int OnKeyUp(int key);
    virtual void OnReactivate();
    // The window manager asked to close the window while this screen is active; non-zero
    // when the screen took care of it (otherwise the main window asks and reports).
    virtual int OnWindowClose();

    // 1 when already open; otherwise opens, registers and returns OnCreate.
    int Open(UI_VW* parent);
    void Close();
    void Activate(UI_VW* parent);
    // 1 when a waiting caller takes the result; otherwise the parent hears of it.
    int EndModal(int result);
    bool IsOpen() const { return (m_flags & kOpenFlag) != 0; }
    int Id() const { return m_nId; }

    // The screen shows something new (progress, an animation frame, a pressed or focused
    // button, another text): the next frame tick paints it. A tick that changed nothing
    // paints nothing, so an idle screen costs no drawing.
    void Invalidate() { m_invalid = true; }
    // True once after Invalidate (or activation); the frame's paint clears it.
    bool TakeInvalid() { return std::exchange(m_invalid, false); }

    int m_nId;
    int m_index = -1;
    UI_VW* m_pParent = nullptr;
    XRECT m_area{};
    std::uint32_t m_flags = 3;
    int m_result = 0;
    int m_modal = 0;
    bool m_invalid = true;  // a screen not painted yet

    static constexpr std::uint32_t kOpenFlag = 4;
};

UI_VW* UI_GetActive();
void UI_SetActive(UI_VW* screen);
UI_VW* UI_GetHome();
void UI_SetHome(UI_VW* screen);
// The screen in registry slot i (null when empty or out of range).
UI_VW* UI_GetSlot(int i);
// Closes and deletes the registered screens from the last slot down, stopping at a
// screen with the identifier (not 0), which becomes active and is reactivated: true.
// Otherwise the home screen becomes active: false.
bool UI_CloseAll(int id);
