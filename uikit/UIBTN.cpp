/*
 * Paints buttons and keeps their looks. Each setter compares first and marks the widget dirty only
 * on a change. Paint clears the dirty bit, then either hands everything to the paint callback or
 * draws the parent's background, a fill or border shape, an icon cell and the text, in that order.
 * GetState picks the index into every four-entry colour, cell and fill array.
 * ApplyStandardButtonLook puts one fixed set of colours, gradient, radii, widths and font size on
 * one container item.
 */
#include "uikit/UIBTN.h"

#include <cstring>
#include <string>
#include <vector>

#include "uikit/UICC.h"
#include "uikit/XBMP.h"
#include "uikit/XDC.h"

namespace {
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
}

void UIBTN::SetPaintCallback(PaintCallback callback) { m_pfnPaint = callback; }

int UIBTN::GetState() const {
    // Disabled beats focus. A focused button reads 2 only while its parent is the container
    // UICC::Active returns; otherwise it reads 1.
    if (!(m_flags & UI_ENABLED)) return 3;
    if (m_flags & UI_FOCUSED) return m_pParent && UICC::Active() == m_pParent ? 2 : 1;
    return 0;
}

XRECT UIBTN::FaceRect() const {
    XRECT face = m_rect;
    // The shift applies only while the parent is capturing. All four edges move, so the face keeps
    // its size.
    if ((m_flags & UI_PRESS_SHIFT) && (m_flags & UI_FOCUSED) && m_pParent && m_pParent->m_capturing) {
        ++face.left;
        ++face.right;
        ++face.top;
        ++face.bottom;
    }
    return face;
}

void UIBTN::Paint(XDC* dc) {
    // The dirty bit is cleared before the visibility and null checks, so a hidden button is not
    // left marked dirty.
    m_flags &= ~UI_DIRTY;
    if (!(m_flags & UI_VISIBLE) || !dc) return;
    if (m_pfnPaint) {
        // The callback replaces all default painting, including the font size setting.
        m_pfnPaint(dc, this);
        return;
    }
    dc->SetFontSize(m_fontSize);
    const int state = GetState();
    XRECT face = FaceRect();
    // The parent's background is drawn under the face, offset by m_bgPos, so the button covers
    // exactly its own part of that picture.
    if (m_pParent && m_pParent->m_pBackground)
        m_pParent->m_pBackground->DrawPart(dc, face.left, face.top, face.right - face.left, face.bottom - face.top, 0,
                                           m_pParent->m_bgPos.x + face.left, m_pParent->m_bgPos.y + face.top);
    // The style comes from flag bits 24-27. UI_BG_NONE draws a border-only shape (fill 0), and
    // only when the state's border colour has a nonzero top byte. Other style values draw no
    // shape.
    const unsigned style = (m_flags & UI_BG_MASK) >> 24;
    if (style == UI_BG_FILL)
        PaintFill(dc, face, state);
    else if (style == UI_BG_NONE && (m_borderColor[state] >> 24) != 0)
        PaintShape(dc, face, state, 0);
    // A cell of -1 for the current state leaves the icon out. The icon is placed relative to the
    // possibly shifted face.
    if (m_pIcon && m_iconCell[state] >= 0)
        m_pIcon->Draw(dc, face.left + m_iconPos.x, face.top + m_iconPos.y, m_iconCell[state], 0, m_iconMode);
    if (!m_pszText.empty()) {
        if (m_textOffset.x > 0) face.left += m_textOffset.x;
        if (m_textOffset.y > 0) face.top += m_textOffset.y;
        PaintText(dc, face, state);
    }
}

// state & 3 keeps the index within the four-entry arrays.
void UIBTN::PaintFill(XDC* dc, const XRECT& rect, int state) { PaintShape(dc, rect, state & 3, m_fill[state & 3]); }

void UIBTN::PaintShape(XDC* dc, const XRECT& rect, int state, std::uint32_t fill) {
    dc->SetLine(2, m_borderColor[state & 3]);
    // The gradient is used only in state 0; the other states get a flat fill.
    const bool gradient = m_gradient && state == 0;
    if (gradient) {
        dc->SetGradient(1, 1, 0, m_gradientStart, fill, 0, m_gradientRampEnd);
        dc->SetGradientRange(rect.top, rect.bottom);
    }
    dc->SetBorderWidths(m_borderWidth[0], m_borderWidth[1], m_borderWidth[2], m_borderWidth[3]);
    // XDC_EDGE_WIDTHS is added while m_sideWidths is positive, which it is by default (1).
    const unsigned edges = m_edgeFlags | (m_sideWidths > 0 ? XDC_EDGE_WIDTHS : 0u);
    dc->RoundRect(rect, edges, m_radius[0], m_radius[1], m_radius[2], m_radius[3], fill, 0, gradient ? 1 : 0);
}

