/*
 * Draws the version number in the header and, when a server mode is set, the mode text to its
 * right, moved further right when the version text is wide.
 */
#include "frame/HeaderTexts.h"

#include <algorithm>
#include <cstdio>

#include "frame/AppContext.h"
#include "uikit/XDC.h"

void DrawVersionAndMode(XDC* dc) {
    constexpr int kVersionLeft = 195, kModeLeft = 290, kModeWidth = 140, kGap = 8;
    const AppContext& context = *GetAppContext();
    char version[32];
    std::snprintf(version, sizeof version, "ver. %d", context.m_version);
    dc->SetFontSize(15);
    dc->SetTextColor(0xFFFFFFFF);
    dc->DrawText(version, -1, XRECT{kVersionLeft, 8, 335, 28}, XDC_TEXT_VCENTER, 0);
    if (context.m_mode[0] == '\0') return;
    // Example: a version text 100 pixels wide ends at 295, so the mode starts at 303; one 60 wide
    // would end at 255, and the fixed 290 wins.
    const int modeLeft = std::max(kModeLeft, kVersionLeft + dc->MeasureText(version).cx + kGap);
    dc->SetTextColor(0xFF0000FF);
    dc->DrawText(context.m_mode, -1, XRECT{modeLeft, 9, modeLeft + kModeWidth, 29}, XDC_TEXT_VCENTER, 0);
}
