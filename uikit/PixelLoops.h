#pragma once
#include <cstdint>

#include "uikit/XIMAGE.h"

// One already clipped copy of an image rectangle into 24-bit B, G, R rows (top row
// first): `width` x `height` pixels from (sourceX, sourceY) of the image, counted from
// its top row, to (destX, destY). `mode` and the COLORREF `colorKey` as for XBMP.
void BlitImage(const XIMAGE& image, unsigned char* const* destRows, int destX, int destY, int width, int height,
               int sourceX, int sourceY, int mode, std::uint32_t colorKey);