void UIBTN::PaintImage(XDC*, const XRECT&, int) {}

void UIBTN::PaintText(XDC* dc, const XRECT& rect, int state) {
    dc->SetTextColor(m_textColor[state & 3]);
    unsigned flags = (m_flags & UI_TEXT_FLAGS_MASK) >> 16;
    XRECT box = rect;
    // Horizontally, the margin trims the right edge for right-aligned text, nothing for centred
    // text, and the left edge otherwise. Vertically, it trims the bottom for bottom-aligned
    // single-line text, and the top unless the text is vertically centred or single-line.
    if (flags & XDC_TEXT_RIGHT)
        box.right -= m_textMargin;
    else if (!(flags & XDC_TEXT_CENTER))
        box.left += m_textMargin;
    if ((flags & XDC_TEXT_BOTTOM) && (flags & XDC_TEXT_SINGLELINE))
        box.bottom -= m_textMargin;
    else if (!(flags & (XDC_TEXT_VCENTER | XDC_TEXT_SINGLELINE)))
        box.top += m_textMargin;
    // A shadow is drawn only when the state's shadow colour has a nonzero top byte.
    if ((m_shadowColor[state & 3] >> 24) != 0) {
        flags |= XDC_TEXT_SHADOW;
        dc->SetShadowColor(m_shadowColor[state & 3]);
    }
    // Only a "++" switches to multi-line drawing. Once switched, every single '+' also separates
    // lines.
    if (m_pszText.find("++") != std::string::npos)
        DrawMultiLineText(dc, m_pszText.c_str(), box, flags, m_lineGap);
    else
        dc->DrawText(m_pszText.c_str(), -1, box, flags, 0);
}

void DrawMultiLineText(XDC* dc, const char* text, const XRECT& face, unsigned flags, int lineGap) {
    std::vector<std::string> pieces;
    std::string piece;
    for (const char* p = text;; ++p) {
        // Empty pieces are dropped, so "A++B" yields "A" and "B". Pieces after the third are
        // discarded.
        if (*p == '+' || *p == '\n' || *p == '\0') {
            if (!piece.empty() && pieces.size() < 3) pieces.push_back(piece);
            piece.clear();
            if (*p == '\0') break;
        } else {
            piece += *p;
        }
    }
    if (pieces.empty()) return;
    const int n = static_cast<int>(pieces.size());
    const int fontSize = static_cast<int>(dc->FontSize());
    const int h = dc->MeasureText(pieces[0].c_str()).cy;
    // Every line is as tall as the first piece. Example: face 0..100, gap 4, two lines of height
    // 20 give 100 + 4 - 0 - 2 * 24 = 56. Vertically centred, the first box then runs from 28 to
    // 52.
    const int freeSpace = face.bottom + lineGap - face.top - n * (lineGap + h);
    XRECT box = face;
    if (flags & XDC_TEXT_VCENTER)
        box.top += freeSpace / 2;
    else if (flags & XDC_TEXT_BOTTOM)
        box.top += freeSpace;
    box.bottom = box.top + lineGap + h;
    flags |= XDC_TEXT_SINGLELINE;
    // pieces[1] is never empty here because empty pieces were dropped. The smaller font is 2 sizes
    // down up to size 20 and 4 sizes down above that; the size is restored afterwards.
    if (n == 2 && pieces[1][0] == '(') {
        dc->DrawText(pieces[0].c_str(), -1, box, flags, 0);
        // The smaller second line starts a line's height lower, so the two never touch.
        box.top += h + 3;
        box.bottom += h + 3;
        dc->SetFontSize(fontSize <= 20 ? fontSize - 2 : fontSize - 4);
        dc->DrawText(pieces[1].c_str(), -1, box, flags, 0);
        dc->SetFontSize(fontSize);
        return;
    }
    for (const std::string& line : pieces) {
        dc->DrawText(line.c_str(), -1, box, flags, 0);
        // Each box moves down by its own height, h plus the line gap.
        const int height = box.bottom - box.top;
        box.top += height;
        box.bottom += height;
    }
}

// The setters below ask for a repaint only when they change something: screens set
// their texts on every progress event.
void UIBTN::SetText(const char* text, int xOffset, int yOffset) {
    // Offsets of 0 or less keep the current offset, and a null text counts as "".
    const UIPOS offset{xOffset > 0 ? xOffset : m_textOffset.x, yOffset > 0 ? yOffset : m_textOffset.y};
    const char* const wanted = text ? text : "";
    if (m_pszText == wanted && offset.x == m_textOffset.x && offset.y == m_textOffset.y) return;
    m_pszText = wanted;
    m_textOffset = offset;
    SetFlags(UI_DIRTY, true);
}

