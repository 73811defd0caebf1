#pragma once
#include <cstdint>

#include "uikit/AggTypes.h"

namespace xdc {

// The process-wide vertical gradient: a 256-colour table, a 256-entry ramp into it,
// a transform and a range (-1: the shape's own top and bottom).
void SetGradient(double scaleX, double scaleY, double angle, std::uint32_t start, std::uint32_t end, int rampStart,
                 int rampEnd);
void SetGradientRange(int top, int bottom);
// The colour at ramp position p (0..255): table[ramp[p]].
agg::rgba8 GradientColor(int position);

// Fills what the rasterizer holds with the gradient, mapped between the range (or
// the shape's top and bottom), reflected outside it, evaluated at 1/16 pixel.
void FillWithGradient(Rasterizer& rasterizer, RendererBase& renderer, int shapeLeft, int shapeTop, int shapeBottom);

}  // namespace xdc
