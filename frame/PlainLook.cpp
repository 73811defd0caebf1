#include "frame/PlainLook.h"

#include "uikit/UIBTN.h"
#include "uikit/UILIST.h"
#include "uikit/XDC.h"

using namespace plain;

void ApplyPlainButtonLook(UIBTN* button, bool isDefault) {
    constexpr unsigned kCentred = XDC_TEXT_CENTER | XDC_TEXT_VCENTER | XDC_TEXT_SINGLELINE;
    const std::uint32_t fills[4] = {0xFFE1E1E1, 0xFFFBF1E5, 0xFFF7E4CC, 0xFFCCCCCC};
    const std::uint32_t border = isDefault ? kHighlight : kButtonBorder;
    const std::uint32_t borders[4] = {border, kHighlight, 0xFFA06200, 0xFFBFBFBF};
    const std::uint32_t text[4] = {kBlack, kBlack, kBlack, 0xFF838383};
    button->SetFills(fills, borders);
    button->SetTextColors(text, nullptr);
    button->SetRadii(0, 0, 0, 0);
    button->SetBorderWidths(1, 1, 1, 1);
    button->SetWidgetFontSize(kFontSize);
    button->ReplaceFlags(UI_BG_MASK | UI_TEXT_FLAGS_MASK, (UI_BG_FILL << 24) | (kCentred << 16));
}

void ApplyPlainListLook(UILIST* list, const XRECT& rect, int rows) {
    ApplyStandardListLook(list, rect, rows, kFontSize, 0);
    const std::uint32_t rowText[4] = {kBlack, kWhite, kWhite, kGrey};
    const std::uint32_t rowFills[4] = {kWhite, kHighlight, kHighlight, kWhite};
    const std::uint32_t borders[4] = {0xFF828282, 0xFF828282, 0xFF828282, 0xFF828282};
    for (int i = 0; i < list->m_nVisible; ++i) {
        list->GetItem(i)->SetFills(rowFills, borders);
        list->GetItem(i)->SetTextColors(rowText, nullptr);
    }
    const std::uint32_t partFills[4] = {kFace, 0xFFDADADA, 0xFFDADADA, kFace};
    const std::uint32_t partText[4] = {kGrey, kBlack, kBlack, 0xFFBFBFBF};
    for (UIBTN* part : {static_cast<UIBTN*>(list->m_pUp.get()), static_cast<UIBTN*>(list->m_pDown.get())}) {
        if (!part) continue;
        part->SetFills(partFills, borders);
        part->SetTextColors(partText, nullptr);
    }
    if (list->m_pTrack) {
        list->m_pTrack->SetFills(partFills, borders);
        list->m_pTrack->m_thumbFill = 0xFFCDCDCD;
        list->m_pTrack->m_showText = false;
    }
    // The list's own repaints go to the main window's surface; this window paints whole.
    list->m_invalidateAll = true;
}
