#pragma once
#include <cstddef>
#include <cstdint>

// Pixel format codes of a decoded image.
enum : std::int32_t {
    XBMP_FORMAT_RGB24 = 0,   // R, G, B; top row first
    XBMP_FORMAT_RGBA32 = 1,  // R, G, B, A (255 opaque); top row first
    XBMP_FORMAT_RGB555 = 4,  // 16-bit 5-5-5, blue in the low bits; bottom row first
    XBMP_FORMAT_PAL8 = 8,    // palette index (palette entries B, G, R, unused); bottom row first
    XBMP_FORMAT_BGR = 9,     // B, G, R (24-bit) or B, G, R, unused (32-bit); bottom row first
};

// A decoded image. The record is copied by value between the skin package and the
// bitmaps; whoever decoded it owns the pixel block.
//
// The pixel block is one allocation: a table of `height` row pointers, then (only
// with hasBmpHeader) the BMP info header and its palette, then the rows. Row pointer
// k points at the k-th stored row.
struct XIMAGE {
    std::int32_t width;
    std::int32_t height;
    std::int32_t bitsPerPixel;
    std::int32_t format;
    std::int16_t hasBmpHeader;
    unsigned char* pixels;
};

// Bytes per stored row: width x bits rounded up to 32 bits, for 1, 4, 8, 16, 24, 32,
// 48 or 64 bits per pixel; 0 for any other bit count or a size that does not fit.
std::size_t DibStride(std::int64_t width, int bitsPerPixel);

// Largest picture the decoders accept; anything bigger is treated as damaged.
inline constexpr std::int64_t kMaxImageSide = 8192;
inline constexpr std::int64_t kMaxImagePixels = 16 * 1024 * 1024;
bool ImageSizeAcceptable(std::int64_t width, std::int64_t height);

// Allocation of pixel blocks; every block of an XIMAGE is freed with FreePixelBlock.
unsigned char* AllocPixelBlock(std::size_t size);
void FreePixelBlock(unsigned char* block);

// Frees the image's pixel block and zeroes the whole record.
void FreeImage(XIMAGE& image);

unsigned char** ImageRows(const XIMAGE& image);
// The BMP info header inside the block (only with hasBmpHeader), else null.
const unsigned char* ImageBmpHeader(const XIMAGE& image);
// Where the first stored row lies for this block's layout.
unsigned char* ImageFirstRow(const XIMAGE& image);
// Rebuilds the row table from the block's own address when its first pointer does
// not point at the first row (the block was moved or copied).
void CheckRowTable(XIMAGE& image);
