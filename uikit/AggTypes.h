#pragma once
// The AGG pieces the drawing context is built from.
#include <agg_basics.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_bin.h>
#include <agg_scanline_u.h>

#include <cstdint>

namespace xdc {

// Blending of a colour over a surface pixel: a = alpha x (coverage + 1) / 256, then
// d = d + ((c - d) x a >> 8) per channel (full coverage of an opaque colour copies).
struct Blender {
    using color_type = agg::rgba8;
    using order_type = agg::order_bgr;
    using value_type = agg::int8u;
    using calc_type = agg::int32u;
    using long_type = agg::int32;

    static AGG_INLINE void blend_pix(value_type* p, value_type cr, value_type cg, value_type cb, value_type alpha,
                                     agg::cover_type cover) {
        blend_pix(p, cr, cg, cb, static_cast<value_type>((unsigned{alpha} * (unsigned{cover} + 1)) >> 8));
    }
    static AGG_INLINE void blend_pix(value_type* p, value_type cr, value_type cg, value_type cb, value_type alpha) {
        Mix(p[order_type::R], cr, alpha);
        Mix(p[order_type::G], cg, alpha);
        Mix(p[order_type::B], cb, alpha);
    }
    static AGG_INLINE void Mix(value_type& d, value_type c, value_type a) {
        d = static_cast<value_type>(d + (((int{c} - int{d}) * int{a}) >> 8));
    }
};

using PixFmt = agg::pixfmt_alpha_blend_rgb<Blender, agg::rendering_buffer, 3>;
using RendererBase = agg::renderer_base<PixFmt>;
using RendererAA = agg::renderer_scanline_aa_solid<RendererBase>;
using RendererBin = agg::renderer_scanline_bin_solid<RendererBase>;
using Rasterizer = agg::rasterizer_scanline_aa<>;

// The one scanline rasterizer that all drawing shares (with its gamma).
Rasterizer& SharedRasterizer();

inline agg::rgba8 ToAgg(std::uint32_t color) {
    return agg::rgba8(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF, color >> 24);
}

}  // namespace xdc
