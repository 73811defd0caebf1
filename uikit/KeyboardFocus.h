#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "uikit/XRECT.h"

class UICC;
class UIBTN;
class XDC;

// Keyboard use of the widgets of a screen or dialog; every screen and dialog uses this
// one routine so that keys behave alike everywhere:
//
//   key       | what happens
//   ----------+-------------------------------------------------------------
//   Tab       | the focus moves to the next stop (after the last: the first)
//   Shift+Tab | the focus moves to the previous stop (before the first: the last)
//   Space     | the focused button is clicked
//   Enter     | the focused button is clicked, else the default button
//
// A stop is one visible, enabled button of a registered container (the focus is the
// button's UI_FOCUSED flag, drawn in its state-1 look) or a whole list (its callback is
// told when it gets the focus; the screen marks and moves its selection with the arrow
// keys). A click is the button's own UI_NOTIFY_CLICKED to its screen, as from the mouse;
// the screen may be gone after it, so nothing is touched afterwards.
class KeyboardFocus {
public:
    // Stops in Tab order.
    void AddButtons(UICC* container);
    void AddList(UICC* list, std::function<void()> focused);
    void SetDefault(UICC* container, int id);
    // How a container whose focus changed is shown; by default its RepaintDirty on the
    // screen surface (a dialog with a surface of its own repaints itself instead).
    void SetRepaint(std::function<void(UICC*)> repaint) { repaint_ = std::move(repaint); }
    void Clear();

    // A key went down; true when it was one of the keys above and was used.
    bool KeyDown(int key);

    // The stop with the focus: -1 none; otherwise its index in the current Tab order.
    int FocusedStop() const;
    // The list has the focus (for the mark the screen draws around it).
    bool ListFocused(const UICC* list) const { return focusedList_ && focusedList_->container == list; }
    // The button with the focus, or null (a list, or none).
    const UIBTN* FocusedButton() const;
    // Gives the focus to the button `id` of `container` (a list that closes hands its
    // focus back to the button that opened it).
    void Focus(UICC* container, int id);

private:
    struct Part {
        UICC* container = nullptr;
        bool list = false;
        std::function<void()> focused;
    };
    struct Stop {
        const Part* part = nullptr;
        int item = -1;  // button index; -1 for a list
    };
    std::vector<Stop> Stops() const;
    void MoveFocus(bool backwards);
    bool ClickFocusedOrDefault(bool useDefault);
    void ClearButtonFocus();

    void Repaint(UICC* container);

    std::vector<Part> parts_;
    std::function<void(UICC*)> repaint_;
    const Part* focusedList_ = nullptr;
    UICC* defaultContainer_ = nullptr;
    int defaultId_ = 0;
};

// The keyboard's focus mark: a frame two pixels wide just outside `r`, in `color`
// (0xAABBGGRR), so the focused widget keeps its own readable face under it.
void PaintFocusRing(XDC& dc, const XRECT& r, std::uint32_t color);
