#pragma once
#include <cstdint>

#include "uikit/AggTypes.h"

namespace xdc {

// One glyph as the layout needs it.
struct GlyphMetrics {
    double advanceX;
    double advanceY;
    int bottom;   // lowest row of the glyph box, positive below the baseline
    bool hasInk;  // false for blank glyphs such as the space, which have no box
};

// Sets the engine's glyph height and width in pixels (no font: nothing).
void SetGlyphSize(double height, double width);
// The glyph of a UTF-16 code; false when no font is loaded or the font lacks it.
bool LookUpGlyph(unsigned code, GlyphMetrics& metrics);
// Renders the last glyph looked up with its origin at (x, y), as 8-bit coverage
// blended in `color`.
void RenderGlyph(double x, double y, RendererAA& renderer);

// Loads a TrueType font file (face 0, 8-bit grey glyphs); false when it is missing
// or not a font.
bool LoadFontFile(const char* path);

}  // namespace xdc
