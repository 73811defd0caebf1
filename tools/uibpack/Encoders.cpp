/*
 * Turns a decoded RGB or RGBA picture into PNG, JPEG or Windows BMP bytes held in a std::string.
 * Pixels are read through PixelAt, which lays RGBA over black, except on the alpha path of PNG,
 * which copies RGBA bytes unchanged. PNG goes through libpng with a write callback that appends to
 * the output string and an error handler that longjmps back into WritePng. JPEG uses libjpeg's
 * memory destination fed by a per-row callback. BMP is laid out by hand, with ChoosePalette and
 * PaletteIndex agreeing on the 8-bit palette through a shared colour-to-slot map.
 */
#include "tools/uibpack/Encoders.h"

#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "uikit/BmpFormat.h"

namespace {

struct Rgb {
    unsigned char r, g, b;
};

// Pixel (x, y) of a format 0 or 1 picture, top row first, laid over black.
Rgb PixelAt(const XIMAGE& image, int x, int y) {
    // ImageRows gives one pointer per row; the byte layout follows format, 4 bytes per pixel for
    // RGBA32 and 3 otherwise. Alpha is applied as c*a/255, so a red of 200 at alpha 128 becomes
    // 100 and alpha 0 gives black.
    const unsigned char* row = ImageRows(image)[y];
    if (image.format == XBMP_FORMAT_RGBA32) {
        const unsigned char* p = row + 4 * x;
        return Rgb{static_cast<unsigned char>(p[0] * p[3] / 255), static_cast<unsigned char>(p[1] * p[3] / 255),
                   static_cast<unsigned char>(p[2] * p[3] / 255)};
    }
    const unsigned char* p = row + 3 * x;
    return Rgb{p[0], p[1], p[2]};
}

void AppendToString(png_structp png, png_bytep data, png_size_t length) {
    // libpng's write callback: the io pointer is the std::string that WritePng registers, so each
    // compressed chunk is appended in the order libpng emits it.
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// libpng needs an error handler that does not return; png_longjmp goes back to the setjmp in
// WritePng.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    std::fprintf(stderr, "uibpack: png: %s\n", message);
    png_longjmp(png, 1);
}

bool WritePng(png_structp png, png_infop info, std::string* out, const XIMAGE* image, bool alpha,
              unsigned char* row) {
    // An error in any libpng call below lands here through OnPngError and returns false; EncodePng
    // frees the structs on both paths.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, AppendToString, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image->width), static_cast<png_uint_32>(image->height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Level 9 is zlib's strongest compression, trading time for size.
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            // With alpha, RGBA32 bytes are copied as they are, not laid over black; p[c] is only
            // read for RGBA32 sources because the conditional skips it otherwise.
            if (alpha) {
                const unsigned char* p = ImageRows(*image)[y] + 4 * x;
                for (int c = 0; c < 4; ++c) row[4 * x + c] = image->format == XBMP_FORMAT_RGBA32 ? p[c] : 255;
                // An RGB source gets opaque alpha 255 and its colour from PixelAt.
                if (image->format != XBMP_FORMAT_RGBA32) {
                    const Rgb rgb = PixelAt(*image, x, y);
                    row[4 * x] = rgb.r, row[4 * x + 1] = rgb.g, row[4 * x + 2] = rgb.b;
                }
            } else {
                const Rgb rgb = PixelAt(*image, x, y);
                row[3 * x] = rgb.r, row[3 * x + 1] = rgb.g, row[3 * x + 2] = rgb.b;
            }
        }
        // row holds width*4 bytes, enough for either layout declared in the header.
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

// The palette of an 8-bit BMP: the picture's own colours when they fit, else a cube.
std::vector<Rgb> ChoosePalette(const XIMAGE& image, std::map<unsigned, unsigned char>& index) {
    // Collects distinct colours in first-seen order, filling index with each colour's slot. On the
    // 257th distinct colour it drops everything and returns a cube of 6*7*6 = 252 colours with
    // index left empty, which makes PaletteIndex compute cube slots instead of looking colours up.
    std::vector<Rgb> palette;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb c = PixelAt(image, x, y);
            // Packs the colour as 0xRRGGBB, the same key PaletteIndex builds.
            const unsigned key = c.r << 16 | c.g << 8 | c.b;
            if (index.count(key)) continue;
            if (palette.size() == 256) {
                index.clear();
                palette.clear();
                // Red and blue take levels 0, 51, ..., 255; green takes seven levels 0, 42, 85,
                // 127, 170, 212, 255. Blue varies fastest, so a colour's slot is r*42 + g*6 + b.
                for (int r = 0; r < 6; ++r)
                    for (int g = 0; g < 7; ++g)
                        for (int b = 0; b < 6; ++b)
                            palette.push_back(Rgb{static_cast<unsigned char>(r * 51),
                                                  static_cast<unsigned char>(g * 255 / 6),
                                                  static_cast<unsigned char>(b * 51)});
                return palette;
            }
            index[key] = static_cast<unsigned char>(palette.size());
            palette.push_back(c);
        }
    }
    return palette;
}

