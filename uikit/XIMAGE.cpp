/*
 * Sizes and locates the parts of an XIMAGE pixel block: row stride and size limits, allocation
 * with malloc and free, and where the row-pointer table, the optional BMP header and the first row
 * lie in the block. CheckRowTable combines ImageFirstRow and DibStride to rebuild row pointers
 * that no longer point into the block.
 */
#include "uikit/XIMAGE.h"

#include <cstdlib>
#include <cstring>

#include "uikit/BmpFormat.h"

std::size_t DibStride(std::int64_t width, int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1: case 4: case 8: case 16: case 24: case 32: case 48: case 64: break;
        default: return 0;
    }
    if (width <= 0 || width > kMaxImageSide * 8) return 0;
    // Rounds the row's bit count up to whole 32-bit words, then turns words into bytes: width 3 at
    // 24 bits gives (72 + 31) / 32 = 3 words, so 12 bytes.
    return static_cast<std::size_t>((width * bitsPerPixel + 31) / 32 * 4);
}

bool ImageSizeAcceptable(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

unsigned char* AllocPixelBlock(std::size_t size) { return static_cast<unsigned char*>(std::malloc(size)); }

void FreePixelBlock(unsigned char* block) { std::free(block); }

void FreeImage(XIMAGE& image) {
    FreePixelBlock(image.pixels);
    image = XIMAGE{};
}

unsigned char** ImageRows(const XIMAGE& image) { return reinterpret_cast<unsigned char**>(image.pixels); }

const unsigned char* ImageBmpHeader(const XIMAGE& image) {
    if (!image.pixels || !image.hasBmpHeader) return nullptr;
    return image.pixels + static_cast<std::size_t>(image.height) * sizeof(unsigned char*);
}

unsigned char* ImageFirstRow(const XIMAGE& image) {
    unsigned char* behindTable = image.pixels + static_cast<std::size_t>(image.height) * sizeof(unsigned char*);
    if (!image.hasBmpHeader) return behindTable;
    return behindTable + BmpRowsOffset(behindTable);
}

void CheckRowTable(XIMAGE& image) {
    if (!image.pixels || image.height <= 0) return;
    unsigned char** rows = ImageRows(image);
    unsigned char* first = ImageFirstRow(image);
    // A matching first pointer is taken to mean the whole table is current; otherwise rows are
    // assumed to follow one another at DibStride bytes from the first row.
    if (rows[0] == first) return;
    const std::size_t stride = DibStride(image.width, image.bitsPerPixel);
    for (std::int32_t k = 0; k < image.height; ++k) rows[k] = first + static_cast<std::size_t>(k) * stride;
}