void UIBTN::SetTextColors(const std::uint32_t* colors, const std::uint32_t* shadows) {
    // A null array leaves that set of colours unchanged; both null returns at once.
    const bool same = (!colors || std::memcmp(m_textColor, colors, sizeof m_textColor) == 0) &&
                      (!shadows || std::memcmp(m_shadowColor, shadows, sizeof m_shadowColor) == 0);
    if (same) return;
    if (colors) std::memcpy(m_textColor, colors, sizeof m_textColor);
    if (shadows) std::memcpy(m_shadowColor, shadows, sizeof m_shadowColor);
    SetFlags(UI_DIRTY, true);
}

void UIBTN::SetIcon(XBMP* bitmap, int x, int y, int cell0, int cell1, int cell2, int cell3, int mode) {
    const int cells[4] = {cell0, cell1, cell2, cell3};
    if (m_pIcon == bitmap && m_iconPos.x == x && m_iconPos.y == y && m_iconMode == mode &&
        std::memcmp(m_iconCell, cells, sizeof cells) == 0)
        return;
    m_pIcon = bitmap;
    m_iconPos = UIPOS{x, y};
    std::memcpy(m_iconCell, cells, sizeof cells);
    m_iconMode = mode;
    SetFlags(UI_DIRTY, true);
}

void UIBTN::SetRadii(int topLeft, int topRight, int bottomRight, int bottomLeft) {
    // The radii are truncated to 8 bits before comparing and storing.
    const std::uint8_t radii[4] = {static_cast<std::uint8_t>(topLeft), static_cast<std::uint8_t>(topRight),
                                   static_cast<std::uint8_t>(bottomRight), static_cast<std::uint8_t>(bottomLeft)};
    if (std::memcmp(m_radius, radii, sizeof radii) == 0) return;
    std::memcpy(m_radius, radii, sizeof radii);
    SetFlags(UI_DIRTY, true);
}

void UIBTN::SetEdgeFlags(unsigned flags) {
    const auto edges = static_cast<std::uint8_t>(flags);
    if (m_edgeFlags == edges) return;
    m_edgeFlags = edges;
    SetFlags(UI_DIRTY, true);
}

// The widths are stored without comparing or marking the widget dirty; they take effect at the
// next paint.
void UIBTN::SetBorderWidths(int left, int top, int right, int bottom) {
    m_borderWidth[0] = left;
    m_borderWidth[1] = top;
    m_borderWidth[2] = right;
    m_borderWidth[3] = bottom;
}

void UIBTN::SetFills(const std::uint32_t* fills, const std::uint32_t* borders) {
    std::uint32_t wanted[4] = {};  // no fills means none
    // Null fills mean all four fills are 0. Null borders keep the current border colours.
    if (fills) std::memcpy(wanted, fills, sizeof wanted);
    const bool same = std::memcmp(m_fill, wanted, sizeof wanted) == 0 &&
                      (!borders || std::memcmp(m_borderColor, borders, sizeof m_borderColor) == 0);
    if (!same) {
        std::memcpy(m_fill, wanted, sizeof m_fill);
        if (borders) std::memcpy(m_borderColor, borders, sizeof m_borderColor);
        SetFlags(UI_DIRTY, true);
    }
    // The style is always switched to fill, even when the colours did not change.
    ReplaceFlags(UI_BG_MASK, UI_BG_FILL << 24);  // marks dirty itself when the style changes
}

void UIBTN::SetGradient(bool on, std::uint32_t start, int rampEnd) {
    if (m_gradient == on && m_gradientStart == start && m_gradientRampEnd == rampEnd) return;
    m_gradient = on;
    m_gradientStart = start;
    m_gradientRampEnd = rampEnd;
    SetFlags(UI_DIRTY, true);
}

void ApplyStandardButtonLook(UICC* container, int index, int fontSize) {
    // A null container or a missing item does nothing. A font size of 0 or less becomes 24.
    UIBTN* button = container ? container->GetItem(index) : nullptr;
    if (!button) return;
    const std::uint32_t text[4] = {kWhite, kWhite, 0xFF000000, kWhite};
    const std::uint32_t fills[4] = {0xFF342822, 0xFF342822, 0xFF00FFFF, 0xFF848484};
    const std::uint32_t borders[4] = {kWhite, kWhite, kWhite, kWhite};
    button->SetTextColors(text, nullptr);
    button->SetFills(fills, borders);
    button->SetGradient(true, 0xFF867F7C, 51);
    button->SetRadii(5, 5, 5, 5);
    button->SetBorderWidths(2, 2, 2, 2);
    button->SetWidgetFontSize(fontSize > 0 ? fontSize : 24);
}
