#pragma once
#include "frame/UI_VW.h"
#include "uikit/UICC.h"
#include "uikit/XBMP.h"

// The base of the page-like screens: a screen with a widget container.
class DLG_BASE : public UI_VW {
public:
    explicit DLG_BASE(int id) : UI_VW(id) {}

    // Attaches the widget container to this screen; subclasses call it first.
    int OnCreate() override;
    // A key whose code is an item value focuses that item (press) and clicks it
    // (release). The screens of this program give every item the value 0.
    int OnKeyDown(int key) override;
    int OnKeyUp(int key) override;

    UICC m_cc;
    XBMP m_bitmap;  // not used by the screens of this program
};
