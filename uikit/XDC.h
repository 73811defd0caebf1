#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "uikit/XRECT.h"

// Text alignment flags of DrawText.
enum : unsigned {
    XDC_TEXT_CENTER = 0x1,
    XDC_TEXT_RIGHT = 0x2,
    XDC_TEXT_VCENTER = 0x4,
    XDC_TEXT_BOTTOM = 0x8,
    XDC_TEXT_WRAP = 0x10,
    XDC_TEXT_SINGLELINE = 0x20,  // accepted, no effect
    XDC_TEXT_MEASURE = 0x400,    // lay out only, no bottom limit
    XDC_TEXT_SHADOW = 0x800,
};

// Edge flags of RoundRect.
enum : unsigned {
    XDC_EDGE_NOTOP = 0x1,
    XDC_EDGE_NOBOTTOM = 0x2,
    XDC_EDGE_NOLEFT = 0x4,
    XDC_EDGE_NORIGHT = 0x8,
    XDC_EDGE_NONE = 0x10,
    XDC_EDGE_WIDTHS = 0x20,
};

struct XPOINT {
    int x, y;
};
struct XPOINTF {
    double x, y;
};
struct XSIZE {
    int cx, cy;
};

// The drawing context: anti-aliased shapes, gradient rounded rectangles and TrueType
// text straight into 24-bit B, G, R rows (row 0 the top row). Colours are 0xAABBGGRR:
// alpha 0xFF opaque, 0 draws nothing. One context is bound to the screen surface;
// tests bind others to their own rows.
// A text as it is about to be painted: its words, the box its glyphs take (a one-line
// text's ink box, cut at its rectangle's right edge; a wrapped text's whole rectangle)
// and its colour.
struct DrawnText {
    std::string text;
    XRECT box;
    std::uint32_t color = 0;
    bool wrapped = false;
};

class XDC {
public:
    XDC();
    virtual ~XDC();
    XDC(const XDC&) = delete;
    XDC& operator=(const XDC&) = delete;

    virtual void SetLine(double width, std::uint32_t color);
    virtual void SetLine(int width, std::uint32_t color);
    virtual void Polyline(const XPOINT* points, int count);
    virtual void PolylineF(const XPOINTF* points, int count, double gamma, int offset);
    virtual void PolylineSmooth(const XPOINT* points, int count);

    // Binds to no pixels: drawing does nothing, the settings reset as on every bind.
    void Attach(const XRECT& rect);
    // Binds to `height` rows of `width` B, G, R pixels; rows[0] is the top row.
    void AttachSurface(unsigned char* bits, unsigned char** rows, int width, int height);
    void Detach();

    void FrameRect(int left, int top, int right, int bottom);
    void FillRect(int x, int y, int width, int height, std::uint32_t color);
    void RoundRect(const XRECT& rect, unsigned edges, int r1, int r2, int r3, int r4, std::uint32_t fill, int noFill,
                   int gradient);
    void SetGradient(double scaleX, double scaleY, double angle, std::uint32_t start, std::uint32_t end,
                     int rampStart, int rampEnd);
    void SetGradientRange(int top, int bottom);
    void SetBorderWidths(int left, int top, int right, int bottom);

    void SetFontSize(int size);
    void SetFontWidthScale(float factor);
    std::uint32_t SetTextColor(std::uint32_t color);
    std::uint32_t SetShadowColor(std::uint32_t color);
    XSIZE MeasureText(const char* text);
    int DrawText(const char* text, int length, const XRECT& rect, unsigned flags, int margin);
    // Called with every visible text twice: just before its glyphs are painted, while the
    // rows under it still hold the background, and just after (`painted`). The legibility
    // tests watch the screens with it.
    void ObserveTexts(std::function<void(const DrawnText&, bool painted)> observer) {
        m_textObserver = std::move(observer);
    }

    unsigned char** SurfaceRows() const { return m_ppRows; }
    int SurfaceWidth() const { return m_rect.right - m_rect.left; }
    int SurfaceHeight() const { return m_rect.bottom - m_rect.top; }
    float FontSize() const { return m_fontSize; }
    const XRECT& Rect() const { return m_rect; }

private:
    struct Agg;
    void StrokePath(const XPOINTF* points, int count, bool closed, double width, double miterLimit, bool shift);
    void StrokeSides(const XRECT& rect, unsigned edges, const int radii[4], bool ownWidths, bool shift);
    float GlyphLoop(const std::u16string& text, int count, double x, double y, const XRECT& rect, unsigned flags,
                    std::uint32_t color);

    XRECT m_rect{};
    std::unique_ptr<Agg> m_agg;
    int m_stride = 0;
    std::uint32_t m_shadowColor = 0;
    float m_fontWidthScale = 1.0f;
    float m_fontSize = 10.0f;
    std::uint32_t m_textColor = 0;
    std::function<void(const DrawnText&, bool painted)> m_textObserver;
    float m_lineWidth = 1.0f;
    std::uint32_t m_penColor = 0xFF000000;
    unsigned char* m_pBits = nullptr;
    unsigned char** m_ppRows = nullptr;
    int m_borderWidths[4] = {};  // left, right, top, bottom
};

// The process-wide font: chosen, loaded once, released at the end.
void InitFonts();
void FreeFonts();
bool FontsLoaded();
