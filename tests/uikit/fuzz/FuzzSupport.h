#pragma once
// What every fuzz target does with a picture it got: read each stored row to its end
// and draw it, whole and as clipped cells, into a small canvas with both drawing modes,
// so that a row table or size that does not match the pixel block shows up at once.
#include <cstddef>

#include "tests/uikit/ImageFixtures.h"
#include "uikit/XBMP.h"
#include "uikit/XDC.h"
#include "uikit/XIMAGE.h"

namespace fuzz {

inline unsigned TouchRows(const XIMAGE& image) {
    if (!image.pixels) return 0;
    const std::size_t stride = DibStride(image.width, image.bitsPerPixel);
    unsigned char** rows = ImageRows(image);
    unsigned sum = 0;
    for (int y = 0; y < image.height; ++y)
        for (std::size_t k = 0; k < stride; ++k) sum += rows[y][k];
    return sum;
}

inline void DrawEveryWay(XBMP& bitmap) {
    static fixture::Canvas canvas(40, 30);
    XDC dc;
    dc.AttachSurface(canvas.bits.data(), canvas.rows.data(), canvas.width, canvas.height);
    bitmap.Draw(&dc, 0, 0, 0, 0, XBMP_MODE_COPY);
    bitmap.Draw(&dc, -10, -10, 1, 0, XBMP_MODE_KEY);
    bitmap.Draw(&dc, 35, 25, 0, 1, XBMP_MODE_COPY, 7, 9, 3, 2);
    bitmap.DrawPart(&dc, 5, 5, 0, 0, XBMP_MODE_KEY, 1, 1);
    const XRECT rect{-3, 4, 38, 20};
    bitmap.DrawThreePart(&dc, &rect, XBMP_MODE_COPY);
}

// Takes over a decoded picture (freed when the bitmap unloads) and draws it.
inline void DrawOwnedImage(const XIMAGE& image, std::uint32_t colorKey) {
    XBMP bitmap;
    bitmap.m_image = image;
    bitmap.m_state = XBMP_STATE_PNG;
    bitmap.m_cellWidth = image.width > 2 ? image.width / 3 : image.width;
    bitmap.m_cellHeight = image.height > 1 ? image.height / 2 : image.height;
    bitmap.m_colorKey = colorKey;
    DrawEveryWay(bitmap);
}

// What every decoder target does with a decoder's answer: a failure must leave no
// pixels behind; a picture is read row by row and drawn.
inline int CheckDecoded(bool decoded, const XIMAGE& image, std::uint32_t colorKey) {
    if (!decoded) {
        if (image.pixels) __builtin_trap();
        return 0;
    }
    volatile unsigned sink = TouchRows(image);
    (void)sink;
    DrawOwnedImage(image, colorKey);
    return 0;
}

}  // namespace fuzz
