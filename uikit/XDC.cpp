/*
 * Draws into a bound surface of pixel rows through AGG: fills, strokes, rounded rectangles with
 * per-side borders, and text. AttachSurface must come before any drawing; while nothing is bound,
 * fills and glyph rendering do nothing. Shapes are built as paths and rasterized by one rasterizer
 * shared by every XDC. They go through Agg's anti-aliased or binary renderer in the pen, fill or
 * text colour, and alpha 0 skips the work. Text is converted to UTF-16, measured from glyph
 * advances, cut to fit when needed, then placed and drawn glyph by glyph by GlyphLoop. The text
 * observer is told before and after each visible text.
 */
#include "uikit/XDC.h"

#include <agg_conv_stroke.h>
#include <agg_gamma_functions.h>
#include <agg_path_storage.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/CodePage.h"
#include "uikit/AggTypes.h"
#include "uikit/Fonts.h"
#include "uikit/Gradient.h"
#include "uikit/TextFit.h"

namespace xdc {
// A gamma set through PolylineF stays on this rasterizer and applies to all later drawing by any
// XDC, because reset() does not clear it.
Rasterizer& SharedRasterizer() {
    static Rasterizer rasterizer;
    return rasterizer;
}
}  // namespace xdc

using namespace xdc;

namespace {

constexpr std::size_t kMaxTextUnits = 256;

// Text of the program's code page as UTF-16, at most 256 units. A text cut in the
// middle of a character loses that character only.
std::u16string ToUtf16(const char* text, int length) {
    if (!text) return {};
    // A negative length means NUL-terminated, and an embedded NUL ends the text in either case.
    std::string_view view(text, length < 0 ? std::char_traits<char>::length(text) : static_cast<std::size_t>(length));
    view = view.substr(0, view.find('\0'));
    // A text ending in part of a multibyte character fails to convert. Dropping up to four
    // trailing bytes, one per try, lets the rest convert, and after four failures the result is
    // empty.
    for (int cut = 0; cut < 4 && !view.empty(); ++cut) {
        const auto bytes = platform::ConvertCodePage(view, platform::kProgramCodePage, "UTF-16LE");
        if (bytes) {
            std::u16string units(bytes->size() / 2, u'\0');
            for (std::size_t i = 0; i < units.size(); ++i)
                units[i] = static_cast<char16_t>(static_cast<unsigned char>((*bytes)[2 * i]) |
                                                 static_cast<unsigned char>((*bytes)[2 * i + 1]) << 8);
            if (units.size() > kMaxTextUnits) units.resize(kMaxTextUnits);
            return units;
        }
        view.remove_suffix(1);
    }
    return {};
}

// Floor division, as the layout rounds toward minus infinity.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

void AddPoints(agg::path_storage& path, const XPOINTF* points, int count, bool closed, bool shift) {
    // The half-pixel shift puts thin lines on pixel centres, so a 1-pixel line fills one row
    // instead of half-covering two.
    const double d = shift ? 0.5 : 0.0;
    for (int i = 0; i < count; ++i) {
        if (i == 0) path.move_to(points[i].x + d, points[i].y + d);
        else path.line_to(points[i].x + d, points[i].y + d);
    }
    if (closed) path.close_polygon();
}

// The outline of a rounded rectangle, clockwise from the end of the top-left arc,
// split into its sides: top (with the top-left arc), right (top-right arc), bottom
// (bottom-right arc) and left (bottom-left arc): each arc belongs to the side it ends on.
struct Outline {
    std::vector<XPOINTF> side[4];  // top, right, bottom, left
};

void AddArc(std::vector<XPOINTF>& points, double cx, double cy, double r, double from, double to) {
    if (r <= 0) {
        points.push_back({cx, cy});
        return;
    }
    // Example: radius 10 gives 10 segments. A radius of 0 or less adds only the corner point.
    const int steps = std::max(2, static_cast<int>(r * 0.8) + 2);
    for (int i = 0; i <= steps; ++i) {
        const double a = from + (to - from) * i / steps;
        points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
}

// radii run top-left, top-right, bottom-right, bottom-left, matching the order of the sides.
Outline RoundedOutline(double l, double t, double r, double b, const int radii[4]) {
    double rad[4];
    for (int i = 0; i < 4; ++i) rad[i] = std::max(0, radii[i]);
    // Radii shrink together where two of them would overlap on one side.
    const double w = r - l, h = b - t;
    // Example: width 20 with top radii 15 and 15 gives k = 2/3, so both become 10. An inverted
    // rectangle makes k negative, and it is clamped to 0.
    double k = 1.0;
    if (rad[0] + rad[1] > w) k = std::min(k, w / (rad[0] + rad[1]));
    if (rad[3] + rad[2] > w) k = std::min(k, w / (rad[3] + rad[2]));
    if (rad[0] + rad[3] > h) k = std::min(k, h / (rad[0] + rad[3]));
    if (rad[1] + rad[2] > h) k = std::min(k, h / (rad[1] + rad[2]));
    for (double& v : rad) v *= std::max(k, 0.0);
    constexpr double pi = 3.14159265358979323846;
    Outline o;
    AddArc(o.side[0], l + rad[0], t + rad[0], rad[0], pi, 1.5 * pi);
    o.side[0].push_back({r - rad[1], t});
    AddArc(o.side[1], r - rad[1], t + rad[1], rad[1], 1.5 * pi, 2 * pi);
    o.side[1].push_back({r, b - rad[2]});
    AddArc(o.side[2], r - rad[2], b - rad[2], rad[2], 0, 0.5 * pi);
    o.side[2].push_back({l + rad[3], b});
    AddArc(o.side[3], l + rad[3], b - rad[3], rad[3], 0.5 * pi, pi);
    o.side[3].push_back({l, t + rad[0]});
    return o;
}

std::vector<XPOINTF> Joined(const Outline& o) {
    std::vector<XPOINTF> all;
    for (const auto& side : o.side) all.insert(all.end(), side.begin(), side.end());
    return all;
}

}  // namespace

// Each member is built on the one before it, so this declaration order is needed.
struct XDC::Agg {
    agg::rendering_buffer buffer;
    PixFmt pixels{buffer};
    RendererBase base{pixels};
    RendererAA solid{base};
    RendererBin binary{base};
    agg::scanline_u8 scanline;
    agg::scanline_bin binaryScanline;
    bool bound = false;

