/*
 * Gives buttons, lists and dialog frames the plain palette, one state colour per slot in the order
 * normal, focused, pressed and disabled.
 */
#include "frame/PlainLook.h"

#include "uikit/UIBTN.h"
#include "uikit/UILIST.h"
#include "uikit/XDC.h"

using namespace plain;

void ApplyPlainButtonLook(UIBTN* button, bool isDefault) {
    constexpr unsigned kCentred = XDC_TEXT_CENTER | XDC_TEXT_VCENTER | XDC_TEXT_SINGLELINE;
    // Normal, focused (light face, dark label), pressed and disabled, as the skinned buttons.
    const std::uint32_t fills[4] = {0xFF55453A, 0xFFF4EEE8, 0xFF201914, 0xFF473F3A};
    // Only the normal border tells the default button apart; focused and pressed borders are the
    // accent on every button.
    const std::uint32_t border = isDefault ? kAccent : 0xFFB0B0B0;
    const std::uint32_t borders[4] = {border, kAccent, kAccent, 0xFF7D736C};
    const std::uint32_t text[4] = {kText, kDarkText, 0xFF00F2FF, 0xFFB0B0B0};
    button->SetFills(fills, borders);
    button->SetTextColors(text, nullptr);
    button->SetRadii(6, 6, 6, 6);
    button->SetBorderWidths(1, 1, 1, 1);
    button->SetWidgetFontSize(kFontSize);
    // Within the two masks, the fill background is placed at bit 24 and the centred single-line
    // text flags at bit 16.
    button->ReplaceFlags(UI_BG_MASK | UI_TEXT_FLAGS_MASK, (UI_BG_FILL << 24) | (kCentred << 16));
}

void ApplyPlainListLook(UILIST* list, const XRECT& rect, int rows) {
    // The standard list look is applied first; the colours below then override it.
    ApplyStandardListLook(list, rect, rows, kFontSize, 0);
    const std::uint32_t rowText[4] = {kText, kDarkText, kDarkText, kMuted};
    const std::uint32_t rowFills[4] = {kField, kAccent, kAccent, kField};
    const std::uint32_t borders[4] = {kLine, kLine, kLine, kLine};
    // Only the first m_nVisible row items get the row colours.
    for (int i = 0; i < list->m_nVisible; ++i) {
        list->GetItem(i)->SetFills(rowFills, borders);
        list->GetItem(i)->SetTextColors(rowText, nullptr);
    }
    const std::uint32_t partFills[4] = {kFace, 0xFF55453A, 0xFF55453A, kFace};
    const std::uint32_t partText[4] = {kMuted, kText, kText, kLine};
    // The up and down parts are optional; a missing one is skipped.
    for (UIBTN* part : {static_cast<UIBTN*>(list->m_pUp.get()), static_cast<UIBTN*>(list->m_pDown.get())}) {
        if (!part) continue;
        part->SetFills(partFills, borders);
        part->SetTextColors(partText, nullptr);
    }
    // The track, when present, gets the part fills, its own thumb colour and no text.
    if (list->m_pTrack) {
        list->m_pTrack->SetFills(partFills, borders);
        list->m_pTrack->m_thumbFill = 0xFF7D6A5A;
        list->m_pTrack->m_showText = false;
    }
    // The list's own repaints go to the main window's surface; this window paints whole.
    list->m_invalidateAll = true;
}

void PaintDialogFrame(XDC& dc, int width, int height, int captionHeight, const char* caption) {
    dc.FillRect(0, 0, width, height, kFace);
    dc.FillRect(0, 0, width, captionHeight, kCaptionBand);
    // The accent line is the caption band's bottom 2 pixels.
    dc.FillRect(0, captionHeight - 2, width, 2, kAccent);
    dc.SetFontSize(kFontSize + 1);
    dc.SetTextColor(kText);
    // The caption is inset 10 pixels on both sides and stops above the accent line.
    dc.DrawText(caption, -1, XRECT{10, 0, width - 10, captionHeight - 2}, XDC_TEXT_VCENTER | XDC_TEXT_SINGLELINE, 0);
    // The 1-pixel border is drawn last, over both the band and the ground; for 400 by 300 it is
    // row 0, row 299, column 0 and column 399.
    for (const XRECT& edge : {XRECT{0, 0, width, 1}, XRECT{0, height - 1, width, height}, XRECT{0, 0, 1, height},
                              XRECT{width - 1, 0, width, height}})
        dc.FillRect(edge.left, edge.top, edge.right - edge.left, edge.bottom - edge.top, kLine);
}
