/*
 * Copies a clipped image rectangle into 24-bit B, G, R destination rows, one row at a time.
 * BlitImage looks up the palette once, then for each row finds the source row counted from the top
 * and hands it to the loop for its format. Keyed loops leave a destination pixel untouched where
 * the source matches the colour key.
 */
#include "uikit/PixelLoops.h"

#include "uikit/BmpFormat.h"

namespace {

struct Key {
    unsigned r, g, b;
    // A COLORREF holds red in the low byte; e.g. 0x000800FF gives r 255, g 0, b 8, and To555 then
    // gives 31 << 10 | 1 = 31745.
    explicit Key(std::uint32_t colorRef) : r(colorRef & 0xFF), g((colorRef >> 8) & 0xFF), b((colorRef >> 16) & 0xFF) {}
    std::uint16_t To555() const { return static_cast<std::uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)); }
    // The arguments come in source byte order, blue first.
    bool Matches(unsigned blue, unsigned green, unsigned red) const { return red == r && green == g && blue == b; }
};

// Row `r` of the picture as seen from the top.
const unsigned char* SourceRow(const XIMAGE& image, int r) {
    unsigned char** rows = ImageRows(image);
    // Only the RGB24 and RGBA32 blocks are stored top row first; every other format is indexed
    // from the bottom.
    const bool bottomUp = image.format != XBMP_FORMAT_RGB24 && image.format != XBMP_FORMAT_RGBA32;
    return rows[bottomUp ? image.height - 1 - r : r];
}

inline void Blend(unsigned char& d, unsigned s, unsigned a) {
    // Moves d toward s by a/256 of the difference; e.g. d 0, s 255, a 128 gives 127.
    const int value = d + (((static_cast<int>(s) - d) * static_cast<int>(a)) >> 8);
    d = static_cast<unsigned char>(value);
}

void RowRgb24(const unsigned char* s, unsigned char* d, int n) {
    for (int i = 0; i < n; ++i, s += 3, d += 3) {
        // The source is R, G, B and the destination B, G, R, so the outer bytes swap.
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
    }
}

void RowRgba32(const unsigned char* s, unsigned char* d, int n) {
    for (int i = 0; i < n; ++i, s += 4, d += 3) {
        const unsigned a = s[3];
        if (a == 0) continue;
        Blend(d[0], s[2], a);
        Blend(d[1], s[1], a);
        Blend(d[2], s[0], a);
    }
}

void RowRgb555(const unsigned char* s, unsigned char* d, int n, bool keyed, std::uint16_t key) {
    for (int i = 0; i < n; ++i, s += 2, d += 3) {
        // The top bit is masked off before the key comparison, and each 5-bit field is widened by
        // a shift, so full intensity becomes 248.
        const std::uint16_t p = ReadLe16(s) & 0x7FFF;
        if (keyed && p == key) continue;
        d[0] = static_cast<unsigned char>((p & 0x1F) << 3);
        d[1] = static_cast<unsigned char>(((p >> 5) & 0x1F) << 3);
        d[2] = static_cast<unsigned char>(((p >> 10) & 0x1F) << 3);
    }
}

void RowPal8(const unsigned char* s, unsigned char* d, int n, const unsigned char* palette, unsigned entries,
             bool keyed, const Key& key) {
    static const unsigned char kBlack[4] = {0, 0, 0, 0};
    for (int i = 0; i < n; ++i, ++s, d += 3) {
        // Palette entries are four bytes each, in B, G, R order; an index past the entry count
        // reads as black.
        const unsigned char* c = *s < entries ? palette + 4u * *s : kBlack;
        if (keyed && key.Matches(c[0], c[1], c[2])) continue;
        d[0] = c[0];
        d[1] = c[1];
        d[2] = c[2];
    }
}

void RowBgr(const unsigned char* s, unsigned char* d, int n, int step, bool keyed, const Key& key) {
    for (int i = 0; i < n; ++i, s += step, d += 3) {
        if (keyed && key.Matches(s[0], s[1], s[2])) continue;
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
    }
}

}  // namespace

void BlitImage(const XIMAGE& image, unsigned char* const* destRows, int destX, int destY, int width, int height,
               int sourceX, int sourceY, int mode, std::uint32_t colorKey) {
    const Key key(colorKey);
    const std::uint16_t key555 = key.To555();
    const unsigned char* header = ImageBmpHeader(image);
    const unsigned char* palette = nullptr;
    unsigned entries = 0;
    if (image.format == XBMP_FORMAT_PAL8) {
        if (!header) return;
        const BmpInfo info = ReadBmpInfo(header);
        palette = header + info.headerSize;
        entries = BmpPaletteEntries(info);
    }
    // The source pixel size in bytes is also the BGR loop's step, so wider BGR pixels copy only
    // their first three bytes.
    const int bytes = image.bitsPerPixel / 8;
    for (int y = 0; y < height; ++y) {
        const unsigned char* s = SourceRow(image, sourceY + y) + static_cast<std::size_t>(sourceX) * bytes;
        unsigned char* d = destRows[destY + y] + static_cast<std::size_t>(destX) * 3;
        switch (image.format) {
            case XBMP_FORMAT_RGB24: RowRgb24(s, d, width); break;
            case XBMP_FORMAT_RGBA32: RowRgba32(s, d, width); break;
            case XBMP_FORMAT_RGB555: RowRgb555(s, d, width, mode != 0, key555); break;
            case XBMP_FORMAT_PAL8: RowPal8(s, d, width, palette, entries, mode != 0, key); break;
            // BGR uses the key only for mode 1, while 555 and palette images use it for any
            // nonzero mode.
            case XBMP_FORMAT_BGR: RowBgr(s, d, width, bytes, mode == 1, key); break;
            // An unknown format copies nothing.
            default: return;
        }
    }
}
