// Writes small valid inputs for the fuzz targets: DIR/png, DIR/jpeg, DIR/bmp and DIR/uib.
// uikit_fuzz_seeds DIR
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/uikit/ImageFixtures.h"
#include "uikit/UIB_READER.h"

namespace {

// Creates the parent folders first, then writes the bytes in binary mode so nothing is translated.
void Write(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

// Every value fits in a byte over the 6 × 5 picture (x × 40 ≤ 200, y × 50 ≤ 200), and column 0 is
// fully transparent, so alpha handling gets exercised.
fixture::Rgba Shade(int x, int y) {
    return {static_cast<unsigned char>(x * 40), static_cast<unsigned char>(y * 50), 90,
            static_cast<unsigned char>(x == 0 ? 0 : 255)};
}

}  // namespace

int main(int argc, char** argv) {
    // Any other argument count prints the usage and exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: uikit_fuzz_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const fixture::Picture picture(6, 5, Shade);

    Write(dir / "png/rgba.png", fixture::Png(picture));
    Write(dir / "png/rgb.png", fixture::Png(picture, false));
    // Two rows of three 8-bit grey samples for the 3 × 2 picture.
    const std::vector<std::string> grey = {std::string("\x00\x55\xaa", 3), std::string("\xff\x10\x20", 3)};
    Write(dir / "png/grey.png", fixture::RawPng(3, 2, PNG_COLOR_TYPE_GRAY, 8, grey));
    // At 4 bits each row packs four palette indexes into two bytes. The four palette colours come
    // with one transparency entry.
    const std::vector<std::string> indexes = {std::string("\x01\x23", 2), std::string("\x32\x10", 2)};
    Write(dir / "png/palette4.png",
          fixture::RawPng(4, 2, PNG_COLOR_TYPE_PALETTE, 4, indexes, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}},
                          {128}));
    // At 16 bits, two samples (grey and alpha) × 2 bytes × 2 pixels = 8 bytes per row.
    const std::vector<std::string> greyAlpha16 = {std::string(8, '\x7f'), std::string(8, '\x01')};
    Write(dir / "png/grey-alpha16.png", fixture::RawPng(2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 16, greyAlpha16));

    Write(dir / "jpeg/rgb.jpg", fixture::Jpeg(picture));
    Write(dir / "jpeg/grey.jpg", fixture::GreyJpeg(9, 7, 120));

    for (int bits : {8, 16, 24})
        Write(dir / ("bmp/bits" + std::to_string(bits) + ".bmp"), fixture::Bmp(picture, bits));

    // One entry of each image type, with two BMP bit depths, so the package fuzzer starts from
    // every decoder path.
    const std::vector<fixture::PackageEntry> entries = {{UIB_TYPE_PNG, fixture::Png(picture)},
                                                        {UIB_TYPE_JPEG, fixture::Jpeg(picture)},
                                                        {UIB_TYPE_BMP, fixture::Bmp(picture, 8)},
                                                        {UIB_TYPE_BMP, fixture::Bmp(picture, 16)}};
    Write(dir / "uib/short-entries.uib", fixture::Package(entries));
    // The same entries, built with an extra block of two NUL-terminated names.
    Write(dir / "uib/long-entries.uib", fixture::Package(entries, std::string("a.png\0b.jpg\0", 12)));
    std::printf("seeds written to %s\n", dir.c_str());
    return 0;
}
