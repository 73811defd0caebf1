/*
 * Drives a standard list through the frame harness's main window, so mouse events pass through the
 * window host and the screen's routing before they reach the list. The tests check the
 * notification codes the list sends its screen and its scroll position. They cover clicks on rows,
 * the repeat of a held scroll button measured on the host's clock, and a thumb drag that makes the
 * screen append rows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/frame/FrameHarness.h"
#include "uikit/UILIST.h"

using test::FrameHarness;

namespace {

// A screen with one standard list of five rows at (100, 100) - (400, 300); the bar's
// up button is at y 100 - 140, the thumb track 140 - 260, the down button 260 - 300.
// It appends ten rows each time the list reports its end, up to `limit`.
class ListScreen : public DLG_BASE {
public:
    ListScreen() : DLG_BASE(121) {}
    int OnCreate() override {
        DLG_BASE::OnCreate();
        // 300 is the id OnCommand filters on when it records codes.
        list.Setup(this, 300, true);
        // Five rows in a 200-pixel-high rectangle; the tests rely on y 190 falling in row 2 and y
        // 270 in row 4.
        ApplyStandardListLook(&list, XRECT{100, 100, 400, 300}, 5, -1, 0);
        AddRows(12);
        return 1;
    }
    void Draw() override { list.PaintAll(GetSurfaceXDC()); }
    int OnMouseDown(int x, int y, unsigned) override { return list.MouseDown(x, y); }
    int OnMouseUp(int x, int y, unsigned) override { return list.MouseUp(x, y); }
    int OnMouseMove(int x, int y, unsigned) override {
        list.MouseMove(x, y);
        return 0;
    }
    int OnCommand(int id, int code, std::intptr_t) override {
        if (id == 300) codes.push_back(code);
        // The initial twelve rows already reach the default limit of 12, so UI_LIST_END appends
        // nothing unless a test raises the limit.
        if (code == UI_LIST_END && list.RowCount() < limit) AddRows(10);
        return 1;
    }
    void AddRows(int n) {
        for (int i = 0; i < n; ++i) list.AddRow(list.RowCount(), ("Row " + std::to_string(list.RowCount())).c_str());
    }
    int Count(int code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }

    UILIST list;
    std::vector<int> codes;
    int limit = 12;
};

struct ListRoutingTest : ::testing::Test {
    ListScreen* screen = nullptr;
    std::unique_ptr<FrameHarness> frame;

    void SetUp() override {
        frame = std::make_unique<FrameHarness>([this] {
            screen = new ListScreen();
            screen->Open(nullptr);
            screen->Activate(nullptr);
            UI_SetHome(screen);
        });
    }
    void TearDown() override { frame.reset(); }
};

}  // namespace

TEST_F(ListRoutingTest, ClicksOnRowsThroughTheWindow) {
    frame->Click(200, 190);  // row 2
    EXPECT_EQ(screen->codes, (std::vector<int>{UI_LIST_PRESSED, UI_LIST_ROW_CLICKED}));
    frame->Click(200, 190);
    // A second click on the row that is already focused activates it.
    EXPECT_EQ(screen->codes.back(), UI_LIST_ROW_ACTIVATED);
    EXPECT_EQ(screen->list.GetFocusedRow(), 2);
    screen->codes.clear();
    frame->Press(200, 190);
    frame->Drag(200, 270);  // to row 4: released there, no click
    frame->Release(200, 270);
    EXPECT_EQ(screen->codes, std::vector<int>{UI_LIST_PRESSED});
}

TEST_F(ListRoutingTest, AHeldDownButtonRepeatsAfter300ThenEvery100Ms) {
    screen->list.SelectRow(4);
    // x 385, y 280 hits the bar's down button; the first step comes 300 ms after the press and the
    // next ones 100 ms apart, so Top is 3 after 500 ms.
    frame->Press(385, 280);
    frame->host.Advance(299);
    EXPECT_EQ(screen->list.Top(), 0);
    frame->host.Advance(1);
    EXPECT_EQ(screen->list.Top(), 1);
    frame->host.Advance(200);
    EXPECT_EQ(screen->list.Top(), 3);
    EXPECT_EQ(screen->Count(UI_LIST_PRESSED), 3);
    frame->Release(385, 280);
    // The release itself steps once more, to 4.
    EXPECT_EQ(screen->list.Top(), 4);
    frame->host.Advance(1000);
    EXPECT_EQ(screen->list.Top(), 4) << "no steps after the release";
}

TEST_F(ListRoutingTest, DraggingTheThumbToTheEndPagesIntoTheRowsTheScreenAppends) {
    screen->limit = 32;
    frame->Press(385, 141);
    // With 12 rows and 5 shown, the highest top before any append is 7, so a top above 7 means the
    // list paged into appended rows.
    frame->Drag(385, 259);  // the bottom of the track: the last page, which appends
    EXPECT_GE(screen->Count(UI_LIST_END), 1);
    EXPECT_GT(screen->list.RowCount(), 12);
    EXPECT_GT(screen->list.Top(), 7) << "paged into the appended rows";
    frame->Release(385, 259);
    // No control stays active once the button is released.
    EXPECT_EQ(UICC::Active(), nullptr);
}
