/*
 * Draws the icon with XDC into a 32 x 32 buffer of three bytes per pixel, then repacks each pixel
 * into one opaque 32-bit value.
 */
#include "frame/WindowIcon.h"

#include <vector>

#include "uikit/XDC.h"

platform::WindowIcon MakeWindowIcon() {
    constexpr int kSize = 32;
    const int stride = kSize * 3;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(stride) * kSize, 0);
    std::vector<unsigned char*> rows(kSize);
    for (int y = 0; y < kSize; ++y) rows[static_cast<std::size_t>(y)] = pixels.data() + y * stride;
    XDC dc;
    dc.AttachSurface(pixels.data(), rows.data(), kSize, kSize);
    dc.SetLine(2, 0xFFFFFFFF);
    dc.RoundRect(XRECT{0, 0, kSize, kSize}, 0, 6, 6, 6, 6, 0xFF8A5A2E, 0, 0);
    dc.SetLine(4, 0xFFFFFFFF);
    // Left stroke up, diagonal down to the lower right, right stroke up: the N.
    const XPOINT letter[] = {{9, 24}, {9, 8}, {23, 24}, {23, 8}};
    dc.Polyline(letter, 4);
    dc.Detach();
    platform::WindowIcon icon;
    icon.width = icon.height = kSize;
    icon.argb.resize(kSize * kSize);
    // Byte 2 of each pixel goes to bits 16-23 and byte 0 to bits 0-7, so the surface is read as
    // blue, green, red; alpha is always 0xFF.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const unsigned char* p = rows[static_cast<std::size_t>(y)] + x * 3;
            icon.argb[static_cast<std::size_t>(y * kSize + x)] = 0xFF000000u | (unsigned{p[2]} << 16) | (unsigned{p[1]} << 8) | p[0];
        }
    return icon;
}