unsigned char PaletteIndex(const Rgb& c, const std::map<unsigned, unsigned char>& index) {
    // Every colour of a palette built from the picture is found here.
    if (const auto it = index.find(static_cast<unsigned>(c.r << 16 | c.g << 8 | c.b)); it != index.end())
        return it->second;
    // Otherwise each channel rounds to the nearest cube level: (255,128,0) gives r=(255+25)/51=5,
    // g=(128*6+127)/255=3, b=0, so slot 5*42+3*6+0 = 228.
    const int r = (c.r + 25) / 51, g = (c.g * 6 + 127) / 255, b = (c.b + 25) / 51;
    return static_cast<unsigned char>(r * 42 + g * 6 + b);
}

}  // namespace

std::optional<std::string> EncodePng(const XIMAGE& image, bool withAlpha) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, nullptr);
    // A null png struct means nothing was allocated yet; a failed info struct is handled below by
    // skipping WritePng.
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    std::string out;
    std::vector<unsigned char> row(static_cast<std::size_t>(image.width) * 4);
    const bool ok = info && WritePng(png, info, &out, &image, withAlpha, row.data());
    // Runs on success and failure alike; info is passed only when it was created.
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!ok) return std::nullopt;
    return out;
}

std::string EncodeJpegRows(int width, int height, int components, int quality,
                           const std::function<void(int y, unsigned char* row)>& fillRow) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);  // the tool may end on a library error
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    // in_color_space must be set before jpeg_set_defaults, which chooses the stored colour space
    // from it.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE limits the quantisation tables to baseline JPEG values.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * components);
    // next_scanline advances by one per write, so fillRow runs once for each y from 0 to height-1,
    // always into the same reused buffer.
    while (info.next_scanline < info.image_height) {
        fillRow(static_cast<int>(info.next_scanline), row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::optional<std::string> EncodeJpeg(const XIMAGE& image, int quality) {
    // Alpha is dropped by laying the picture over black; the result is always engaged because
    // EncodeJpegRows has no failure return.
    return EncodeJpegRows(image.width, image.height, 3, quality, [&image](int y, unsigned char* row) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb c = PixelAt(image, x, y);
            row[3 * x] = c.r, row[3 * x + 1] = c.g, row[3 * x + 2] = c.b;
        }
    });
}

std::optional<std::string> EncodeBmp(const XIMAGE& image, int bits) {
    // Any other depth yields nullopt before anything is allocated.
    if (bits != 8 && bits != 16 && bits != 24) return std::nullopt;
    std::map<unsigned, unsigned char> index;
    // Only 8-bit output gets a palette; for 16 and 24 bits it stays empty, so offBits and the
    // colours-used field come out without one.
    const std::vector<Rgb> palette = bits == 8 ? ChoosePalette(image, index) : std::vector<Rgb>{};
    const std::size_t stride = DibStride(image.width, bits);
    // offBits is where the pixel rows start: both headers, then 4 bytes per palette entry, at most
    // 256 entries or 252 for the cube.
    const std::size_t offBits = kBmpFileHeaderSize + kBmpInfoHeaderSize + palette.size() * 4;
    const std::size_t fileSize = offBits + stride * static_cast<std::size_t>(image.height);
    // Zero-filling leaves every field not written below at 0, including the compression field
    // (uncompressed), each palette entry's fourth byte and any row padding.
    std::string out(fileSize, '\0');
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    p[0] = 'B', p[1] = 'M';
    WriteLe32(p + 2, static_cast<std::uint32_t>(fileSize));
    WriteLe32(p + 10, static_cast<std::uint32_t>(offBits));
    unsigned char* h = p + kBmpFileHeaderSize;
    WriteLe32(h, kBmpInfoHeaderSize);
    WriteLe32(h + 4, static_cast<std::uint32_t>(image.width));
    // A positive height marks the rows as stored bottom-up, which the row loop below follows.
    WriteLe32(h + 8, static_cast<std::uint32_t>(image.height));
    WriteLe16(h + 12, 1);
    WriteLe16(h + 14, static_cast<std::uint32_t>(bits));
    WriteLe32(h + 20, static_cast<std::uint32_t>(stride * static_cast<std::size_t>(image.height)));
    WriteLe32(h + 32, static_cast<std::uint32_t>(palette.size()));
    for (std::size_t i = 0; i < palette.size(); ++i) {
        unsigned char* e = h + kBmpInfoHeaderSize + 4 * i;
        e[0] = palette[i].b, e[1] = palette[i].g, e[2] = palette[i].r;
    }
    for (int y = 0; y < image.height; ++y) {
        // Source row y, counted from the top, lands in file row height-1-y.
        unsigned char* row = p + offBits + static_cast<std::size_t>(image.height - 1 - y) * stride;
        for (int x = 0; x < image.width; ++x) {
            const Rgb c = PixelAt(image, x, y);
            if (bits == 24) {
                row[3 * x] = c.b, row[3 * x + 1] = c.g, row[3 * x + 2] = c.r;
            } else if (bits == 16) {
                // 5-5-5 with the top bit clear: (255,128,0) gives 31<<10 | 16<<5 | 0 = 0x7E00.
                WriteLe16(row + 2 * x, static_cast<std::uint32_t>((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3)));
            } else {
                row[x] = PaletteIndex(c, index);
            }
        }
    }
    return out;
}
