#pragma once
#include "frame/UI_VW.h"
#include "uikit/XBMP.h"

// The waiting panel over the screen below: a skin panel centred in the window with a
// title and a detail line. While shown it is the active screen and swallows all input
// except presses on the title bar, which reach the screen below (its close and minimise
// buttons work while it waits); the screen below keeps its frame ticks.
class DLG_WAIT_PROGRESS : public UI_VW {
public:
    static constexpr int kPanelImage = 14;

    DLG_WAIT_PROGRESS();
    ~DLG_WAIT_PROGRESS() override;

    int OnCreate() override;
    void Draw() override;
    void OnTick() override;
    void OnDestroy() override;
    int OnMouseDown(int x, int y, unsigned flags) override;
    int OnMouseUp(int x, int y, unsigned flags) override;
    // The window manager's close is the screen below's to answer, as its close button is.
    int OnWindowClose() override;

    // Draws the overlay and presents only its area.
    void PaintNow();

    XBMP m_panel;
    char m_title[100] = {};
    char m_detail[116] = {};
    bool m_shown = false;
    int m_value = 0;
    int m_titleFontSize = 20;
    int m_detailFontSize = 20;
    XRECT m_panelRect{};

    // The title bar's height: presses above it go to the screen below.
    static constexpr int kTitleBarHeight = 36;
};

// The overlay shown now, or null.
DLG_WAIT_PROGRESS* GetWaitOverlay();

// All four may be called from any thread; off the UI thread they are carried out on it.
void ShowWaitOverlay();
void SetWaitText(const char* title, int value);
void SetWaitTexts(const char* title, const char* detail, int value);
void CloseWaitOverlay();
