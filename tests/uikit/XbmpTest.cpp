/*
 * Tests for the bitmap class. They cover loading PNG and JPEG data from memory, load states and
 * sources, and drawing into an XDC attached to a plain canvas in copy and colour-key modes. They
 * also check alpha blending, cell selection and clipping, partial and three-part drawing, and
 * rebuilding the row table after the pixel block moves. Pictures come from fixture generators, are
 * encoded and decoded through the real loaders, and are read back from the canvas as B, G, R
 * triples.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/uikit/ImageFixtures.h"
#include "uikit/ImageDecoders.h"
#include "uikit/XBMP.h"
#include "uikit/XDC.h"

namespace {

using fixture::Canvas;
using fixture::Picture;
using fixture::Rgba;

// Reinterprets the string's bytes in place, without copying.
const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// A bitmap that owns a copy of a decoded picture, loaded from memory as PNG.
struct Loaded {
    XBMP bitmap;
    explicit Loaded(const Picture& picture, bool alpha = true) {
        const std::string png = fixture::Png(picture, alpha);
        EXPECT_TRUE(bitmap.LoadFromMemory(Bytes(png), png.size(), XBMP_MEMORY_PNG));
    }
};

struct Bound {
    Canvas canvas;
    XDC dc;
    // The canvas is declared before dc, so it already exists when the constructor attaches its
    // bits and row table, and it outlives dc.
    Bound(int w, int h, unsigned char fill = 0) : canvas(w, h, fill) {
        dc.AttachSurface(canvas.bits.data(), canvas.rows.data(), w, h);
    }
};

TEST(XbmpDrawTest, AlphaBlendsWithAShiftByEight) {
    struct Case {
        unsigned char alpha;
        int expected;  // white over black
    };
    // White over black blends as 255 * alpha >> 8. Alpha 255 gives 65025 >> 8 = 254, 128 gives
    // 32640 >> 8 = 127, and 1 gives 255 >> 8 = 0, so full alpha never quite reaches 255.
    for (const Case c : {Case{0, 0}, Case{255, 254}, Case{128, 127}, Case{1, 0}}) {
        Picture picture(1, 1, [&](int, int) { return Rgba{255, 255, 255, c.alpha}; });
        Loaded loaded(picture);
        ASSERT_EQ(loaded.bitmap.m_image.format, XBMP_FORMAT_RGBA32);
        Bound target(2, 1);
        loaded.bitmap.Draw(&target.dc, 0, 0, 0, 0, XBMP_MODE_COPY);
        EXPECT_EQ(target.canvas.At(0, 0), (std::vector<int>{c.expected, c.expected, c.expected})) << int(c.alpha);
    }
    // Alpha 0 leaves a coloured destination exactly as it was.
    Picture clear(1, 1, [](int, int) { return Rgba{255, 0, 0, 0}; });
    Loaded loaded(clear);
    Bound target(1, 1, 77);
    loaded.bitmap.Draw(&target.dc, 0, 0, 0, 0, XBMP_MODE_COPY);
    EXPECT_EQ(target.canvas.At(0, 0), (std::vector<int>{77, 77, 77}));
}

// Draws a 4 x 1 BMP strip (red, key colour, green, blue) in one mode; returns B,G,R per pixel.
std::vector<std::vector<int>> DrawKeyed(int bits, int mode, std::uint32_t key) {
    Picture picture(4, 1, [](int x, int) {
        const Rgba colours[4] = {{255, 0, 0, 255}, {0xF9, 0x0A, 0xFF, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
        return colours[x];
    });
    const std::string bmp = fixture::Bmp(picture, bits);
    XIMAGE image{};
    // The loader is given everything after the first kBmpProbeSize bytes, as if they had already
    // been probed. Its read callback copies the next n bytes and advances at.
    std::size_t at = kBmpProbeSize;
    EXPECT_TRUE(LoadBmp(Bytes(bmp), bmp.size() - kBmpProbeSize, [&](unsigned char* t, std::size_t n) {
        std::memcpy(t, bmp.data() + at, n);
        at += n;
        return true;
    }, image));
    XBMP bitmap;
    bitmap.m_image = image;
    // One cell as large as the strip, so cell 0 is the whole picture.
    bitmap.m_cellWidth = 4;
    bitmap.m_cellHeight = 1;
    bitmap.m_colorKey = key;
    bitmap.m_state = XBMP_STATE_PNG;  // owns the block, so Unload frees it
    Bound target(4, 1, 9);
    bitmap.Draw(&target.dc, 0, 0, 0, 0, mode);
    return {target.canvas.At(0, 0), target.canvas.At(1, 0), target.canvas.At(2, 0), target.canvas.At(3, 0)};
}

TEST(XbmpDrawTest, ColourKeysOfEveryBmpFormat) {
    const std::vector<int> untouched{9, 9, 9};
    // The key differs from the keyed pixel (F9, 0A, FF) only in bits that 5-5-5 drops.
    const std::uint32_t key = 0x00FF0CFE;  // COLORREF: red FE, green 0C, blue FF
    // At 16 bits each channel keeps its top five bits. The key FE, 0C, FF and the pixel F9, 0A, FF
    // then both become F8, 08, F8, so the second pixel is skipped and red ends as 0xF8.
    const auto keyed16 = DrawKeyed(16, XBMP_MODE_KEY, key);
    EXPECT_EQ(keyed16[1], untouched);
    EXPECT_EQ(keyed16[0], (std::vector<int>{0, 0, 0xF8}));
    EXPECT_EQ(DrawKeyed(16, XBMP_MODE_COPY, key)[1], (std::vector<int>{0xF8, 0x08, 0xF8}));

    // 24 and 8 bits compare all eight bits of each channel.
    const std::uint32_t exact = 0x00FF0AF9;
    // At these depths the key FE, 0C, FF no longer matches F9, 0A, FF, so that pixel is drawn
    // unless the key is exact.
    for (int bits : {24, 8}) {
        SCOPED_TRACE(bits);
        EXPECT_EQ(DrawKeyed(bits, XBMP_MODE_KEY, exact)[1], untouched);
        EXPECT_EQ(DrawKeyed(bits, XBMP_MODE_KEY, key)[1], (std::vector<int>{0xFF, 0x0A, 0xF9}));
        EXPECT_EQ(DrawKeyed(bits, XBMP_MODE_COPY, exact)[1], (std::vector<int>{0xFF, 0x0A, 0xF9}));
        EXPECT_EQ(DrawKeyed(bits, XBMP_MODE_KEY, exact)[2], (std::vector<int>{0, 0xFF, 0}));
    }
    // 24-bit pictures key only in mode 1; 16 and 8 bits in any non-zero mode.
    EXPECT_EQ(DrawKeyed(24, 2, exact)[1], (std::vector<int>{0xFF, 0x0A, 0xF9}));
    EXPECT_EQ(DrawKeyed(8, 2, exact)[1], untouched);
}

// A 30 x 10 strip of three 10 x 10 cells, each pixel coding its own column.
const Picture& Strip() {
    // Red is the column and green the row, so a pixel read back as {100, y, x} names its source
    // position.
    static Picture p(30, 10, [](int x, int y) { return Rgba{static_cast<unsigned char>(x), static_cast<unsigned char>(y), 100, 255}; });
    return p;
}

TEST(XbmpDrawTest, CellsAndClipping) {
    struct Case {
        const char* name;
        int x, y, column, cellWidth;
        int probeX, probeY;     // surface pixel checked
        int sourceX, sourceY;   // the image pixel expected there, -1: untouched
    };
    // A cell narrower than the image clips the draw to that cell: cell 0 drawn at x -3 covers
    // columns 0..6, so column 7 stays untouched. At the right edge, x 35 draws columns 35..39, and
    // column 39 shows source column 4.
    const std::vector<Case> cases = {
        {"cell 1", 0, 0, 1, 10, 0, 0, 10, 0},
        {"x -10 shows the 11th column at 0", -10, 0, 0, 30, 0, 0, 10, 0},
        {"x -3 in a cell stops at the cell's edge", -3, 0, 0, 10, 7, 0, -1, -1},
        {"y -4", 0, -4, 0, 10, 0, 0, 0, 4},
        {"cell width = image width ignores the column", 0, 0, 2, 30, 5, 0, 5, 0},
        {"right edge", 35, 0, 0, 10, 39, 0, 4, 0},
        {"bottom edge", 0, 15, 0, 10, 0, 19, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case loads afresh, since it changes m_cellWidth.
        Loaded loaded(Strip(), false);
        loaded.bitmap.m_cellWidth = c.cellWidth;
        Bound target(40, 20, 200);
        loaded.bitmap.Draw(&target.dc, c.x, c.y, c.column, 0, XBMP_MODE_COPY);
        const std::vector<int> expected =
            c.sourceX < 0 ? std::vector<int>{200, 200, 200} : std::vector<int>{100, c.sourceY, c.sourceX};
        EXPECT_EQ(target.canvas.At(c.probeX, c.probeY), expected);
    }
}

TEST(XbmpDrawTest, NothingIsDrawnAtOrBeyondTheSurfaceEdge) {
    Loaded loaded(Strip(), false);
    // Each position puts the strip wholly outside the 40 by 20 canvas, so every byte must keep its
    // fill of 200. The strip is 30 wide, so x -30 ends at column 0, and it is 10 tall, so y -10
    // ends at row 0.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{40, 0}, {0, 20}, {-30, 0}, {0, -10}, {500, 500}}) {
        Bound target(40, 20, 200);
        loaded.bitmap.Draw(&target.dc, x, y, 0, 0, XBMP_MODE_COPY);
        EXPECT_EQ(target.canvas.bits, std::vector<unsigned char>(target.canvas.bits.size(), 200)) << x << "," << y;
    }
}

TEST(XbmpDrawTest, DrawPartAndThreePart) {
    Loaded loaded(Strip(), false);
    Bound part(40, 20);
    // Canvas pixel (1, 1) shows source (20, 3), and column 6 is left black, so the part drawn is 5
    // wide.
    loaded.bitmap.DrawPart(&part.dc, 1, 1, 5, 5, XBMP_MODE_COPY, 20, 3);
    EXPECT_EQ(part.canvas.At(1, 1), (std::vector<int>{100, 3, 20}));
    EXPECT_EQ(part.canvas.At(6, 1), (std::vector<int>{0, 0, 0}));

    loaded.bitmap.m_cellWidth = 10;
    Bound three(40, 20, 200);
    const XRECT rect{0, 0, 35, 6};
    // In a 35-wide rect, cell 0 fills columns 0..9 and cell 2 fills 25..34. The middle 15 columns
    // copy the source from cell 1's start, running on into cell 2. Drawing stops at the rect's
    // height of 6.
    loaded.bitmap.DrawThreePart(&three.dc, &rect, XBMP_MODE_COPY);
    EXPECT_EQ(three.canvas.At(9, 0), (std::vector<int>{100, 0, 9}));    // cell 0
    EXPECT_EQ(three.canvas.At(10, 0), (std::vector<int>{100, 0, 10}));  // middle: cell 1 from its start
    EXPECT_EQ(three.canvas.At(24, 0), (std::vector<int>{100, 0, 24}));  // 15 columns, running into cell 2
    EXPECT_EQ(three.canvas.At(25, 0), (std::vector<int>{100, 0, 20}));  // cell 2
    EXPECT_EQ(three.canvas.At(34, 5), (std::vector<int>{100, 5, 29}));
    EXPECT_EQ(three.canvas.At(34, 6), (std::vector<int>{200, 200, 200}));  // limited to the height
    // The call with no rect is only required to return.
    loaded.bitmap.DrawThreePart(&three.dc, nullptr, XBMP_MODE_COPY);
}

TEST(XbmpTest, SourcesAndLoadStates) {
    Picture picture(3, 2, [](int, int) { return Rgba{1, 2, 3, 255}; });
    const std::string png = fixture::Png(picture);
    const std::string jpeg = fixture::Jpeg(picture);
    XBMP bitmap;
    // An unsupported type value, null data, or JPEG bytes declared as PNG all fail and leave the
    // bitmap unloaded.
    EXPECT_FALSE(bitmap.LoadFromMemory(Bytes(png), png.size(), 1));
    EXPECT_FALSE(bitmap.IsLoaded());
    EXPECT_FALSE(bitmap.LoadFromMemory(nullptr, 10, XBMP_MEMORY_PNG));
    EXPECT_FALSE(bitmap.LoadFromMemory(Bytes(jpeg), jpeg.size(), XBMP_MEMORY_PNG));
    EXPECT_FALSE(bitmap.IsLoaded());

    ASSERT_TRUE(bitmap.LoadFromMemory(Bytes(png), png.size(), XBMP_MEMORY_PNG));
    EXPECT_EQ(bitmap.m_state, XBMP_STATE_PNG);
    // A successful load sets the cell size to the whole picture, 3 by 2.
    EXPECT_EQ(bitmap.m_cellWidth, 3);
    EXPECT_EQ(bitmap.m_cellHeight, 2);
    bitmap.SetSource(5, 1, 1, 0);  // ignored while loaded
    EXPECT_EQ(bitmap.m_source, XBMP_SOURCE_MEMORY);
    EXPECT_EQ(bitmap.m_nId, 0);
    // Once loaded, LoadFromMemory returns true without looking at its arguments.
    EXPECT_TRUE(bitmap.LoadFromMemory(nullptr, 0, 1));  // already loaded
    bitmap.Unload();
    EXPECT_FALSE(bitmap.IsLoaded());
    // Unloading a memory picture leaves nothing for Load to reload from.
    EXPECT_FALSE(bitmap.Load());  // a memory picture has no source left

    ASSERT_TRUE(bitmap.LoadFromMemory(Bytes(jpeg), jpeg.size(), XBMP_MEMORY_JPEG));
    EXPECT_EQ(bitmap.m_state, XBMP_STATE_JPEG);
    bitmap.Unload();
    // After unloading, SetSource takes effect, recording the package source and the colour key.
    // Drawing while unloaded changes no pixel.
    bitmap.SetSource(5, 10, 0, 0x123456);
    EXPECT_EQ(bitmap.m_source, XBMP_SOURCE_PACKAGE);
    EXPECT_EQ(bitmap.m_colorKey, 0x123456u);
    EXPECT_FALSE(bitmap.Load());  // no package hooks here
    Bound target(4, 4, 5);
    bitmap.Draw(&target.dc, 0, 0, 0, 0, 0);  // draws nothing, quietly
    EXPECT_EQ(target.canvas.At(0, 0), (std::vector<int>{5, 5, 5}));
}

TEST(XbmpTest, RowTableIsRebuiltWhenTheBlockMoved) {
    Picture picture(2, 2, [](int x, int y) { return Rgba{static_cast<unsigned char>(x), static_cast<unsigned char>(y), 50, 255}; });
    Loaded loaded(picture, false);
    XIMAGE& image = loaded.bitmap.m_image;
    // The block is a table of two row pointers followed by two rows of DibStride(2, 24) bytes
    // each.
    const std::size_t size = 2 * sizeof(unsigned char*) + 2 * DibStride(2, 24);
    unsigned char* moved = AllocPixelBlock(size);
    std::memcpy(moved, image.pixels, size);  // the table still points into the old block
    FreePixelBlock(image.pixels);
    image.pixels = moved;
    Bound target(2, 2);
    // Draw must rebuild the table inside the moved block, or it would read rows from the freed
    // one; pixel (1, 1) proves the rows were found.
    loaded.bitmap.Draw(&target.dc, 0, 0, 0, 0, 0);
    EXPECT_EQ(target.canvas.At(1, 1), (std::vector<int>{50, 1, 1}));
}

}  // namespace
