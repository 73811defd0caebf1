#include "uikit/Fonts.h"

// AGG's glyph cache checks its glyph pointer in a way the optimiser cannot follow.
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <agg_font_cache_manager.h>
#include <agg_font_freetype.h>

#include <memory>
#include <string>

#include "uikit/Paths.h"
#include "uikit/XDC.h"

namespace xdc {

namespace {

using Engine = agg::font_engine_freetype_int32;
using CacheManager = agg::font_cache_manager<Engine>;
constexpr unsigned kMaxFonts = 32;

struct FontState {
    Engine engine{kMaxFonts};
    CacheManager cache{engine, kMaxFonts};
    const agg::glyph_cache* glyph = nullptr;
    bool loaded = false;
    bool initialised = false;
};

std::unique_ptr<FontState>& State() {
    static std::unique_ptr<FontState> state;
    return state;
}

}  // namespace

bool LoadFontFile(const char* path) {
    auto& state = State();
    if (!state) state = std::make_unique<FontState>();
    if (!path || !FileExists(path)) return false;
    state->loaded = state->engine.load_font(path, 0, agg::glyph_ren_agg_gray8);
    if (state->loaded) state->engine.flip_y(true);
    return state->loaded;
}

void SetGlyphSize(double height, double width) {
    auto& state = State();
    if (!state || !state->loaded) return;
    state->engine.height(height);
    state->engine.width(width);
}

bool LookUpGlyph(unsigned code, GlyphMetrics& metrics) {
    auto& state = State();
    if (!state || !state->loaded) return false;
    const agg::glyph_cache* glyph = state->cache.glyph(code);
    if (!glyph || glyph->glyph_index == 0) return false;
    state->glyph = glyph;
    const bool hasInk = glyph->data_size > 0 && glyph->bounds.x1 <= glyph->bounds.x2;
    metrics = GlyphMetrics{glyph->advance_x, glyph->advance_y, hasInk ? glyph->bounds.y2 : 0, hasInk};
    return true;
}

void RenderGlyph(double x, double y, RendererAA& renderer) {
    auto& state = State();
    if (!state || !state->glyph || state->glyph->data_type != agg::glyph_data_gray8) return;
    // A blank glyph has no scanlines; its empty box must not be moved.
    if (state->glyph->data_size == 0 || state->glyph->bounds.x1 > state->glyph->bounds.x2) return;
    state->cache.init_embedded_adaptors(state->glyph, x, y);
    agg::render_scanlines(state->cache.gray8_adaptor(), state->cache.gray8_scanline(), renderer);
}

}  // namespace xdc

// The font file: the user's own "USER/FONT/font.dat" when present, else the one
// shipped beside the skin ("iconc.uib", then "iconb.uib"). They are TrueType files
// whatever their names.
void InitFonts() {
    auto& state = xdc::State();
    if (state && state->initialised) return;
    if (!state) state = std::make_unique<xdc::FontState>();
    state->initialised = true;

    std::string chosen = ProgramPath("\\USER\\FONT\\font.dat");
    if (!FileExists(chosen.c_str())) chosen = std::string(ImagePath("")) + "/iconc.uib";
    if (xdc::LoadFontFile(chosen.c_str())) return;
    xdc::LoadFontFile(ImagePath("\\iconb.uib"));
}

void FreeFonts() { xdc::State().reset(); }

bool FontsLoaded() {
    const auto& state = xdc::State();
    return state && state->loaded;
}
