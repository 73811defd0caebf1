/*
 * Tests for the XDC drawing context and its text helpers, each drawing into a small canvas and
 * then checking pixels, ink columns or returned sizes. Bound attaches an XDC to a fixture canvas
 * so that a test can draw and then read back what changed. The text tests load one font file once
 * for the suite, and every one of them needs it. The shape tests cover fills, borders, joined
 * edges and gradients, while the surface test records what a headless presenter received. Golden
 * scenes compare whole pictures against stored PNG files, and FitText and WrapText are checked for
 * where they cut the text and what they log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/GoldenPicture.h"
#include "tests/TestSupport.h"
#include "tests/uikit/ImageFixtures.h"
#include "uikit/Fonts.h"
#include "uikit/HeadlessPresenter.h"
#include "uikit/ImageDecoders.h"
#include "uikit/PngWriter.h"
#include "uikit/Surface.h"
#include "uikit/TextFit.h"
#include "uikit/XDC.h"

namespace {

using fixture::Canvas;

// NORVALE_BIN_DIR is supplied at build time, so the font is looked up under the build's output
// folder.
const std::string kFont = std::string(NORVALE_BIN_DIR) + "/KESTRA/IMAGE/iconc.uib";

// Binds an XDC to its own canvas in the constructor, so the context draws straight into
// canvas.bits through the row table.
struct Bound {
    Canvas canvas;
    XDC dc;
    Bound(int w, int h, unsigned char fill = 0) : canvas(w, h, fill) {
        dc.AttachSurface(canvas.bits.data(), canvas.rows.data(), w, h);
    }
    // True only when every byte still equals the fill, which is how the tests show that a call
    // drew nothing.
    bool Blank(unsigned char fill) const {
        for (unsigned char b : canvas.bits)
            if (b != fill) return false;
        return true;
    }
    // Columns that hold any pixel other than the fill.
    std::pair<int, int> InkColumns(unsigned char fill = 0) const {
        // Both values stay -1 when no column differs from the fill, so callers assert first >= 0
        // before they use the span.
        int first = -1, last = -1;
        for (int x = 0; x < canvas.width; ++x)
            for (int y = 0; y < canvas.height; ++y)
                if (canvas.At(x, y) != std::vector<int>{fill, fill, fill}) {
                    if (first < 0) first = x;
                    last = x;
                }
        return {first, last};
    }
};

class XdcTextTest : public ::testing::Test {
protected:
    // A failed load stops every test of the suite, and the message names the path that was tried.
    static void SetUpTestSuite() { ASSERT_TRUE(xdc::LoadFontFile(kFont.c_str())) << kFont; }
};

TEST_F(XdcTextTest, FontSizesOfFourAndLessBecomeZero) {
    Bound b(10, 10);
    b.dc.SetFontSize(20);
    const int wide = b.dc.MeasureText("MMMM").cx;
    // Sizes of 4 or less read back as 0 and leave the glyph size at 20, so the measured width does
    // not change.
    b.dc.SetFontSize(4);
    EXPECT_EQ(b.dc.FontSize(), 0.0f);
    EXPECT_EQ(b.dc.MeasureText("MMMM").cx, wide);  // the glyph size stays as it was
    b.dc.SetFontSize(5);
    EXPECT_EQ(b.dc.FontSize(), 5.0f);
    EXPECT_LT(b.dc.MeasureText("MMMM").cx, wide);
    // At size 5 the measured height equals the size.
    EXPECT_EQ(b.dc.MeasureText("MMMM").cy, 5);
    b.dc.AttachSurface(b.canvas.bits.data(), b.canvas.rows.data(), 10, 10);
    EXPECT_EQ(b.dc.FontSize(), 0.0f);  // every bind resets the size
}

TEST_F(XdcTextTest, AlignmentPlacesTheInk) {
    struct Case {
        unsigned flags;
        int margin;
        const char* expect;  // where the ink starts or ends
    };
    Bound probe(300, 40);
    probe.dc.SetFontSize(16);
    const int width = probe.dc.MeasureText("Norvale").cx;
    for (const Case c : {Case{0, 10, "left"}, Case{XDC_TEXT_RIGHT, 10, "right"}, Case{XDC_TEXT_CENTER, 0, "centre"}}) {
        SCOPED_TRACE(c.expect);
        Bound b(300, 40);
        b.dc.SetFontSize(16);
        b.dc.SetTextColor(0xFFFFFFFF);
        // The rectangle spans 20..280 and the margin is 10, so left text should start near 30,
        // right text should end near 270, and centred text (margin 0) should sit around (20 + 280)
        // / 2 = 150.
        b.dc.DrawText("Norvale", -1, XRECT{20, 0, 280, 40}, c.flags, c.margin);
        const auto [first, last] = b.InkColumns();
        ASSERT_GE(first, 0);
        if (c.flags & XDC_TEXT_RIGHT) EXPECT_NEAR(last, 280 - 10, 3);
        else if (c.flags & XDC_TEXT_CENTER) EXPECT_NEAR((first + last) / 2, 150, 3);
        else EXPECT_NEAR(first, 30, 2);
        EXPECT_NEAR(last - first, width, 4);
    }
    // Centred text wider than its rectangle is cut to fit it, whatever the alignment.
    for (const unsigned flags : {0u, unsigned{XDC_TEXT_CENTER}, unsigned{XDC_TEXT_RIGHT}}) {
        Bound b(300, 40);
        b.dc.SetFontSize(16);
        b.dc.SetTextColor(0xFFFFFFFF);
        // The rectangle is 60 pixels wide, and the ink must stay inside 120..179 while still
        // covering more than 30 columns, so the text is clipped and not dropped.
        b.dc.DrawText("Norvale Norvale Norvale", -1, XRECT{120, 0, 180, 40}, flags, 0);
        const auto [first, last] = b.InkColumns();
        EXPECT_GE(first, 120) << flags;
        EXPECT_LT(last, 180) << flags;
        EXPECT_GT(last - first, 30) << flags;
    }
}

TEST_F(XdcTextTest, WrapMeasureAndLineFeeds) {
    Bound b(200, 30);
    b.dc.SetFontSize(16);
    b.dc.SetTextColor(0xFFFFFFFF);
    const XRECT rect{0, 0, 100, 30};
    // Measuring draws nothing and lays out past the bottom: 5 lines of 16.
    EXPECT_EQ(b.dc.DrawText("a\nb\nc\nd\ne", -1, rect, XDC_TEXT_WRAP | XDC_TEXT_MEASURE, 0), 64);
    EXPECT_TRUE(b.Blank(0));
    EXPECT_EQ(b.dc.DrawText("a\nb", -1, rect, XDC_TEXT_WRAP, 0), 16);
    EXPECT_EQ(b.dc.DrawText("a\nb", -1, rect, 0, 0), 0);  // without wrapping no new line
    // Wrapping by character at the right edge.
    const int lines = b.dc.DrawText("노르베일노르베일노르베일", -1, rect, XDC_TEXT_WRAP | XDC_TEXT_MEASURE, 0);
    EXPECT_GE(lines, 16);
    // An invisible colour draws nothing.
    Bound clear(200, 30);
    clear.dc.SetFontSize(16);
    // Only the top byte is zero, which is the invisible case.
    clear.dc.SetTextColor(0x00FFFFFF);
    clear.dc.DrawText("Norvale", -1, rect, 0, 0);
    EXPECT_TRUE(clear.Blank(0));
}

TEST(XdcShapeTest, FillsAndBordersFollowTheirSwitches) {
    Bound none(40, 40);
    none.dc.SetLine(2, 0xFFFFFFFF);
    // XDC_EDGE_NONE skips the border, so even the edge pixel at column 5 takes the fill colour.
    none.dc.RoundRect(XRECT{5, 5, 35, 35}, XDC_EDGE_NONE, 4, 4, 4, 4, 0xFF0000FF, 0, 0);
    EXPECT_EQ(none.canvas.At(20, 20), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(none.canvas.At(5, 20), (std::vector<int>{0, 0, 255}));  // no white border
    Bound borderOnly(40, 40);
    borderOnly.dc.SetLine(2, 0xFFFFFFFF);
    // With a zero top byte the fill leaves the black background in the middle, so only the 2-pixel
    // white border shows.
    borderOnly.dc.RoundRect(XRECT{5, 5, 35, 35}, 0, 4, 4, 4, 4, 0x000000FF, 0, 0);
    EXPECT_EQ(borderOnly.canvas.At(20, 20), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(borderOnly.canvas.At(5, 20), (std::vector<int>{255, 255, 255}));
    Bound empty(40, 40);
    // A zero width, an invisible colour and a zero-width rectangle must each draw nothing.
    empty.dc.FillRect(5, 5, 0, 10, 0xFFFFFFFF);
    empty.dc.FillRect(5, 5, 10, 10, 0x00FFFFFF);
    empty.dc.RoundRect(XRECT{5, 5, 5, 30}, 0, 0, 0, 0, 0, 0xFFFFFFFF, 0, 0);
    EXPECT_TRUE(empty.Blank(0));
}

// Rows stacked like a list's: the shared edge is left out on both, and the outer
// borders run on without a gap at the joint, down and to the right.
TEST(XdcShapeTest, StackedRowsJoinTheirBordersWithoutANotch) {
    const std::vector<int> white{255, 255, 255};
    Bound column(40, 60);
    column.dc.SetLine(1, 0xFFFFFFFF);
    column.dc.SetBorderWidths(2, 2, 2, 2);
    // The two rows meet at y = 30. The upper one drops its bottom edge and the lower one its top,
    // so the side borders at columns 5 and 34 must stay white straight through the joint.
    column.dc.RoundRect(XRECT{5, 5, 35, 30}, XDC_EDGE_WIDTHS | XDC_EDGE_NOBOTTOM, 0, 0, 0, 0, 0xFF0000FF, 0, 0);
    column.dc.RoundRect(XRECT{5, 30, 35, 55}, XDC_EDGE_WIDTHS | XDC_EDGE_NOTOP, 0, 0, 0, 0, 0xFF0000FF, 0, 0);
    for (int y = 6; y < 54; ++y) {  // the joint at 29|30, not the outer corners
        EXPECT_EQ(column.canvas.At(5, y), white) << "left border, row " << y;
        EXPECT_EQ(column.canvas.At(34, y), white) << "right border, row " << y;
    }
    Bound row(60, 40);
    row.dc.SetLine(1, 0xFFFFFFFF);
    row.dc.SetBorderWidths(2, 2, 2, 2);
    // The same join turned sideways: the rectangles meet at x = 30, and the top border must run
    // unbroken from 6 to 53.
    row.dc.RoundRect(XRECT{5, 5, 30, 35}, XDC_EDGE_WIDTHS | XDC_EDGE_NORIGHT, 0, 0, 0, 0, 0xFF0000FF, 0, 0);
    row.dc.RoundRect(XRECT{30, 5, 55, 35}, XDC_EDGE_WIDTHS | XDC_EDGE_NOLEFT, 0, 0, 0, 0, 0xFF0000FF, 0, 0);
    for (int x = 6; x < 54; ++x) EXPECT_EQ(row.canvas.At(x, 5), white) << "top border, column " << x;
}

TEST(XdcShapeTest, GradientRunsBetweenItsColoursAndReflects) {
    Bound b(10, 80);
    b.dc.SetGradient(1, 1, 0, 0xFF000000, 0xFFFFFFFF, 0, 255);
    // The ramp runs from black at row 0 to white at row 40. Past the range it reflects, so row 60
    // (20 past the end) matches row 20 and row 79 is nearly back to black.
    b.dc.SetGradientRange(0, 40);
    b.dc.RoundRect(XRECT{0, 0, 10, 80}, XDC_EDGE_NONE, 0, 0, 0, 0, 0xFF000000, 0, 1);
    const int top = b.canvas.At(5, 1)[0], middle = b.canvas.At(5, 20)[0], bottom = b.canvas.At(5, 39)[0];
    EXPECT_LT(top, 20);
    EXPECT_NEAR(middle, 128, 12);
    EXPECT_GT(bottom, 235);
    EXPECT_NEAR(b.canvas.At(5, 60)[0], middle, 12);  // beyond the range it runs back
    EXPECT_LT(b.canvas.At(5, 79)[0], 20);
}

TEST(SurfaceTest, PresentsClampedRectangles) {
    HeadlessPresenter presenter;
    SetSurfaceWindow(&presenter);
    ASSERT_TRUE(CreateSurface(900, 600));
    BeginDraw();
    GetSurfaceXDC()->FillRect(0, 0, 900, 600, 0xFF336699);
    // The negative corner is clamped to 0 before the presenter receives the rectangle.
    PresentRect(XRECT{-5, -5, 9, 9});
    // PresentAll reports the whole 900 × 600 surface as the second rectangle.
    PresentAll();
    EndDraw();
    ASSERT_EQ(presenter.Presented().size(), 2u);
    EXPECT_EQ(presenter.Presented()[0].left, 0);
    EXPECT_EQ(presenter.Presented()[0].right, 10);
    EXPECT_EQ(presenter.Presented()[1].right, 900);
    EXPECT_EQ(presenter.Presented()[1].bottom, 600);
    EXPECT_EQ(presenter.Frame()[0], 0x33);  // B, G, R of the top-left pixel
    EXPECT_EQ(presenter.Frame()[2], 0x99);
    std::atomic<bool> quitting{false};
    SetSurfaceQuitFlag(&quitting);
    // Only the call made before the quit flag is set reaches the presenter, so the count is 1.
    InvalidateSurface(nullptr);
    quitting = true;
    InvalidateSurface(nullptr);
    EXPECT_EQ(presenter.Invalidations(), 1);
    SetSurfaceQuitFlag(nullptr);
    DestroySurface();
    SetSurfaceWindow(nullptr);
}

void ExpectGolden(const Canvas& canvas, const std::string& name) {
    // The rows are copied into a non-const vector because SurfacePixels takes plain row pointers
    // while the canvas here is const.
    std::vector<unsigned char*> rows(canvas.rows.begin(), canvas.rows.end());
    // Golden files are named "xdc_" + name + ".png".
    test::ExpectGolden(SurfacePixels{rows.data(), canvas.width, canvas.height}, "xdc_" + name + ".png");
}

TEST_F(XdcTextTest, GoldenScenes) {
    {
        // The third argument is the background fill, which differs from scene to scene.
        Bound b(120, 60, 40);
        const XPOINT zig[] = {{5, 5}, {30, 50}, {55, 5}};
        b.dc.SetLine(1, 0xFFFFFFFF);
        b.dc.Polyline(zig, 3);
        const XPOINTF curve[] = {{60, 50}, {80, 10}, {100, 50}};
        b.dc.SetLine(6.0, 0xFF42F8BD);
        b.dc.PolylineF(curve, 3, 0, 0);
        const XPOINT smooth[] = {{60, 55}, {115, 30}};
        b.dc.SetLine(2, 0x8033E4FF);
        b.dc.PolylineSmooth(smooth, 2);
        b.dc.SetLine(1, 0xFF00FFFF);
        b.dc.FrameRect(2, 2, 117, 57);
        ExpectGolden(b.canvas, "strokes");
    }
    {
        Bound b(160, 60, 30);
        b.dc.SetGradient(1, 1, 0, 0xFF867F7C, 0xFF342822, 0, 51);
        b.dc.SetLine(2, 0xFFFFFFFF);
        b.dc.RoundRect(XRECT{5, 5, 75, 55}, 0, 5, 5, 5, 5, 0xFF342822, 0, 1);
        b.dc.SetBorderWidths(1, 4, 2, 6);
        b.dc.RoundRect(XRECT{85, 5, 155, 55}, XDC_EDGE_WIDTHS | XDC_EDGE_NOLEFT, 0, 12, 20, 4, 0xFF00FFFF, 0, 0);
        ExpectGolden(b.canvas, "round_rects");
    }
    {
        Bound b(200, 100, 34);
        b.dc.SetFontSize(15);
        b.dc.SetTextColor(0xFFFFFFFF);
        b.dc.SetShadowColor(0xFF000000);
        b.dc.DrawText("노르베일 Norvale", -1, XRECT{0, 0, 200, 30}, XDC_TEXT_CENTER | XDC_TEXT_VCENTER | XDC_TEXT_SHADOW, 0);
        b.dc.DrawText("오른쪽", -1, XRECT{0, 30, 200, 60}, XDC_TEXT_RIGHT | XDC_TEXT_BOTTOM, 4);
        b.dc.DrawText("업데이트는 평균 30~50분", -1, XRECT{0, 60, 120, 100}, XDC_TEXT_WRAP, 0);
        ExpectGolden(b.canvas, "text");
    }
}

}  // namespace

namespace {
// Collects every line handed to the fit log hook; the FitText test clears it first.
std::vector<std::string> g_fitLog;
void KeepFitLine(const char* line) { g_fitLog.push_back(line); }
}  // namespace

// Texts too wide for their width end in "…" at a character boundary; the full text is
// logged once, however often it is fitted.
TEST_F(XdcTextTest, FitTextCutsAtCharacterBoundariesAndLogsTheFullTextOnce) {
    Bound b(10, 10);
    b.dc.SetFontSize(15);
    g_fitLog.clear();
    SetTextFitLogHook(KeepFitLine);
    struct Case {
        const char* text;
        int width;
    } cases[] = {
        {"대형 트럭 MEGA CARGO 프리미엄 롱바디 (MLRB-LONG-2024)", 120},
        {"/media/norvale-user/NAVIGATION_CARD_2024/ [NAVI] - 7.00 GB / 7.40 GB", 200},
        {"가나다라마바사아자차카타파하", 61},
        {"ascii only text that is long", 47},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string fitted = FitText(b.dc, c.text, c.width);
        ASSERT_GE(fitted.size(), 3u);
        // The ellipsis "…" is three bytes in UTF-8, hence the size - 3 suffix.
        EXPECT_EQ(fitted.substr(fitted.size() - 3), "…");
        EXPECT_LE(b.dc.MeasureText(fitted.c_str()).cx, c.width);
        const std::string kept = fitted.substr(0, fitted.size() - 3);
        // rfind with position 0 returns 0 only when kept is a prefix of the text.
        EXPECT_EQ(std::string(c.text).rfind(kept, 0), 0u) << "a prefix of the text";
        // the cut is a boundary: the next byte of the text starts a character
        if (kept.size() < std::strlen(c.text)) {
            // Bytes of the form 10xxxxxx continue a UTF-8 character, so the byte after the cut
            // must not match that mask.
            EXPECT_NE(static_cast<unsigned char>(c.text[kept.size()]) & 0xC0, 0x80);
        }
        FitText(b.dc, c.text, c.width);  // again: logged once only
    }
    EXPECT_EQ(FitText(b.dc, "fits", 200), "fits");
    // One log line for each case: the repeated calls and the fitting "fits" add none.
    ASSERT_EQ(g_fitLog.size(), std::size(cases));
    EXPECT_NE(g_fitLog[0].find(cases[0].text), std::string::npos);
    SetTextFitLogHook(nullptr);
}

TEST_F(XdcTextTest, WrapTextBreaksAtSpacesElseBetweenCharacters) {
    Bound b(10, 10);
    b.dc.SetFontSize(20);
    const char* text = "선택된 드라이브 /media/norvale-user/NAVIGATION_CARD_2024/ 에 메모리카드가 없습니다";
    const std::vector<std::string> lines = WrapText(b.dc, text, 200);
    ASSERT_GE(lines.size(), 3u);
    std::string joined;
    for (const std::string& line : lines) {
        EXPECT_LE(b.dc.MeasureText(line.c_str()).cx, 200) << line;
        EXPECT_FALSE(line.empty());
        joined += line;
    }
    std::string spaceless(text);
    // Spaces are removed from both sides because a space at a line break may be dropped from the
    // lines.
    spaceless.erase(std::remove(spaceless.begin(), spaceless.end(), ' '), spaceless.end());
    joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
    EXPECT_EQ(joined, spaceless) << "nothing lost";
    // The first break falls at the space after the second word, not between characters.
    EXPECT_EQ(lines[0], "선택된 드라이브") << "broken at a space";
    EXPECT_EQ(WrapText(b.dc, "short", 200), std::vector<std::string>{"short"});
}
