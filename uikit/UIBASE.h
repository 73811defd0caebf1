#pragma once
#include <cstdint>

#include "uikit/UICommandTarget.h"
#include "uikit/XRECT.h"

// Widget flag word.
enum : unsigned {
    UI_VISIBLE = 0x1,      // painted and hit-tested
    UI_ENABLED = 0x2,      // can be pressed; disabled buttons show state 3
    UI_PRESS_SHIFT = 0x4,  // while pressed, the face moves one pixel right and down
    UI_DIRTY = 0x8,        // needs repainting
    UI_FOCUSED = 0x20,     // the container's current item
    UI_TEXT_FLAGS_MASK = 0x00FF0000,
    UI_BG_MASK = 0x0F000000,
};

// Background styles (bits 24-27 of the flag word).
enum : unsigned { UI_BG_NONE = 0, UI_BG_FILL = 2 };

// Notification codes of buttons and containers.
enum : int { UI_NOTIFY_CLICKED = 6, UI_NOTIFY_PRESSED = 7 };

// The base of every widget: an id, a rectangle, a flag word and the owner it reports to.
class UIBASE {
public:
    UIBASE() = default;
    virtual ~UIBASE() = default;
    UIBASE(const UIBASE&) = delete;
    UIBASE& operator=(const UIBASE&) = delete;

    // A null rectangle means (0, 0, 0, 0); a negative font size means 2.
    virtual void Init(UICommandTarget* owner, int id, unsigned flags, const XRECT* rect, int fontSize, int userValue);
    virtual void Move(int dx, int dy);
    // Sets or clears the mask; any change marks the widget dirty unless the mask is
    // UI_DIRTY alone. Returns the new flags.
    virtual unsigned SetFlags(unsigned mask, bool on);
    virtual void NotifyAs(int id, int code, std::intptr_t param);
    virtual void Notify(int code, std::intptr_t param);
    // Right and bottom exclusive.
    virtual bool HitTest(int x, int y) const;

    // flags = bits | (flags & ~mask); a change of the group marks the widget dirty
    // unless bits is UI_DIRTY. Returns the old masked bits.
    unsigned ReplaceFlags(unsigned mask, unsigned bits);
    void SetWidgetFontSize(int size) { m_fontSize = size; }

    int m_nId = 0;
    XRECT m_rect{};
    int m_userValue = 0;
    unsigned m_flags = 0;
    UICommandTarget* m_pOwner = nullptr;
    int m_fontSize = 2;
};
