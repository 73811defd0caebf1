/*
 * Writes the screen surface as an 8-bit RGB PNG through libpng, reversing each B, G, R row into
 * one reused row buffer. Library errors longjmp back to WriteRows, which then reports failure.
 * WriteSurfacePng owns the file, the library structures and the buffer, and releases them on every
 * path.
 */
#include "uikit/PngWriter.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

bool WriteRows(png_structp png, png_infop info, std::FILE* file, const SurfacePixels* pixels, png_bytep row) {
    // The jump lands here, so this frame holds only plain values whose skipped destructors cost
    // nothing; the buffer and the file live in the caller.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels->width), static_cast<png_uint_32>(pixels->height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < pixels->height; ++y) {
        const unsigned char* s = pixels->rows[y];
        for (int x = 0; x < pixels->width; ++x) {
            row[3 * x] = s[3 * x + 2];
            row[3 * x + 1] = s[3 * x + 1];
            row[3 * x + 2] = s[3 * x];
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

bool WriteSurfacePng(const SurfacePixels& pixels, const std::string& path) {
    if (!pixels.rows || pixels.width <= 0 || pixels.height <= 0) return false;
    // fclose runs when the function returns, after the library structures are destroyed.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    std::vector<unsigned char> row(static_cast<std::size_t>(pixels.width) * 3);
    const bool ok = info && WriteRows(png, info, file.get(), &pixels, row.data());
    png_destroy_write_struct(&png, info ? &info : nullptr);
    // Success also requires fflush to push the buffered bytes into the file.
    return ok && std::fflush(file.get()) == 0;
}
