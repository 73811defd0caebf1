/*
 * Keeps one process-wide gradient in a static state that SetGradient, SetGradientRange and
 * FillWithGradient all share. SetGradient builds a 256-colour table between two colours and a
 * 256-entry ramp of indices into it, and clears any range, so SetGradientRange has to be called
 * after it. FillWithGradient maps each screen pixel back into gradient space through an inverted
 * affine transform. Its span generator then reads colours through RampedColors, which calls
 * GradientColor, so fills and direct lookups give the same colours.
 */
#include "uikit/Gradient.h"

#include <agg_gradient_lut.h>
#include <agg_span_allocator.h>
#include <agg_span_gradient.h>
#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>

namespace xdc {

namespace {

// Defaults give an identity transform and no fixed range; table and ramp stay zero until
// SetGradient runs.
struct GradientState {
    agg::rgba8 table[256];
    unsigned char ramp[256];
    double scaleX = 1, scaleY = 1, angle = 0;
    int rangeTop = -1, rangeBottom = -1;
};

GradientState& State() {
    static GradientState state;
    return state;
}

// table[ramp[p]] for p in 0..255, in the form AGG's span generator wants.
struct RampedColors {
    // The generator scales a position over 0..length to 0..size()-1 before indexing, so 256
    // matches the table and ramp.
    static unsigned size() { return 256; }
    agg::rgba8 operator[](unsigned p) const { return GradientColor(static_cast<int>(p)); }
};

// Linear step from channel a to channel b over i/256, so i = 255 stops just short of b; for a = 0,
// b = 255, i = 128 gives 127.
int Channel(std::uint32_t c0, std::uint32_t c1, int shift, int i) {
    const int a = static_cast<int>((c0 >> shift) & 0xFF), b = static_cast<int>((c1 >> shift) & 0xFF);
    return a + (b - a) * i / 256;
}

}  // namespace

void SetGradient(double scaleX, double scaleY, double angle, std::uint32_t start, std::uint32_t end, int rampStart,
                 int rampEnd) {
    GradientState& s = State();
    for (int i = 0; i < 256; ++i) {
        s.table[i] = agg::rgba8(Channel(start, end, 0, i), Channel(start, end, 8, i), Channel(start, end, 16, i),
                                Channel(start, end, 24, i));
        // Slope of the ramp between its two ends: for rampStart 64 and rampEnd 191, k = 255/127,
        // so i = 128 maps to 128; equal ends make a hard step at rampStart.
        const double k = rampEnd == rampStart ? 1.0 : 255.0 / (rampEnd - rampStart);
        int value = i < rampStart ? 0 : i > rampEnd ? 255 : static_cast<int>(k * (i - rampStart));
        // Clamps to 0..255, since a ramp with rampEnd below rampStart gives a negative slope.
        s.ramp[i] = static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : value);
    }
    s.scaleX = scaleX;
    s.scaleY = scaleY;
    s.angle = angle;
    // A new gradient drops the previous range, so the shape's own top and bottom apply until
    // SetGradientRange is called again.
    s.rangeTop = s.rangeBottom = -1;
}

void SetGradientRange(int top, int bottom) {
    State().rangeTop = top;
    State().rangeBottom = bottom;
}

agg::rgba8 GradientColor(int position) {
    const GradientState& s = State();
    // Out-of-range positions are clamped, so any int is a valid argument.
    return s.table[s.ramp[position < 0 ? 0 : position > 255 ? 255 : position]];
}

void FillWithGradient(Rasterizer& rasterizer, RendererBase& renderer, int shapeLeft, int shapeTop, int shapeBottom) {
    const GradientState& s = State();
    // -1 is the "no range" marker set by SetGradient.
    const int top = s.rangeTop == -1 ? shapeTop : s.rangeTop;
    const int bottom = s.rangeBottom == -1 ? shapeBottom : s.rangeBottom;
    // At least 1, so a flat shape or an inverted range still gives the generator a positive span.
    const int length = bottom - top > 0 ? bottom - top : 1;

    // Gradient space (y from 0 at the range's top) to screen, inverted for sampling.
    agg::trans_affine toScreen = agg::trans_affine_scaling(s.scaleX, s.scaleY) * agg::trans_affine_rotation(s.angle) *
                                 agg::trans_affine_translation(shapeLeft, top);
    // Built as gradient-to-screen, then inverted, because the interpolator needs to map screen
    // pixels into gradient space.
    toScreen.invert();
    using Interpolator = agg::span_interpolator_linear<>;
    using Function = agg::gradient_reflect_adaptor<agg::gradient_y>;
    using Generator = agg::span_gradient<agg::rgba8, Interpolator, Function, RampedColors>;
    Interpolator interpolator(toScreen);
    agg::gradient_y linear;
    Function reflected(linear);
    RampedColors colors;
    // Positions 0..length span the whole colour table; the reflect adaptor mirrors positions
    // beyond the range back into it instead of clamping them.
    Generator generator(interpolator, reflected, colors, 0, length);
    agg::scanline_u8 scanline;
    // Exact zero only; any rotation at all takes the per-pixel path below.
    if (s.angle == 0) {
        // Unrotated, the ramp runs along y only: a row has one colour, the one the span
        // generator gives its first pixel, and is blended as a solid span. Most of a
        // gradient button's cost was the generator's per-pixel lookup.
        if (!rasterizer.rewind_scanlines()) return;
        // The scanline must be sized to the rasterizer's x extent before sweeping.
        scanline.reset(rasterizer.min_x(), rasterizer.max_x());
        agg::rgba8 color;
        while (rasterizer.sweep_scanline(scanline)) {
            // Samples one pixel at the row's first span, since every pixel of an unrotated row has
            // the same gradient y.
            generator.generate(&color, scanline.begin()->x, scanline.y(), 1);
            agg::render_scanline_aa_solid(scanline, renderer, color);
        }
        return;
    }
    agg::span_allocator<agg::rgba8> allocator;
    // Rotated gradients vary along the row, so every pixel is generated separately.
    agg::render_scanlines_aa(rasterizer, scanline, renderer, allocator, generator);
}

}  // namespace xdc
