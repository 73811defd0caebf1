#pragma once
#include "frame/DLG_BASE.h"

// The first screen until the model list exists: the skin's frame (title bar, header,
// content and bottom images) with minimise and close buttons in the title bar.
class UI_PLACEHOLDER : public DLG_BASE {
public:
    static constexpr int kId = 110;
    static constexpr int kMinimizeButton = 1;
    static constexpr int kCloseButton = 2;

    UI_PLACEHOLDER() : DLG_BASE(kId) {}
    ~UI_PLACEHOLDER() override;
    int OnCreate() override;
    void OnDestroy() override;
    void Draw() override;
    int OnCommand(int id, int code, std::intptr_t param) override;
    int OnMouseDown(int x, int y, unsigned flags) override;
    int OnMouseUp(int x, int y, unsigned flags) override;

    XBMP m_minimize;
    XBMP m_close;
};

// Creates the placeholder when needed, opens and activates it.
void ShowPlaceholderScreen();
