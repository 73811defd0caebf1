/*
 * Builds test inputs in memory: RGBA pictures whose pixels come from a callback, PNG, BMP and JPEG
 * strings encoded from them, PNGs written row by row through libpng, byte packages in the
 * "UIB_1.2" layout, and a bottom-up 24-bit canvas for reading drawn pixels back. Picture owns its
 * pixel block and frees it in its destructor, so the encoders only borrow its image while the
 * Picture lives. RawPng and Package write bytes exactly as given, so tests can describe inputs the
 * project's own encoders would not produce.
 */
#pragma once
// Small pictures and packages for the toolkit's tests, built in memory.
#include <png.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tools/uibpack/Encoders.h"
#include "uikit/BmpFormat.h"
#include "uikit/XIMAGE.h"
#include "uikit/XRECT.h"

namespace fixture {

// Four bytes in memory order r, g, b, a; Picture copies each one whole into the pixel row.
struct Rgba {
    unsigned char r, g, b, a;
};

// An owned format 1 picture, filled by `pixel(x, y)`.
struct Picture {
    XIMAGE image{};
    Picture(int width, int height, const std::function<Rgba(int, int)>& pixel) {
        // One block holds the table of height row pointers first and the pixel rows after it, so
        // freeing the block frees both; for height 2 it is table + 2 * stride bytes.
        const std::size_t stride = DibStride(width, 32);
        const std::size_t table = static_cast<std::size_t>(height) * sizeof(unsigned char*);
        image = XIMAGE{width, height, 32, XBMP_FORMAT_RGBA32, 0, AllocPixelBlock(table + stride * height)};
        auto** rows = ImageRows(image);
        for (int y = 0; y < height; ++y) {
            // Row y starts after the pointer table, top row first.
            rows[y] = image.pixels + table + stride * y;
            for (int x = 0; x < width; ++x) {
                const Rgba c = pixel(x, y);
                std::memcpy(rows[y] + 4 * x, &c, 4);
            }
        }
    }
    ~Picture() { FreeImage(image); }
    // Copying is deleted because each copy's destructor would free the same pixel block.
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
};

inline std::string Png(const Picture& p, bool alpha = true) { return *EncodePng(p.image, alpha); }
inline std::string Bmp(const Picture& p, int bits) { return *EncodeBmp(p.image, bits); }
inline std::string Jpeg(const Picture& p) { return *EncodeJpeg(p.image, 95); }

// A one-component (grey) JPEG of one shade.
inline std::string GreyJpeg(int width, int height, unsigned char shade) {
    // One component means one byte per pixel, so each row is width bytes of the shade.
    return EncodeJpegRows(width, height, 1, 95, [&](int, unsigned char* row) { std::memset(row, shade, width); });
}

// libpng's write callback: the I/O pointer is the std::string RawPng registers, and each chunk of
// output is appended to it.
inline void AppendToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// A PNG of any colour type and depth, from rows already in that layout.
inline std::string RawPng(int width, int height, int colorType, int depth, const std::vector<std::string>& rows,
                          const std::vector<png_color>& palette = {}, const std::vector<png_byte>& trns = {}) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any error; the partial output is dropped and an empty string
    // returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToString, nullptr);
    // Without interlacing, rows go top to bottom, one per png_write_row call, each already packed
    // for colorType and depth; rows should hold height entries.
    png_set_IHDR(png, info, width, height, depth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // With a null colour pointer only the per-index alpha values are set.
    if (!trns.empty()) png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
    png_write_info(png, info);
    for (const std::string& row : rows) png_write_row(png, reinterpret_cast<png_const_bytep>(row.data()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A package in the "UIB_1.2" layout; a non-empty data block selects 16-byte entries.
struct PackageEntry {
    std::uint16_t type;
    std::string data;
    std::uint32_t declaredSize = UINT32_MAX;  // UINT32_MAX: the data's size
};

inline std::string Package(const std::vector<PackageEntry>& entries, const std::string& dataBlock = "") {
    auto put32 = [](std::string& s, std::uint32_t v) {
        unsigned char b[4];
        WriteLe32(b, v);
        s.append(reinterpret_cast<char*>(b), 4);
    };
    // With a data block each entry gains a leading word, 100 + its index, making it 16 bytes
    // instead of 12.
    const std::size_t entrySize = dataBlock.empty() ? 12 : 16;
    // The header is 28 bytes: 8 for the name with its terminating zero, then five words; two
    // entries without a data block give 28 + 2 * 12 = 52.
    const std::size_t dataOffset = 28 + entries.size() * entrySize;
    std::string out("UIB_1.2", 8);
    put32(out, 0x11111111);
    put32(out, 0x22222222);
    put32(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(dataOffset));
    put32(out, static_cast<std::uint32_t>(dataBlock.size()));
    // Entry data follows the data block in entry order, so the first offset is dataOffset +
    // dataBlock.size() and each later one adds the previous entry's real size.
    std::size_t at = dataOffset + dataBlock.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!dataBlock.empty()) put32(out, static_cast<std::uint32_t>(100 + i));
        put32(out, entries[i].type);
        put32(out, static_cast<std::uint32_t>(at));
        // declaredSize lets a test state a size different from the bytes stored; offsets still
        // advance by the real size.
        put32(out, entries[i].declaredSize == UINT32_MAX ? static_cast<std::uint32_t>(entries[i].data.size())
                                                         : entries[i].declaredSize);
        at += entries[i].data.size();
    }
    out += dataBlock;
    for (const auto& e : entries) out += e.data;
    return out;
}

// Rows for an XDC bound to a test buffer, bottom-up in memory like the surface.
struct Canvas {
    int width, height;
    std::size_t stride;
    std::vector<unsigned char> bits;
    std::vector<unsigned char*> rows;
    // Each row is 3 bytes per pixel rounded up to a multiple of 4: width 5 gives 15, rounded to
    // 16.
    Canvas(int w, int h, unsigned char fill = 0)
        : width(w), height(h), stride((static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3}),
          bits(stride * h, fill), rows(h) {
        // rows[0] points at the last row in memory, so row y counts from the top while memory runs
        // bottom-up.
        for (int y = 0; y < h; ++y) rows[y] = bits.data() + stride * (h - 1 - y);
    }
    // B, G, R of a pixel.
    std::vector<int> At(int x, int y) const { return {rows[y][3 * x], rows[y][3 * x + 1], rows[y][3 * x + 2]}; }
};

}  // namespace fixture