    template <class Source>
    void Fill(Source& source, std::uint32_t color) {
        Render(source, color, solid, scanline);
    }
    // Without anti-aliasing.
    template <class Source>
    void FillBinary(Source& source, std::uint32_t color) {
        Render(source, color, binary, binaryScanline);
    }

private:
    // Fills `source` in `color` unless nothing is bound or the colour is fully transparent.
    template <class Source, class Renderer, class Scanline>
    void Render(Source& source, std::uint32_t color, Renderer& renderer, Scanline& lines) {
        // The alpha is the top byte of the colour.
        if (!bound || (color >> 24) == 0) return;
        Rasterizer& ras = SharedRasterizer();
        ras.reset();
        ras.add_path(source);
        renderer.color(ToAgg(color));
        agg::render_scanlines(ras, lines, renderer);
    }
};

XDC::XDC() : m_agg(std::make_unique<Agg>()) {}

XDC::~XDC() = default;

void XDC::SetLine(double width, std::uint32_t color) {
    m_lineWidth = static_cast<float>(width);
    m_penColor = color;
}

void XDC::SetLine(int width, std::uint32_t color) { SetLine(static_cast<double>(width), color); }

void XDC::Attach(const XRECT& rect) {
    m_rect = rect;
    m_pBits = nullptr;
    m_ppRows = nullptr;
    m_stride = 0;
    m_agg->bound = false;
    // After Attach the pen is opaque black. The font size drops to 0, since SetFontSize ignores
    // sizes of 4 or less.
    m_penColor = 0xFF000000;
    SetFontSize(2);
}

void XDC::AttachSurface(unsigned char* bits, unsigned char** rows, int width, int height) {
    Attach(XRECT{0, 0, width, height});
    // An invalid surface stays unbound, so every drawing call becomes a no-op.
    if (!rows || width <= 0 || height <= 0) return;
    // The rows may run either way through memory; AGG wants the lowest address.
    const int rowBytes = (width * 3 + 3) & ~3;
    // With one row there is no neighbour to measure, so the stride falls back to 3 bytes per pixel
    // padded to 4; for example, width 10 gives 32. Bottom-up rows give a negative step, and AGG
    // then takes the lowest address, which is the last row.
    const long step = height > 1 ? static_cast<long>(rows[1] - rows[0]) : rowBytes;
    m_stride = static_cast<int>(step);
    unsigned char* lowest = step < 0 ? rows[height - 1] : rows[0];
    m_agg->buffer.attach(lowest, static_cast<unsigned>(width), static_cast<unsigned>(height), m_stride);
    m_agg->pixels.attach(m_agg->buffer);
    m_agg->base.attach(m_agg->pixels);
    // The clip box is inclusive, so it ends at the last pixel.
    m_agg->base.clip_box(0, 0, width - 1, height - 1);
    m_pBits = bits;
    m_ppRows = rows;
    m_agg->bound = true;
}

void XDC::Detach() {
    m_pBits = nullptr;
    m_ppRows = nullptr;
    m_agg->bound = false;
}

void XDC::StrokePath(const XPOINTF* points, int count, bool closed, double width, double miterLimit, bool shift) {
    if (count < 2 || width <= 0) return;
    agg::path_storage path;
    AddPoints(path, points, count, closed, shift);
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(width);
    stroke.miter_limit(miterLimit);
    // Lines thicker than 4 get round caps; thinner ones keep the stroker's default cap.
    if (width > 4) stroke.line_cap(agg::round_cap);
    m_agg->Fill(stroke, m_penColor);
}

void XDC::Polyline(const XPOINT* points, int count) {
    if (!points || count < 2) return;
    agg::path_storage path;
    std::vector<XPOINTF> f(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) f[static_cast<std::size_t>(i)] = {double(points[i].x), double(points[i].y)};
    AddPoints(path, f.data(), count, false, m_lineWidth < 2);
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(m_lineWidth);
    // Binary rendering gives hard, aliased edges.
    m_agg->FillBinary(stroke, m_penColor);
}

void XDC::PolylineF(const XPOINTF* points, int count, double gamma, int offset) {
    if (!points || count < 2) return;
    if (gamma > 0) SharedRasterizer().gamma(agg::gamma_power(gamma));
    std::vector<XPOINTF> moved(points, points + count);
    for (auto& p : moved) {
        // The offset moves every point along both axes.
        p.x += offset;
        p.y += offset;
    }
    StrokePath(moved.data(), count, false, m_lineWidth, 0.6, m_lineWidth < 2);
}

void XDC::PolylineSmooth(const XPOINT* points, int count) {
    if (!points || count < 2) return;
    std::vector<XPOINTF> f(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) f[static_cast<std::size_t>(i)] = {double(points[i].x), double(points[i].y)};
    StrokePath(f.data(), count, false, m_lineWidth, 1.3, m_lineWidth < 2);
}

void XDC::FrameRect(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    agg::path_storage path;
    const XPOINTF corners[4] = {{double(left), double(top)}, {double(right), double(top)},
                                {double(right), double(bottom)}, {double(left), double(bottom)}};
    AddPoints(path, corners, 4, true, m_lineWidth < 2);
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(m_lineWidth);
    stroke.miter_limit(1.0);
    m_agg->FillBinary(stroke, m_penColor);
}

void XDC::FillRect(int x, int y, int width, int height, std::uint32_t color) {
    if (width <= 0 || height <= 0) return;
    agg::path_storage path;
    // The path has no half-pixel shift, so integer edges cover pixels x to x+width-1 fully.
    path.move_to(x, y);
    path.line_to(x + width, y);
    path.line_to(x + width, y + height);
    path.line_to(x, y + height);
    path.close_polygon();
    m_agg->Fill(path, color);
}

void XDC::RoundRect(const XRECT& rect, unsigned edges, int r1, int r2, int r3, int r4, std::uint32_t fill, int noFill,
                    int gradient) {
    if (rect.right <= rect.left || rect.bottom <= rect.top || !m_agg->bound) return;
    const int radii[4] = {r1, r2, r3, r4};
    // A transparent fill or noFill skips only the fill; the border is still drawn.
    if ((fill >> 24) != 0 && !noFill) {
        const Outline area = RoundedOutline(rect.left, rect.top, rect.right, rect.bottom, radii);
        const std::vector<XPOINTF> points = Joined(area);
        agg::path_storage path;
        AddPoints(path, points.data(), static_cast<int>(points.size()), true, false);
        if (gradient) {
            Rasterizer& ras = SharedRasterizer();
            ras.reset();
            ras.add_path(path);
            // With a gradient the fill colour is not used. FillWithGradient paints the rasterized
            // area instead.
            FillWithGradient(ras, m_agg->base, rect.left, rect.top, rect.bottom);
        } else {
            m_agg->Fill(path, fill);
        }
    }
    if (edges & XDC_EDGE_NONE) return;
    // Per-side widths or any left-out side switch to stroking each side on its own.
    const bool anySide = edges & (XDC_EDGE_NOTOP | XDC_EDGE_NOBOTTOM | XDC_EDGE_NOLEFT | XDC_EDGE_NORIGHT);
    if ((edges & XDC_EDGE_WIDTHS) || anySide) {
        StrokeSides(rect, edges, radii, edges & XDC_EDGE_WIDTHS, m_lineWidth < 2);
        return;
    }
    // The outline sits one pixel in from right and bottom, so the stroke stays inside the
    // rectangle.
    const Outline outline = RoundedOutline(rect.left, rect.top, rect.right - 1, rect.bottom - 1, radii);
    const std::vector<XPOINTF> points = Joined(outline);
    // This uses integer halving. Example: height 20 with r1 10 gives 0 < 1, so the limit is 0.5;
    // with r1 4 it gives 6, so the limit is 4.0.
    const double miter = (rect.bottom - rect.top) / 2 - r1 < 1 ? 0.5 : 4.0;
    // A width of 3 is also shifted, so the odd width centres on a pixel.
    const bool shift = m_lineWidth < 2 || m_lineWidth == 3;
    StrokePath(points.data(), static_cast<int>(points.size()), true, m_lineWidth, miter, shift);
}

// Each side that is not left out, stroked on its own: with its own width from
// m_borderWidths, or with the line width.
void XDC::StrokeSides(const XRECT& rect, unsigned edges, const int radii[4], bool ownWidths, bool shift) {
    // A side left out is the joint to a neighbour (list rows stacked on each other).
    // The sides beside it run through the last pixel, so the border has no notch there.
    const double right = (edges & XDC_EDGE_NORIGHT) ? rect.right : rect.right - 1;
    const double bottom = (edges & XDC_EDGE_NOBOTTOM) ? rect.bottom : rect.bottom - 1;
    const Outline outline = RoundedOutline(rect.left, rect.top, right, bottom, radii);
    static constexpr unsigned kSideFlag[4] = {XDC_EDGE_NOTOP, XDC_EDGE_NORIGHT, XDC_EDGE_NOBOTTOM, XDC_EDGE_NOLEFT};
    // Example: side 0, the top, takes m_borderWidths[2], the top width.
    static constexpr int kWidthIndex[4] = {2, 1, 3, 0};  // m_borderWidths: left, right, top, bottom
    for (int s = 0; s < 4; ++s) {
        if (edges & kSideFlag[s]) continue;
        // A side runs from the end of the previous side to its own last point.
        std::vector<XPOINTF> points{outline.side[(s + 3) % 4].back()};
        points.insert(points.end(), outline.side[s].begin(), outline.side[s].end());
        const double width = ownWidths ? m_borderWidths[kWidthIndex[s]] : m_lineWidth;
        StrokePath(points.data(), static_cast<int>(points.size()), false, width, 4.0, ownWidths ? width < 2 : shift);
    }
}

void XDC::SetGradient(double scaleX, double scaleY, double angle, std::uint32_t start, std::uint32_t end,
                      int rampStart, int rampEnd) {
    xdc::SetGradient(scaleX, scaleY, angle, start, end, rampStart, rampEnd);
}

void XDC::SetGradientRange(int top, int bottom) { xdc::SetGradientRange(top, bottom); }

void XDC::SetBorderWidths(int left, int top, int right, int bottom) {
    m_borderWidths[0] = left;
    m_borderWidths[1] = right;
    m_borderWidths[2] = top;
    m_borderWidths[3] = bottom;
}

void XDC::SetFontSize(int size) {
    // A size of 4 or less sets 0 and leaves the glyph size as it was.
    m_fontSize = size > 4 ? static_cast<float>(size) : 0.0f;
    if (m_fontSize != 0) SetGlyphSize(m_fontSize, m_fontSize * m_fontWidthScale);
}

void XDC::SetFontWidthScale(float factor) { m_fontWidthScale = factor; }

// Returns the previous colour, so callers can restore it.
std::uint32_t XDC::SetTextColor(std::uint32_t color) { return std::exchange(m_textColor, color); }

std::uint32_t XDC::SetShadowColor(std::uint32_t color) { return std::exchange(m_shadowColor, color); }

XSIZE XDC::MeasureText(const char* text) {
    const std::u16string units = ToUtf16(text, -1);
    float width = 0;
    GlyphMetrics glyph{};
    for (char16_t c : units)
        if (LookUpGlyph(c, glyph)) width += static_cast<float>(glyph.advanceX);
    return XSIZE{static_cast<int>(width), static_cast<int>(m_fontSize)};
}

int XDC::DrawText(const char* text, int length, const XRECT& rect, unsigned flags, int margin) {
    const std::u16string units = ToUtf16(text, length);
    const int count = static_cast<int>(units.size());
    int width = 0, descent = 0;
    bool anyGlyph = false;
    GlyphMetrics glyph{};
    for (char16_t c : units) {
        if (!LookUpGlyph(c, glyph)) continue;
        width += static_cast<int>(glyph.advanceX);
        if (!glyph.hasInk) continue;
        // The descent is the lowest ink bottom. Glyphs without ink, such as spaces, add only their
        // advance.
        descent = anyGlyph ? std::max(descent, glyph.bottom) : glyph.bottom;
        anyGlyph = true;
    }
    // A one-line text wider than its rectangle is cut with "…" instead of being clipped.
    const int room = rect.right - rect.left - (flags & (XDC_TEXT_CENTER | XDC_TEXT_RIGHT) ? 0 : margin);
    if (width > room && room > 0 && !(flags & (XDC_TEXT_WRAP | XDC_TEXT_MEASURE)) &&
        units.find(u'\n') == std::u16string::npos) {
        const std::string fitted = FitText(*this, length < 0 ? std::string(text) : std::string(text, length), room);
        return DrawText(fitted.c_str(), -1, rect, flags, margin);
    }
    int x = rect.left + margin;
    // Example: a rectangle 100 wide with text 37 wide starts at left + 31.
    if (flags & XDC_TEXT_CENTER) x = rect.left + FloorDiv(rect.right - rect.left - width, 2);
    else if (flags & XDC_TEXT_RIGHT) x = rect.right - width - margin;
    const int size = static_cast<int>(m_fontSize);
    // Example: top 0, bottom 30, size 16, descent 3 with VCENTER gives 16 + 7 - 3 = 20, so the
    // lowest ink rests on the centred line.
    int baseline = rect.top + size;
    if (flags & XDC_TEXT_VCENTER) baseline += FloorDiv(rect.bottom - rect.top - size, 2);
    if (flags & XDC_TEXT_BOTTOM) baseline = rect.bottom - margin;
    baseline -= descent;
    DrawnText seen;
    // The observer gets the same record twice, with false before drawing and true after. It is not
    // called when measuring, for transparent text or when no glyph has ink.
    const bool observed = m_textObserver && anyGlyph && !(flags & XDC_TEXT_MEASURE) && (m_textColor >> 24) != 0;
    if (observed) {
        const bool wrapped = (flags & XDC_TEXT_WRAP) || units.find(u'\n') != std::u16string::npos;
        // The ink rectangle ends at rect.right even when the text runs on.
        const XRECT ink{x, baseline + descent - size, std::min(x + width, rect.right), baseline + descent};
        seen = DrawnText{length < 0 ? std::string(text) : std::string(text, length), wrapped ? rect : ink, m_textColor,
                         wrapped};
        m_textObserver(seen, false);
    }

    if ((flags & XDC_TEXT_SHADOW) && !(flags & XDC_TEXT_MEASURE)) {
        const XRECT r = rect;
        // Three shadow passes at offsets (2,0), (2,2) and (1,1), each with the clip extended by
        // the same amount, are drawn before the text so the text lies on top.
        GlyphLoop(units, count, x + 2, baseline, {r.left, r.top, r.right + 2, r.bottom}, flags, m_shadowColor);
        GlyphLoop(units, count, x + 2, baseline + 2, {r.left, r.top, r.right + 2, r.bottom + 2}, flags, m_shadowColor);
        GlyphLoop(units, count, x + 1, baseline + 1, {r.left, r.top, r.right + 1, r.bottom + 1}, flags, m_shadowColor);
    }
    const int drawn = static_cast<int>(GlyphLoop(units, count, x, baseline, rect, flags, m_textColor));
    if (observed) m_textObserver(seen, true);
    return drawn;
}

float XDC::GlyphLoop(const std::u16string& text, int count, double x, double y, const XRECT& rect, unsigned flags,
                     std::uint32_t color) {
    const bool measure = flags & XDC_TEXT_MEASURE;
    const bool wrap = flags & XDC_TEXT_WRAP;
    // The line height is the font size cut to a whole number.
    const double size = static_cast<int>(m_fontSize);
    const bool visible = !measure && m_agg->bound && (color >> 24) != 0;
    if (visible) m_agg->solid.color(ToAgg(color));
    double penX = x, penY = y;
    GlyphMetrics glyph{};
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[static_cast<std::size_t>(i)];
        // When drawing, the loop stops once the pen passes the bottom; when measuring, it runs to
        // the end.
        if (!measure && penY > rect.bottom) break;
        if (wrap && c == u'\n') {
            penX = x;
            penY += size;
            continue;
        }
        // CR is always skipped, and tab only when wrapping. Unknown glyphs are skipped and do not
        // advance the pen.
        if (c == u'\r' || (wrap && c == u'\t') || !LookUpGlyph(c, glyph)) continue;
        // Unwrapped text stops at the right edge instead of drawing past it.
        if (penX >= rect.right) break;
        if (wrap) {
            const double u = std::max(penX, double(rect.left));
            // The glyph that would reach the right edge moves to the next line, back at the start
            // x, and is drawn there.
            if (u + glyph.advanceX >= rect.right) {
                penX = x;
                penY += size;
            } else {
                penX = u;
            }
        }
        // Glyph origins are rounded to whole pixels.
        if (visible) RenderGlyph(std::floor(penX + 0.5), std::floor(penY + 0.5), m_agg->solid);
        penX += glyph.advanceX;
        penY += glyph.advanceY;
    }
    // Returns how far the pen moved down: 0 for one line, plus one line height per wrap or
    // newline.
    return static_cast<float>(penY - y);
}
