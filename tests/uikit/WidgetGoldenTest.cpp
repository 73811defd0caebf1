/*
 * Renders standard buttons in each of their states and a scrolled list onto the fixture's drawing
 * surface, then compares a cropped region with a stored golden PNG. Each test builds its widgets
 * on a RecordingTarget and checks their states or scroll position first. It then clears the
 * surface to a fixed background and paints between BeginDraw and EndDraw, and only after that
 * crops and compares. The local ExpectGolden makes the crop a view of row pointers into the
 * surface rather than a copy of its pixels.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/GoldenPicture.h"
#include "tests/TestSupport.h"
#include "tests/uikit/WidgetFixture.h"
#include "uikit/PngWriter.h"
#include "uikit/UILIST.h"

namespace {

using test::RecordingTarget;
using test::WidgetTest;

constexpr std::uint32_t kBackground = 0xFF30343A;

// Compares the rectangle of the surface with the golden picture.
void ExpectGolden(const XRECT& area, const std::string& name) {
    const SurfacePixels surface = GetSurfacePixels();
    std::vector<unsigned char*> rows;
    // Rows run from top up to, but not including, bottom; each pointer skips three bytes per
    // pixel, so a left edge of 20 starts 60 bytes into the row. The rows vector must live until
    // the comparison returns, since the view holds rows.data().
    for (int y = area.top; y < area.bottom; ++y) rows.push_back(surface.rows[y] + 3 * area.left);
    test::ExpectGolden(SurfacePixels{rows.data(), area.right - area.left, area.bottom - area.top}, name);
}

// Normal, focused, pressed and disabled standard buttons, and the two multi-line layouts.
TEST_F(WidgetTest, ButtonsInTheirFourStatesMatchTheGoldenPicture) {
    RecordingTarget screen;
    UICC buttons, held;
    buttons.Setup(&screen, 1);
    // A second container is needed because only a container that holds the mouse shows its button
    // as pressed, and that must not affect the other four buttons.
    held.Setup(&screen, 2);
    struct Face {
        const char* text;
        XRECT rect;
        unsigned textFlags;
        int fontSize;
    } faces[] = {
        {"보통", {20, 20, 180, 80}, 0x25, 24},
        {"선택", {200, 20, 360, 80}, 0x25, 24},
        {"사용 불가", {380, 20, 540, 80}, 0x25, 24},
        {"확인++(OK)", {20, 100, 180, 180}, 0x05, 24},
        {"첫째++둘째++셋째", {200, 100, 360, 180}, 0x05, 16},
    };
    for (int i = 0; i < 5; ++i) {
        const Face& f = faces[i];
        buttons.AddItem(10 + i, 0, UI_VISIBLE | UI_ENABLED, &f.rect, 0, f.fontSize);
        ApplyStandardButtonLook(&buttons, i, f.fontSize);
        buttons.SetItemText(i, f.text, nullptr, f.textFlags, 2, 0);
    }
    // Ids are 10 + index, so id 11 focuses the second button and id 12 disables the third, giving
    // states 0 to 3 along with the held button.
    buttons.SetFocusId(11);
    buttons.ChangeItemFlags(12, UI_ENABLED, false);
    held.AddItemAt(20, 0, UI_VISIBLE | UI_ENABLED, 560, 20, 160, 60, 0, 24);
    ApplyStandardButtonLook(&held, 0, 24);
    held.SetItemText(0, "누름", nullptr, 0x25, 2, 0);
    held.MouseDown(600, 40);  // pressed: its container holds the mouse
    EXPECT_EQ(buttons.GetItem(0)->GetState(), 0);
    EXPECT_EQ(buttons.GetItem(1)->GetState(), 1);
    EXPECT_EQ(held.GetItem(0)->GetState(), 2);
    EXPECT_EQ(buttons.GetItem(2)->GetState(), 3);

    Clear(kBackground);
    BeginDraw();
    buttons.PaintAll(GetSurfaceXDC());
    held.PaintAll(GetSurfaceXDC());
    EndDraw();
    // The crop spans from the origin to the held button's right edge at 560 + 160 = 720, plus a
    // margin.
    ExpectGolden(XRECT{0, 0, 740, 200}, "buttons_four_states.png");
}

// A standard list of five rows scrolled to the second page, a row focused, and the
// thumb with its position text.
TEST_F(WidgetTest, ListWithAScrollThumbMatchesTheGoldenPicture) {
    RecordingTarget screen;
    UILIST list;
    list.Setup(&screen, 300, true);
    ApplyStandardListLook(&list, XRECT{20, 20, 380, 270}, 5, -1, 0);
    for (int i = 0; i < 14; ++i) {
        const std::string text = "차량 모델 " + std::to_string(i + 1);
        list.AddRow(i, text.c_str());
    }
    // With five visible rows, selecting row 6 leaves the top at row 5, as checked below, and moves
    // the thumb off zero.
    list.SelectRow(6);
    Clear(kBackground);
    BeginDraw();
    list.PaintAll(GetSurfaceXDC());
    EndDraw();
    EXPECT_EQ(list.Top(), 5);
    EXPECT_GT(list.m_percent, 0);
    ExpectGolden(XRECT{0, 0, 400, 290}, "list_with_thumb.png");
}

}  // namespace
