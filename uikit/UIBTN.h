#pragma once
#include <cstdint>
#include <string>

#include "uikit/UIBASE.h"

class UICC;
class XBMP;
class XDC;

struct UIPOS {
    int x, y;
};

// A button: a face with per-state fill, border and gradient, an icon cell from a strip
// and a text, drawn in one of four states (0 normal, 1 focused, 2 pressed, 3
// disabled). Its container hit-tests it and reports clicks.
class UIBTN : public UIBASE {
public:
    using PaintCallback = void (*)(XDC* dc, UIBTN* button);

    UIBTN() = default;
    ~UIBTN() override = default;

    virtual void Paint(XDC* dc);
    virtual void SetPaintCallback(PaintCallback callback);
    virtual void PaintShape(XDC* dc, const XRECT& rect, int state, std::uint32_t fill);
    virtual void PaintFill(XDC* dc, const XRECT& rect, int state);
    // Per-state background bitmaps: a style no widget of this program uses.
    virtual void PaintImage(XDC* dc, const XRECT& rect, int state);
    virtual void PaintText(XDC* dc, const XRECT& rect, int state);

    // Offsets greater than 0 replace the text offset.
    void SetText(const char* text, int xOffset = 0, int yOffset = 0);
    void SetTextColors(const std::uint32_t* colors, const std::uint32_t* shadows);
    void SetIcon(XBMP* bitmap, int x, int y, int cell0, int cell1, int cell2, int cell3, int mode);
    void SetRadii(int topLeft, int topRight, int bottomRight, int bottomLeft);
    void SetEdgeFlags(unsigned flags);
    void SetBorderWidths(int left, int top, int right, int bottom);
    void SetFills(const std::uint32_t* fills, const std::uint32_t* borders);
    void SetGradient(bool on, std::uint32_t start, int rampEnd);
    int GetState() const;
    // The face rectangle as painted now (moved by a pixel while pressed with UI_PRESS_SHIFT).
    XRECT FaceRect() const;

    UICC* m_pParent = nullptr;
    int m_userValue2 = 0;
    std::string m_pszText;
    int m_textMargin = 2;
    int m_lineGap = 0;
    std::uint32_t m_textColor[4] = {};
    std::uint32_t m_shadowColor[4] = {};
    std::uint32_t m_borderColor[4] = {};
    std::uint8_t m_edgeFlags = 0;
    std::uint8_t m_radius[4] = {};
    int m_borderWidth[4] = {2, 2, 2, 2};
    XBMP* m_pIcon = nullptr;
    int m_iconCell[4] = {-1, -1, -1, -1};
    UIPOS m_iconPos{0, 0};
    UIPOS m_textOffset{0, 0};
    int m_iconMode = 0;
    int m_sideWidths = 1;
    std::uint32_t m_fill[4] = {};
    int m_itemValue = 0;
    PaintCallback m_pfnPaint = nullptr;
    bool m_gradient = false;
    std::uint32_t m_gradientStart = 0;
    int m_gradientRampEnd = 0;
};

// Draws a text whose lines are joined by "++" (or line feeds): at most three lines in
// boxes one font size (plus the line gap) tall; a second line starting with "(" is
// drawn one font size lower in a smaller font.
void DrawMultiLineText(XDC* dc, const char* text, const XRECT& face, unsigned flags, int lineGap);

// The program's standard button face for item `index` of the container.
void ApplyStandardButtonLook(UICC* container, int index, int fontSize);
