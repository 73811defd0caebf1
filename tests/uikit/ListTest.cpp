/*
 * Exercises UILIST through a widget fixture: Make sets up a list with five row widgets and a
 * scroll bar, tests drive it by calls and by mouse events at fixed coordinates, and checks read
 * its top row, focused row, thumb fields and the command codes its owner records. RecordingTarget
 * keeps every command the list sends; TakeCodes reads and clears them so each step sees only its
 * own codes. Timed behaviour runs on the fixture's host clock, and drawing checks read surface
 * pixels and the rectangles the presenter received.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/uikit/WidgetFixture.h"
#include "uikit/UILIST.h"

namespace {

using test::RecordingTarget;
using test::WidgetTest;

// Five rows 40 pixels tall at (100, 100) - (370, 300); the bar at x 370 - 400: up button
// y 100 - 140, thumb track 140 - 260, down button 260 - 300.
constexpr int kListId = 300;
constexpr int kVisible = 5;
const XRECT kListRect{100, 100, 400, 300};
// kBarX is the bar's middle; kUpY and kDownY are the middles of the up and down buttons; the track
// is 120 pixels tall, which the thumb arithmetic below relies on.
constexpr int kBarX = 385, kUpY = 120, kDownY = 280, kTrackTop = 140, kTrackBottom = 260;

// Middle y of row widget number widget: widget 2 gives 100 + 80 + 20 = 200.
int RowY(int widget) { return 100 + 40 * widget + 20; }

class ListTest : public WidgetTest {
protected:
    // pagedSelect chooses how SelectRow moves the top row, as SelectRowInPagedAndPlainMode shows.
    void Make(int rows, bool pagedSelect = true) {
        list.Setup(&owner, kListId, pagedSelect);
        ApplyStandardListLook(&list, kListRect, kVisible, -1, 0);
        AddRows(rows);
    }
    void AddRows(int n) {
        const int first = list.RowCount();
        // Keys are 1000 + the row index and texts "Row i", so a row is known by key or text; new
        // rows continue the numbering from the current count.
        for (int i = first; i < first + n; ++i) list.AddRow(1000 + i, ("Row " + std::to_string(i)).c_str());
    }
    // The owner appends `n` rows the first time it hears the end of the list.
    void AppendOnEnd(int n) {
        // done lives in this lambda's own mutable copy, so the flag starts over only when
        // AppendOnEnd installs a new lambda.
        owner.react = [this, n, done = false](int, int code) mutable {
            if (code == UI_LIST_END && !done) {
                done = true;
                AddRows(n);
            }
        };
    }
    // Codes are cleared after reading so the next check sees only what followed.
    std::vector<int> TakeCodes() {
        std::vector<int> codes = owner.Codes();
        owner.commands.clear();
        return codes;
    }
    void Press(int x, int y) { list.MouseDown(x, y); }
    int Release(int x, int y) { return list.MouseUp(x, y); }

    RecordingTarget owner;
    UILIST list;
};

TEST_F(ListTest, LineDownAndLineUpWalkTheRowsAndReportBothEnds) {
    Make(7);
    struct Step {
        bool down;
        int result, top, focusedRow;
        std::vector<int> codes;
    } steps[] = {
        {true, 1, 0, 0, {}},  // no focus yet: the first row takes it
        {true, 1, 0, 1, {UI_LIST_FOCUS_MOVED}},
        {true, 1, 0, 2, {UI_LIST_FOCUS_MOVED}},
        {true, 1, 0, 3, {UI_LIST_FOCUS_MOVED}},
        {true, 1, 0, 4, {UI_LIST_FOCUS_MOVED}},
        {true, 1, 1, 5, {UI_LIST_FOCUS_MOVED}},  // the last widget scrolls
        {true, 1, 2, 6, {UI_LIST_FOCUS_MOVED}},
        {true, 0, 2, 6, {UI_LIST_END}},  // no row after the last widget
        {false, 1, 2, 5, {UI_LIST_FOCUS_MOVED}},
        {false, 1, 2, 4, {UI_LIST_FOCUS_MOVED}},
        {false, 1, 2, 3, {UI_LIST_FOCUS_MOVED}},
        {false, 1, 2, 2, {UI_LIST_FOCUS_MOVED}},
        {false, 1, 1, 1, {UI_LIST_FOCUS_MOVED}},  // the first widget scrolls
        {false, 1, 0, 0, {UI_LIST_FOCUS_MOVED}},
        {false, 0, 0, 0, {UI_LIST_TOP}},
    };
    // Each entry is one LineDown or LineUp call; with 7 rows and 5 widgets the top stops at 2, the
    // last page.
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(n++));
        EXPECT_EQ(s.down ? list.LineDown() : list.LineUp(), s.result);
        EXPECT_EQ(list.Top(), s.top);
        EXPECT_EQ(list.GetFocusedRow(), s.focusedRow);
        EXPECT_EQ(list.GetFocusedRowKey(), 1000 + s.focusedRow);
        EXPECT_EQ(TakeCodes(), s.codes);
    }
    for (const auto& command : owner.commands) {
        EXPECT_EQ(command.id, kListId);
        EXPECT_EQ(command.param, reinterpret_cast<std::intptr_t>(&list));
    }
}

TEST_F(ListTest, LineDownStopsAtTheLastRowOfAShortList) {
    Make(3);
    list.SelectRow(2);
    TakeCodes();
    EXPECT_EQ(list.LineDown(), 0);
    EXPECT_EQ(list.GetFocusedRow(), 2);
    EXPECT_TRUE(TakeCodes().empty());
    // With 3 rows in 5 widgets there is no thumb, which m_percent marks as -1.
    EXPECT_EQ(list.m_percent, -1) << "everything fits: no thumb";
}

TEST_F(ListTest, PagesStopAtBothEndsAndReportTheEnd) {
    // 12 rows and 5 widgets: the highest top is 12 - 5 = 7, so the second PageDown stops at 7
    // instead of 10.
    Make(12);
    struct Step {
        bool down;
        int result, top;
        std::vector<int> codes;
    } steps[] = {
        {true, 1, 5, {UI_LIST_SCROLLED}},
        {true, 1, 7, {UI_LIST_SCROLLED, UI_LIST_END}},  // the last page is count - n
        {true, 0, 7, {UI_LIST_END}},
        {false, 1, 2, {UI_LIST_SCROLLED}},
        {false, 1, 0, {UI_LIST_SCROLLED}},
        {false, 0, 0, {}},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.down ? list.PageDown(true) : list.PageUp(true), s.result) << s.top;
        EXPECT_EQ(list.Top(), s.top);
        EXPECT_EQ(TakeCodes(), s.codes) << s.top;
    }
    // Set directly on the member; the table above left the top at 0, so one overlapping page lands
    // on 4.
    list.m_pageOverlap = true;
    list.PageDown(true);
    EXPECT_EQ(list.Top(), 4) << "overlapping pages step n - 1";
}

TEST_F(ListTest, PageDownPagesIntoRowsTheOwnerAppendsAtTheEnd) {
    struct Case {
        int startTop, appended, top;
    } cases[] = {
        {5, 10, 10},  // old top + n
        {5, 3, 10},   // exactly one more page
        {5, 1, 8},    // fewer than a page: count - n
        {7, 10, 12},  // already at the end: the next page
        {7, 0, 7},    // nothing appended: stays at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("start " + std::to_string(c.startTop) + ", appended " + std::to_string(c.appended));
        // Each case rebuilds the list and clears the focus, so its start depends only on startTop.
        list.ClearRows();
        list.SetFocusId(0);
        Make(12);
        list.SetTop(c.startTop);
        AppendOnEnd(c.appended);
        // From top 5 the page reaches the end and sends UI_LIST_END; the owner appends then, and
        // the same call pages into the new rows: 10 appended give count 22 and top 10, 1 appended
        // gives 13 - 5 = 8.
        list.PageDown(true);
        EXPECT_EQ(list.RowCount(), 12 + c.appended);
        EXPECT_EQ(list.Top(), c.top);
        const std::vector<int> codes = TakeCodes();
        if (c.appended > 0) {
            EXPECT_EQ(codes.back(), UI_LIST_SCROLLED);
        }
        EXPECT_EQ(std::count(codes.begin(), codes.end(), UI_LIST_END), 1);
        // The row widgets take the new texts only when repainted, so the first widget then shows
        // the top row.
        list.RepaintDirty();
        EXPECT_EQ(list.GetItem(0)->m_pszText, "Row " + std::to_string(c.top)) << "the widgets show the new rows";
        // The reaction is dropped so it cannot act while the next case rebuilds the list.
        owner.react = nullptr;
    }
}

TEST_F(ListTest, SelectRowInPagedAndPlainMode) {
    struct Case {
        bool paged;
        int startTop, row, top, focusedRow;
    } cases[] = {
        {true, 0, 7, 5, 7},      // the page holding the row
        {true, 0, 11, 7, 11},    // that page would reach the end: count - n
        {true, 5, 2, 0, 2},
        {true, 5, -1, 5, -1},    // clears the focus
        {true, 5, 12, 5, -1},    // the row count or more clears the focus
        {false, 0, 3, 0, 3},     // already visible: focus only
        {false, 0, 6, 6, 6},     // the row becomes the top row
        {false, 0, 9, 7, 9},     // beyond count - n: the last page
        {false, 7, 2, 2, 2},
        {false, 7, 12, 7, -1},
        {false, 7, -1, 7, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.paged ? "paged" : "plain") + " from " + std::to_string(c.startTop) + " row " +
                     std::to_string(c.row));
        list.ClearRows();
        // Paged mode moves the top to the start of the five-row page holding the row (row 7 gives
        // 5), clamped to 7; plain mode leaves a visible row alone, else makes it the top, also
        // clamped to 7.
        Make(12, c.paged);
        list.SetTop(c.startTop);
        list.SelectRow(c.startTop);  // some focus to clear
        list.SelectRow(c.row);
        EXPECT_EQ(list.Top(), c.top);
        EXPECT_EQ(list.GetFocusedRow(), c.focusedRow);
        // The track text counts from 1: the focused row if any, else the top row; row -1 from top
        // 5 leaves no focus and reads "6++/++12".
        const int shown = c.focusedRow >= 0 ? c.focusedRow + 1 : c.top + 1;
        EXPECT_EQ(list.m_pTrack->m_pszText, std::to_string(shown) + "++/++12");
    }
}

TEST_F(ListTest, ThumbLengthPositionAndText) {
    struct Case {
        int rows, total, length;
        const char* text;
    } cases[] = {
        {12, 0, 120 * 5 / 12, "1++/++12"},
        {24, 0, 120 * 5 / 24, "1++/++24"},
        {300, 0, 6, "1++/++300"},  // never below 6
        {12, 250, 120 * 5 / 12, "1++/++250"},  // the announced total counts for the text
    };
    // The thumb length is the 120-pixel track times 5 / rows, at least 6: 300 rows give 2, raised
    // to 6; SetTotal changes only the total in the text.
    for (const Case& c : cases) {
        list.ClearRows();
        Make(c.rows);
        list.SetTotal(c.total);
        list.UpdateThumbText();
        EXPECT_EQ(list.m_thumbLength, c.length) << c.rows;
        EXPECT_EQ(list.ThumbLength(), c.length) << c.rows;
        EXPECT_EQ(list.m_pTrack->m_pszText, c.text) << c.rows;
    }
    list.ClearRows();
    Make(12);
    list.SetTotal(0);
    // The thumb position is set while painting, so m_percent is read after a full paint.
    BeginDraw();
    list.PaintAll(GetSurfaceXDC());
    EndDraw();
    EXPECT_EQ(list.m_percent, 0);
    list.PageDown(true);
    // m_percent is top * 100 / highest top: 5 * 100 / 7 = 71 after one page, 100 at top 7.
    EXPECT_EQ(list.m_percent, 5 * 100 / 7);
    list.PageDown(true);
    EXPECT_EQ(list.m_percent, 100);

    list.ShowThumbText(false);
    // The test expects ShowThumbText(false) to reset the announced total to 0.
    EXPECT_EQ(list.m_total, 0);
    UILIST bare;  // no bar
    bare.Setup(&owner, 1, true);
    // Made with Create rather than ApplyStandardListLook, this list has no scroll bar, and
    // ThumbLength answers -1.
    bare.Create(3, 0, 0, 100, 20, 0, 2);
    bare.AddRow(1, "a");
    EXPECT_EQ(bare.ThumbLength(), -1);
}

// The thumb's "c++/++t" text stands in three lines in the thumb's own font size.
TEST_F(ListTest, ThumbTextIsDrawnAsThreeLines) {
    Make(12);
    list.SelectRow(6);
    Clear(0xFF000000);
    BeginDraw();
    list.PaintAll(GetSurfaceXDC());
    EndDraw();
    int first = -1, last = -1;
    // Scans the thumb's columns inside the track for dark pixels by the colour's low byte, keeping
    // the first and last rows hit.
    for (int y = kTrackTop; y < kTrackBottom; ++y)
        for (int x = 374; x < 396; ++x)
            if ((Pixel(x, y) & 0xFF) < 0x40) {  // the text is black on the grey thumb
                if (first < 0) first = y;
                last = y;
            }
    ASSERT_GE(first, 0);
    // The span from the first to the last dark row must exceed two 15-pixel lines.
    EXPECT_GT(last - first, 2 * 15) << "three lines of 15 pixels, not one on top of the other";
}

TEST_F(ListTest, RowClicksActivationAndReleaseElsewhere) {
    Make(12);
    const auto self = reinterpret_cast<std::intptr_t>(&list);
    // The first click on a row focuses it; the thumb text then counts the focused row, 3 for row
    // 2.
    Press(200, RowY(2));
    EXPECT_EQ(Release(200, RowY(2)), 1);
    EXPECT_EQ(TakeCodes(), (std::vector<int>{UI_LIST_PRESSED, UI_LIST_ROW_CLICKED}));
    EXPECT_EQ(list.GetFocusedRow(), 2);
    EXPECT_EQ(list.m_pTrack->m_pszText, "3++/++12");

    // Clicking the row that already has the focus activates it instead of reporting a click.
    Press(200, RowY(2));
    EXPECT_EQ(Release(200, RowY(2)), 1);
    EXPECT_EQ(TakeCodes(), (std::vector<int>{UI_LIST_PRESSED, UI_LIST_ROW_ACTIVATED})) << "second click";

    // A press counts as a click only when released on the same row; the press is dropped either
    // way, so a later release finds none.
    Press(200, RowY(4));
    EXPECT_EQ(Release(200, RowY(1)), 0) << "released on another row";
    EXPECT_EQ(TakeCodes(), std::vector<int>{UI_LIST_PRESSED});
    EXPECT_EQ(Release(200, RowY(4)), 0) << "no press is held any more";

    // ActivateFocused sends the activation code first and the click code after it.
    list.ActivateFocused();
    EXPECT_EQ(TakeCodes(), (std::vector<int>{UI_LIST_ROW_ACTIVATED, UI_LIST_ROW_CLICKED}));
    EXPECT_EQ(owner.commands.size(), 0u);
    list.ActivateFocused();
    // These commands come from the second activation; each carries the list's id and the list's
    // address as parameter.
    for (const auto& command : owner.commands) {
        EXPECT_EQ(command.id, kListId);
        EXPECT_EQ(command.param, self);
    }

    list.ClearRows();
    // Clearing the rows drops the focus, and with no rows a press is not taken.
    EXPECT_EQ(list.GetFocusedRow(), -1);
    EXPECT_EQ(list.MouseDown(200, RowY(0)), 0) << "an empty list takes no press";
}

TEST_F(ListTest, ScrollButtonsStepOnReleaseAndAutoRepeatOnTheClock) {
    Make(30);
    list.SelectRow(4);  // the last widget: every line step scrolls
    TakeCodes();
    Press(kBarX, kDownY);
    // While a button is held the list is UICC's active control, through which clock ticks reach
    // it.
    EXPECT_EQ(UICC::Active(), &list);
    struct Tick {
        int advance, top, pressedCodes;
    } ticks[] = {
        {299, 0, 0},  // nothing before 300 ms
        {1, 1, 1},    // first step at 300 ms
        {99, 1, 1},
        {1, 2, 2},    // then every 100 ms
        {100, 3, 3},
        {200, 5, 5},
    };
    int elapsed = 0;
    // The advances add up to 299, 300, 399, 400, 500 and 700 ms; steps come at 300 ms and then
    // every 100 ms, so 700 ms gives 1 + 4 = 5. Codes are not cleared, so pressedCodes counts all
    // so far.
    for (const Tick& t : ticks) {
        host.Advance(t.advance);
        elapsed += t.advance;
        EXPECT_EQ(list.Top(), t.top) << elapsed << " ms";
        const std::vector<int> codes = owner.Codes();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), UI_LIST_PRESSED), t.pressedCodes) << elapsed << " ms";
    }
    // Releasing over the held button steps once more and ends both the capture and the timer.
    EXPECT_EQ(Release(kBarX, kDownY), 1);
    EXPECT_EQ(list.Top(), 6) << "the release steps once more";
    host.Advance(1000);
    EXPECT_EQ(list.Top(), 6) << "the timer ends with the release";
    EXPECT_EQ(UICC::Active(), nullptr);

    // Up in page mode, released outside the button: no last step.
    list.SetPageMode(true);
    owner.commands.clear();
    Press(kBarX, kUpY);
    // In page mode each step is a page: the first repeat at 300 ms moves from top 6 to 1.
    host.Advance(300);
    EXPECT_EQ(list.Top(), 1);
    // A release away from the button returns 0 and takes no final step, yet the timer still stops.
    EXPECT_EQ(Release(0, 0), 0);
    EXPECT_EQ(list.Top(), 1);
    host.Advance(1000);
    EXPECT_EQ(list.Top(), 1);
}

TEST_F(ListTest, ScrollPartsDoNotReactWhenEverythingFits) {
    // Five rows fill the five widgets, so the bar's parts take no press, start no timer and send
    // nothing.
    Make(5);
    EXPECT_EQ(list.MouseDown(kBarX, kDownY), 0);
    EXPECT_EQ(UICC::Active(), nullptr);
    host.Advance(1000);
    EXPECT_EQ(list.Top(), 0);
    EXPECT_TRUE(owner.commands.empty());
}

TEST_F(ListTest, ButtonScrollsSendTheFocusNoticesInOrder) {
    Make(12);
    list.SetFocusNotify(true);
    // With focus notices on and focus on the last widget, a button step moves the focus, sends the
    // notice and then reports the scroll direction, in that order.
    list.SelectRow(4);
    TakeCodes();
    Press(kBarX, kDownY);
    Release(kBarX, kDownY);
    EXPECT_EQ(TakeCodes(), (std::vector<int>{UI_LIST_FOCUS_MOVED, UI_LIST_FOCUS_NOTICE, UI_LIST_SCROLLED_DOWN}));
    Press(kBarX, kUpY);
    Release(kBarX, kUpY);
    EXPECT_EQ(TakeCodes(), (std::vector<int>{UI_LIST_FOCUS_MOVED, UI_LIST_FOCUS_NOTICE, UI_LIST_SCROLLED_UP}));
}

TEST_F(ListTest, ClickingTheTrackPagesToThePointedRow) {
    Make(12);
    struct Case {
        int y, top;
    } cases[] = {
        {kTrackBottom - 1, 7},  // row 11: the last page
        {kTrackTop + 60, 2},    // row 6, above the top: one page up
        {kTrackTop, 0},         // row 0
        {kTrackTop + 50, 5},    // row 5
    };
    // The 120-pixel track maps onto 12 rows, 10 pixels each: offset 119 is row 11, 60 row 6, 50
    // row 5. Cases run in sequence from the top the previous one left: from top 7, row 6 lies
    // above the view; from 0, row 5 lies below rows 0 - 4 and pages down to 5.
    for (const Case& c : cases) {
        Press(kBarX, c.y);
        EXPECT_EQ(Release(kBarX, c.y), 1) << c.y;
        EXPECT_EQ(list.Top(), c.top) << c.y;
    }
    const std::vector<int> codes = owner.Codes();
    // Reaching the last page in the first case sends UI_LIST_END.
    EXPECT_NE(std::find(codes.begin(), codes.end(), UI_LIST_END), codes.end());
}

TEST_F(ListTest, DraggingTheThumbFollowsThePointer) {
    Make(24);
    list.SetFocusNotify(true);
    list.SelectRow(0);
    // The press on the thumb starts a drag; with 24 rows each row is 5 pixels of track.
    Press(kBarX, kTrackTop + 1);
    EXPECT_EQ(list.Top(), 0);
    list.MouseMove(kBarX, kTrackTop + 60);  // row 12
    // Row 12 is shown from top 10, the start of its five-row page.
    EXPECT_EQ(list.Top(), 10);
    list.MouseMove(kBarX, kTrackBottom - 1);  // row 23: the last page
    EXPECT_EQ(list.Top(), 19);
    list.MouseMove(kBarX, kTrackBottom + 30);  // outside the track: ignored
    EXPECT_EQ(list.Top(), 19);
    list.MouseMove(kBarX, kTrackTop + 5);  // back to row 1
    EXPECT_EQ(list.Top(), 0);
    const std::vector<int> codes = owner.Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), UI_LIST_SCROLLED_DOWN), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), UI_LIST_SCROLLED_UP), codes.end());
    Release(kBarX, kTrackTop + 5);
    // Once released, moving the pointer no longer drags.
    list.MouseMove(kBarX, kTrackBottom - 1);
    EXPECT_EQ(list.Top(), 0) << "no dragging after the release";
}

TEST_F(ListTest, ReleasingOnTheTrackBeyondTheLoadedRowsShowsLoadingWhileTheOwnerLoads) {
    Make(20);
    list.SetTotal(100);
    // Each UI_LIST_END makes the owner add 20 rows until 100 exist.
    owner.react = [this](int, int code) {
        if (code == UI_LIST_END && list.RowCount() < 100) AddRows(20);
    };
    Clear(0xFF000000);
    // The bottom of the track points at row 99 of the announced 100, past the 20 loaded rows.
    Press(kBarX, kTrackBottom - 1);  // row 99
    EXPECT_EQ(Release(kBarX, kTrackBottom - 1), 1);
    // The loading message is drawn and presented in the surface's middle half before the rows
    // arrive; the first presented rectangle starts at that area's corner.
    const XRECT area{kWidth / 4, kHeight / 4, kWidth * 3 / 4, kHeight * 3 / 4};
    ASSERT_FALSE(presenter.Presented().empty());
    EXPECT_EQ(presenter.Presented()[0].left, area.left);
    EXPECT_EQ(presenter.Presented()[0].top, area.top);
    bool light = false;  // the message's near-white ink
    // Any pixel with a low byte above 0xA0 counts as the message's light ink on the black clear.
    for (int y = area.top; y < area.bottom && !light; ++y)
        for (int x = area.left; x < area.right && !light; ++x) light = (Pixel(x, y) & 0xFF) > 0xA0;
    EXPECT_TRUE(light);
    EXPECT_EQ(list.RowCount(), 100);
    // After loading, row 99 is shown on the last page, from top 100 - 5 = 95.
    EXPECT_EQ(list.Top(), 95) << "the last page of the loaded rows";

    // Within the loaded rows there is no message.
    const std::size_t presents = presenter.Presented().size();
    Press(kBarX, kTrackTop);
    Release(kBarX, kTrackTop);
    EXPECT_EQ(list.Top(), 0);
    // No rectangle presented after the second click starts at the message area's left edge.
    for (std::size_t i = presents; i < presenter.Presented().size(); ++i)
        EXPECT_NE(presenter.Presented()[i].left, area.left);
}

TEST_F(ListTest, RepaintDirtyPresentsTheRowsAScrollChanged) {
    Make(12);
    BeginDraw();
    list.PaintAll(GetSurfaceXDC());
    EndDraw();
    // Right after a full paint nothing is dirty, so RepaintDirty returns 0 and presents nothing.
    EXPECT_EQ(list.RepaintDirty(), 0);
    EXPECT_TRUE(presenter.Presented().empty());
    list.SelectRow(1);  // focus of row widget 1 and the thumb text
    EXPECT_EQ(list.RepaintDirty(), 1);
    EXPECT_EQ(presenter.Presented().size(), 2u);  // the row and the track
    list.PageDown(true);
    EXPECT_EQ(list.RepaintDirty(), 1);
    // A page scroll dirties all five row widgets and the track: the 2 earlier presents plus 6.
    EXPECT_EQ(presenter.Presented().size(), 2u + kVisible + 1);
}

TEST_F(ListTest, RowsWithColumns) {
    list.Setup(&owner, kListId, true);
    ApplyStandardListLook(&list, kListRect, kVisible, -1, 0);
    list.m_nColumns = 3;
    // Each of the m_nColumns texts must be given; a null one rejects the row with -1.
    EXPECT_EQ(list.AddRow(1, "a", "b", nullptr), -1) << "a needed column is null";
    EXPECT_EQ(list.AddRow(7, "a", "b", "c"), 1);
    EXPECT_EQ(list.GetRow(0)->columns[2], "c");
    EXPECT_EQ(list.GetRowKey(0), 7);
    // Keys of rows that do not exist read as -1.
    EXPECT_EQ(list.GetRowKey(1), -1);
    char text[8];
    // Without focus there is no row text; with row 0 focused, its first column is copied into the
    // buffer.
    EXPECT_FALSE(list.GetFocusedRowText(text, sizeof text));
    list.SelectRow(0);
    ASSERT_TRUE(list.GetFocusedRowText(text, sizeof text));
    EXPECT_STREQ(text, "a");
    list.ClearRows();
    EXPECT_EQ(list.RowCount(), 0);
    // The widgets remain after ClearRows but lose UI_ENABLED.
    EXPECT_EQ(list.GetItem(0)->m_flags & UI_ENABLED, 0u) << "a widget without a row is disabled";
}

}  // namespace
