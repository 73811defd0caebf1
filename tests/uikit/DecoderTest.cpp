/*
 * Checks the image decoders: PNG, JPEG and BMP data, built in memory by fixtures or by hand, is
 * decoded into an XIMAGE, drawn onto a black canvas with BlitImage and compared pixel by pixel.
 * Damaged inputs must fail with no pixels left in the image. Each successful decode is released
 * with FreeImage before the image is reused. BMP goes through LoadBmp, which takes a fixed-size
 * head of the file plus a reader callback for the rest; DecodeBmpBytes imitates that reader from a
 * string.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "tests/TestSupport.h"
#include "tests/uikit/ImageFixtures.h"
#include "uikit/ImageDecoders.h"
#include "uikit/PixelLoops.h"

namespace {

using fixture::Picture;
using fixture::Rgba;

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Decodes, draws the whole picture onto black with the format's loop and returns the
// B, G, R of (x, y).
std::vector<int> DrawnPixel(const XIMAGE& image, int x, int y) {
    // The canvas is exactly the image's size and the whole image is blitted at its origin, so (x,
    // y) in the canvas is (x, y) in the picture.
    fixture::Canvas canvas(image.width, image.height);
    BlitImage(image, canvas.rows.data(), 0, 0, image.width, image.height, 0, 0, 0, 0);
    return canvas.At(x, y);
}

struct PngCase {
    const char* name;
    std::string png;
    int format;
    // An empty vector skips the pixel check. With the alpha formats a full 255 at full opacity
    // comes out as 254, as the rgba, grey-with-alpha and palette cases expect.
    std::vector<int> bgrAt10;  // drawn at (1, 0) over black
};

TEST(PngDecoderTest, EveryColourTypeComesOutAsRgbOrRgba) {
    const std::vector<PngCase> cases = {
        {"rgb", fixture::RawPng(2, 1, PNG_COLOR_TYPE_RGB, 8, {std::string("\x10\x20\x30\x40\x50\x60", 6)}),
         XBMP_FORMAT_RGB24, {0x60, 0x50, 0x40}},
        {"rgba", fixture::RawPng(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {std::string("\0\0\0\0\xff\x00\x00\xff", 8)}),
         XBMP_FORMAT_RGBA32, {0, 0, 254}},
        {"grey", fixture::RawPng(2, 1, PNG_COLOR_TYPE_GRAY, 8, {std::string("\x00\x80", 2)}), XBMP_FORMAT_RGB24,
         {0x80, 0x80, 0x80}},
        {"grey 1-bit", fixture::RawPng(2, 1, PNG_COLOR_TYPE_GRAY, 1, {std::string("\x40", 1)}), XBMP_FORMAT_RGB24,
         {255, 255, 255}},
        {"grey with alpha", fixture::RawPng(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {std::string("\x00\x00\xff\xff", 4)}),
         XBMP_FORMAT_RGBA32, {254, 254, 254}},
        {"16-bit rgb", fixture::RawPng(1, 1, PNG_COLOR_TYPE_RGB, 16, {std::string("\x12\x34\x56\x78\x9a\xbc", 6)}),
         XBMP_FORMAT_RGB24, {}},
        {"palette with transparency",
         fixture::RawPng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {std::string("\x00\x01", 2)},
                         {{255, 0, 0}, {0, 0, 255}}, {0, 255}),
         XBMP_FORMAT_RGBA32, {254, 0, 0}},
    };
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty string means the fixture could not build the PNG, which would make the decode
        // check meaningless.
        ASSERT_FALSE(c.png.empty());
        XIMAGE image{};
        ASSERT_TRUE(DecodePng(Bytes(c.png), c.png.size(), image));
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.bitsPerPixel, c.format == XBMP_FORMAT_RGBA32 ? 32 : 24);
        // The 16-bit case only checks that its samples come out as 24-bit RGB, not the drawn
        // values.
        if (!c.bgrAt10.empty()) {
            EXPECT_EQ(DrawnPixel(image, 1, 0), c.bgrAt10);
        }
        FreeImage(image);
    }
}

// A PNG whose header claims the given size (with a correct checksum).
std::string PngClaiming(std::uint32_t width, std::uint32_t height) {
    std::string png = fixture::RawPng(1, 1, PNG_COLOR_TYPE_RGB, 8, {std::string(3, '\0')});
    // Offset 12 is the IHDR chunk's type, after the 8-byte signature and 4-byte length, so width
    // sits at +4 and height at +8, both big-endian as PNG stores them.
    auto* ihdr = reinterpret_cast<unsigned char*>(png.data()) + 12;
    WriteLe32(ihdr + 4, 0), WriteLe32(ihdr + 8, 0);
    for (int i = 0; i < 4; ++i) ihdr[4 + i] = static_cast<unsigned char>(width >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) ihdr[8 + i] = static_cast<unsigned char>(height >> (24 - 8 * i));
    // The CRC covers the 4-byte type and the 13 header bytes, 17 in all, and is stored right after
    // them at offset 29. Without it the decoder would reject the file for its checksum, not for
    // its size.
    const uLong crc = crc32(0, ihdr, 17);
    for (int i = 0; i < 4; ++i) ihdr[17 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
    return png;
}

TEST(PngDecoderTest, DamagedPngsFailCleanly) {
    Picture picture(8, 8, [](int x, int y) { return Rgba{static_cast<unsigned char>(x * 30), static_cast<unsigned char>(y * 30), 7, 255}; });
    const std::string good = fixture::Png(picture);
    std::string badSignature = good;
    badSignature[1] = 'Q';
    std::string badCrc = good;
    // Byte 29 is the first byte of the IHDR checksum, so only the checksum is wrong.
    badCrc[29] ^= 0x55;
    // 100000 by 100000 is 10^10 pixels, beyond any 32-bit count; 8000 by 8000 is 64,000,000
    // pixels, which fits in 32 bits but must still be refused.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"seven bytes", good.substr(0, 7)}, {"wrong signature", badSignature}, {"cut in the header", good.substr(0, 30)},
        {"cut in the data", good.substr(0, good.size() - 16)}, {"bad header checksum", badCrc},
        {"absurd size", PngClaiming(100000, 100000)}, {"too many pixels", PngClaiming(8000, 8000)}};
    for (const auto& [name, data] : cases) {
        // Prefilled with non-zero fields so the width check proves that a failed decode resets the
        // image, not merely leaves it untouched.
        XIMAGE image{1, 1, 1, 1, 1, nullptr};
        EXPECT_FALSE(DecodePng(Bytes(data), data.size(), image)) << name;
        EXPECT_EQ(image.pixels, nullptr) << name;
        EXPECT_EQ(image.width, 0) << name;
    }
    XIMAGE image{};
    // A null buffer with a non-zero size must fail without being read.
    EXPECT_FALSE(DecodePng(nullptr, 100, image));
    EXPECT_FALSE(DecodePngFile("/nonexistent/x.png", image));
}

TEST(JpegDecoderTest, ColourAndGreyComeOutAsRgb) {
    // One flat colour, so every pixel should be near it; JPEG is lossy, hence the tolerance of 4.
    Picture picture(16, 8, [](int, int) { return Rgba{200, 100, 50, 255}; });
    XIMAGE image{};
    const std::string jpeg = fixture::Jpeg(picture);
    ASSERT_TRUE(DecodeJpeg(Bytes(jpeg), jpeg.size(), image));
    EXPECT_EQ(image.format, XBMP_FORMAT_RGB24);
    EXPECT_EQ(image.bitsPerPixel, 24);
    const std::vector<int> bgr = DrawnPixel(image, 5, 5);
    EXPECT_NEAR(bgr[0], 50, 4);
    EXPECT_NEAR(bgr[1], 100, 4);
    EXPECT_NEAR(bgr[2], 200, 4);
    FreeImage(image);

    // A one-channel JPEG still comes out as 24-bit, with B, G and R equal.
    const std::string grey = fixture::GreyJpeg(4, 4, 0x60);
    ASSERT_FALSE(grey.empty());
    ASSERT_TRUE(DecodeJpeg(Bytes(grey), grey.size(), image));
    EXPECT_EQ(image.bitsPerPixel, 24);
    const std::vector<int> g = DrawnPixel(image, 1, 1);
    EXPECT_EQ(g[0], g[1]);
    EXPECT_EQ(g[1], g[2]);
    FreeImage(image);
}

TEST(JpegDecoderTest, DamagedJpegsFailWithoutEndingTheProcess) {
    Picture picture(64, 64, [](int x, int y) { return Rgba{static_cast<unsigned char>(x * 4), static_cast<unsigned char>(y * 4), 9, 255}; });
    const std::string good = fixture::Jpeg(picture);
    std::string noMarker = good;
    // Zeroing the first byte breaks the start-of-image marker.
    noMarker[0] = 0;
    std::string badTable = good;
    // Bytes 20 to 199 are overwritten with 0xFF, stopping at the end of a shorter stream.
    for (std::size_t i = 20; i < 200 && i < badTable.size(); ++i) badTable[i] = static_cast<char>(0xFF);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"one byte", good.substr(0, 1)}, {"no start marker", noMarker}, {"cut in the header", good.substr(0, 60)},
        {"cut in the scan", good.substr(0, good.size() / 2)}, {"garbled tables", badTable}};
    for (const auto& [name, data] : cases) {
        XIMAGE image{};
        EXPECT_FALSE(DecodeJpeg(Bytes(data), data.size(), image)) << name;
        EXPECT_EQ(image.pixels, nullptr) << name;
    }
}

// A BMP of `bits` bits per pixel, 2 x 2, with the given palette and rows as stored.
std::string HandBmp(int bits, const std::vector<std::uint32_t>& palette, const std::string& rows, int height = 2,
                    std::uint32_t compression = 0, std::uint32_t gap = 0) {
    // Pixel data starts after the 14-byte file header, the 40-byte info header, 4 bytes per
    // palette entry and the gap. For the 8-bit case, two entries and a gap of 6 give 54 + 8 + 6 =
    // 68, written as the data offset; the file size is 68 plus the rows.
    const std::size_t off = 54 + palette.size() * 4 + gap;
    std::string out(off, '\0');
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    p[0] = 'B', p[1] = 'M';
    WriteLe32(p + 2, static_cast<std::uint32_t>(off + rows.size()));
    WriteLe32(p + 10, static_cast<std::uint32_t>(off));
    WriteLe32(p + 14, 40);
    // The width is always 2; only the height varies, and its sign decides row order.
    WriteLe32(p + 18, 2);
    WriteLe32(p + 22, static_cast<std::uint32_t>(height));
    WriteLe16(p + 26, 1);
    WriteLe16(p + 28, static_cast<std::uint32_t>(bits));
    WriteLe32(p + 30, compression);
    // The colours-used field is the palette's length, which the damaged cases later overwrite.
    WriteLe32(p + 46, static_cast<std::uint32_t>(palette.size()));
    for (std::size_t i = 0; i < palette.size(); ++i) WriteLe32(p + 54 + 4 * i, palette[i]);
    return out + rows;
}

XIMAGE DecodeBmpBytes(const std::string& data, bool& ok) {
    XIMAGE image{};
    std::string padded = data;
    // LoadBmp always gets at least kBmpProbeSize bytes of head; zero padding stands in for a short
    // file. The size passed is what lies beyond the probe, 0 when nothing does.
    if (padded.size() < kBmpProbeSize) padded.resize(kBmpProbeSize);
    std::size_t at = kBmpProbeSize;
    ok = LoadBmp(Bytes(padded), data.size() > kBmpProbeSize ? data.size() - kBmpProbeSize : 0,
                 [&](unsigned char* target, std::size_t size) {
                     // The reader continues at offset kBmpProbeSize and refuses to read past the
                     // real data, so a file cut short shows as a failed read.
                     if (at + size > data.size()) return false;
                     std::memcpy(target, data.data() + at, size);
                     at += size;
                     return true;
                 },
                 image);
    return image;
}

TEST(BmpDecoderTest, EveryBitCountDrawsItsColours) {
    // Bottom row first; the top-left pixel is the colour checked.
    struct Case {
        const char* name;
        std::string bmp;
        int format;
        std::vector<int> topLeft, bottomRight;
    };
    // Rows are stored bottom row first and padded to four bytes, so a 24-bit row of two pixels is
    // 6 bytes plus 2 of padding. The top-left pixel comes from the second stored row.
    const std::vector<Case> cases = {
        {"1 bit", HandBmp(1, {0x000000, 0x00FF8000}, std::string("\x00\0\0\0\x80\0\0\0", 8)), XBMP_FORMAT_PAL8,
         {0x00, 0x80, 0xFF}, {0, 0, 0}},
        {"4 bits", HandBmp(4, {0x112233, 0x445566, 0x778899}, std::string("\x01\0\0\0\x20\0\0\0", 8)),
         XBMP_FORMAT_PAL8, {0x99, 0x88, 0x77}, {0x66, 0x55, 0x44}},
        {"8 bits, palette gap", HandBmp(8, {0x0000FF, 0x00FF00}, std::string("\x00\x00\0\0\x01\x00\0\0", 8), 2, 0, 6),
         XBMP_FORMAT_PAL8, {0, 0xFF, 0}, {0xFF, 0, 0}},
        {"16 bits", HandBmp(16, {}, std::string("\x00\x00\x1f\x00\x00\x7c\x00\x00", 8)), XBMP_FORMAT_RGB555,
         {0, 0, 0xF8}, {0xF8, 0, 0}},
        {"24 bits", HandBmp(24, {}, std::string("\x01\x02\x03\x04\x05\x06\0\0\x07\x08\x09\x0a\x0b\x0c\0\0", 16)),
         XBMP_FORMAT_BGR, {7, 8, 9}, {4, 5, 6}},
        {"32 bits", HandBmp(32, {}, std::string("\x01\x02\x03\0\x04\x05\x06\0\x07\x08\x09\0\x0a\x0b\x0c\0", 16)),
         XBMP_FORMAT_BGR, {7, 8, 9}, {4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        XIMAGE image = DecodeBmpBytes(c.bmp, ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(image.format, c.format);
        // Every BMP decode is expected to mark the image as coming from a BMP header.
        EXPECT_EQ(image.hasBmpHeader, 1);
        EXPECT_EQ(DrawnPixel(image, 0, 0), c.topLeft);
        EXPECT_EQ(DrawnPixel(image, 1, 1), c.bottomRight);
        FreeImage(image);
    }
}

TEST(BmpDecoderTest, DamagedBmpsFailCleanly) {
    // Two rows of 8 bytes, the padded size of a 2-pixel 24-bit row.
    const std::string rows24(16, '\x10');
    std::string badSignature = HandBmp(24, {}, rows24);
    badSignature[1] = 'N';
    std::string hugeFileSize = HandBmp(24, {}, rows24);
    // The declared file size lies far beyond the bytes given.
    WriteLe32(reinterpret_cast<unsigned char*>(hugeFileSize.data()) + 2, 0xFFFFFFF0);
    std::string hugeWidth = HandBmp(24, {}, rows24);
    // A width of 2^30 pixels would need 3 · 2^30 bytes for one 24-bit row.
    WriteLe32(reinterpret_cast<unsigned char*>(hugeWidth.data()) + 18, 0x40000000);
    std::string tooManyColours = HandBmp(4, {1, 2}, std::string(8, '\0'));
    // 4 bits per pixel allow at most 16 colours; 17 are claimed.
    WriteLe32(reinterpret_cast<unsigned char*>(tooManyColours.data()) + 46, 17);
    std::string rowsBeforePalette = HandBmp(8, {1, 2}, std::string(8, '\0'));
    // A data offset of 54 points into the palette, which occupies bytes 54 to 61.
    WriteLe32(reinterpret_cast<unsigned char*>(rowsBeforePalette.data()) + 10, 54);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"no signature", badSignature},
        {"top-down", HandBmp(24, {}, rows24, -2)},
        {"compressed", HandBmp(8, {1}, std::string(8, '\0'), 2, 1)},
        {"48 bits", HandBmp(48, {}, std::string(32, '\0'))},
        {"file size beyond the data", hugeFileSize},
        {"absurd width", hugeWidth},
        {"more colours than the bits allow", tooManyColours},
        {"rows overlapping the palette", rowsBeforePalette},
        {"rows cut short", HandBmp(24, {}, rows24).substr(0, 60)},
        {"shorter than its headers", std::string("BM", 2)},
    };
    for (const auto& [name, data] : cases) {
        // ok starts true so that only the decoder's failure can make it false.
        bool ok = true;
        XIMAGE image = DecodeBmpBytes(data, ok);
        EXPECT_FALSE(ok) << name;
        EXPECT_EQ(image.pixels, nullptr) << name;
    }
}

TEST(BmpDecoderTest, ReadsBmpFiles) {
    test::TempDir dir("bmp");
    Picture picture(3, 2, [](int x, int) { return Rgba{static_cast<unsigned char>(x * 100), 0, 0, 255}; });
    test::WriteFile(dir / "a.bmp", fixture::Bmp(picture, 8));
    XIMAGE image{};
    ASSERT_TRUE(DecodeBmpFile((dir / "a.bmp").c_str(), image));
    EXPECT_EQ(image.format, XBMP_FORMAT_PAL8);
    // The pixel at (2, 1) has red 2 · 100 = 200, drawn as B, G, R {0, 0, 200} through the 8-bit
    // palette.
    EXPECT_EQ(DrawnPixel(image, 2, 1), (std::vector<int>{0, 0, 200}));
    FreeImage(image);
    // The first 70 bytes of a 24-bit file hold its headers but not its rows.
    test::WriteFile(dir / "short.bmp", fixture::Bmp(picture, 24).substr(0, 70));
    EXPECT_FALSE(DecodeBmpFile((dir / "short.bmp").c_str(), image));
    EXPECT_FALSE(DecodeBmpFile((dir / "none.bmp").c_str(), image));
}

}  // namespace
