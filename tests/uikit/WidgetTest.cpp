/*
 * Unit tests for the widget toolkit's base widget, button and button container. They cover flag
 * bookkeeping with the dirty bit, and button state derived from flags and from the container that
 * holds the mouse. They also cover press and release routing with the notifications sent to the
 * owner, focus and lookup by index, id and value, and dirty repainting with an optional twin
 * container. Button painting is checked by reading back surface pixels. RecordingTarget collects
 * the commands widgets send, and the WidgetTest fixture supplies the surface, the presenter and
 * the pixel readers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/uikit/WidgetFixture.h"
#include "uikit/UIBASE.h"
#include "uikit/UIBTN.h"
#include "uikit/UICC.h"

namespace {

using test::Command;
using test::RecordingTarget;
using test::WidgetTest;

// Visible and enabled, the flags of an ordinary live button.
constexpr unsigned kShown = UI_VISIBLE | UI_ENABLED;
// Colours are A, B, G, R from the top byte down; the surface pixels read back as R, G, B.
constexpr std::uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00;
// The same two colours as Pixel returns them: 24 bits with red in the top byte.
constexpr std::uint32_t kRedPixel = 0xFF0000, kGreenPixel = 0x00FF00;

// ---- UIBASE ----

TEST(UiBase, FlagChangesMarkTheWidgetDirtyExceptForTheDirtyBitAlone) {
    // The table pins down the rule that SetFlags marks the widget dirty whenever any bit other
    // than the dirty bit changes. A mask of the dirty bit alone sets or clears it without that
    // rule reapplying. In the last case, clearing focused and dirty together still ends dirty,
    // because focused changed.
    struct Case {
        const char* name;
        unsigned before;
        unsigned mask;
        bool on;
        unsigned after;
    } cases[] = {
        {"a change marks dirty", 0, UI_ENABLED, true, UI_ENABLED | UI_DIRTY},
        {"no change, no dirty", UI_ENABLED, UI_ENABLED, true, UI_ENABLED},
        {"clearing a set bit marks dirty", UI_FOCUSED, UI_FOCUSED, false, UI_DIRTY},
        {"the dirty bit alone is set", 0, UI_DIRTY, true, UI_DIRTY},
        {"the dirty bit alone is cleared and stays clear", UI_ENABLED | UI_DIRTY, UI_DIRTY, false, UI_ENABLED},
        {"dirty in a wider mask is set again by the change", UI_FOCUSED | UI_DIRTY, UI_FOCUSED | UI_DIRTY, false,
         UI_DIRTY},
    };
    for (const Case& c : cases) {
        UIBASE widget;
        widget.m_flags = c.before;
        // SetFlags returns the flags it leaves behind, so the return value and the member must
        // agree.
        EXPECT_EQ(widget.SetFlags(c.mask, c.on), c.after) << c.name;
        EXPECT_EQ(widget.m_flags, c.after) << c.name;
    }
}

TEST(UiBase, ReplaceFlagsSwapsAGroupAndReturnsTheOldBits) {
    UIBASE widget;
    // Text flags sit from bit 16 inside UI_TEXT_FLAGS_MASK. ReplaceFlags returns the old masked
    // bits and marks dirty only when the new ones differ.
    widget.m_flags = UI_VISIBLE | (0x24u << 16);
    EXPECT_EQ(widget.ReplaceFlags(UI_TEXT_FLAGS_MASK, 0x05u << 16), 0x24u << 16);
    EXPECT_EQ(widget.m_flags, UI_VISIBLE | UI_DIRTY | (0x05u << 16));
    // The dirty bit is cleared by hand so that the second, identical replacement can show it stays
    // clear.
    widget.m_flags &= ~UI_DIRTY;
    EXPECT_EQ(widget.ReplaceFlags(UI_TEXT_FLAGS_MASK, 0x05u << 16), 0x05u << 16);
    EXPECT_EQ(widget.m_flags & UI_DIRTY, 0u) << "the same bits are no change";
}

TEST(UiBase, InitHitTestAndNotifications) {
    RecordingTarget owner;
    UIBASE widget;
    // Without a rect the widget's rect stays zero, and a font size of -1 falls back to 2. A
    // positive size such as 16 is kept as given.
    widget.Init(&owner, 42, kShown, nullptr, -1, 0);
    EXPECT_EQ(widget.m_rect.right, 0);
    EXPECT_EQ(widget.m_fontSize, 2);
    const XRECT rect{10, 20, 30, 40};
    widget.Init(&owner, 42, kShown, &rect, 16, 0);
    EXPECT_EQ(widget.m_fontSize, 16);
    // Hit testing is half-open: the rect 10..30 by 20..40 contains its left and top edges but not
    // its right and bottom ones. After Move(5, -5) it becomes 15..35 by 15..35, so (34, 15) is
    // inside.
    EXPECT_TRUE(widget.HitTest(10, 20));
    EXPECT_TRUE(widget.HitTest(29, 39));
    EXPECT_FALSE(widget.HitTest(30, 39)) << "right edge is outside";
    EXPECT_FALSE(widget.HitTest(29, 40)) << "bottom edge is outside";
    widget.Move(5, -5);
    EXPECT_TRUE(widget.HitTest(34, 15));

    // Notify sends the widget's own id with the code and value, while NotifyAs replaces the id.
    // With no owner, nothing is recorded.
    widget.Notify(6, 9);
    widget.NotifyAs(77, 7, 0);
    EXPECT_EQ(owner.commands, (std::vector<Command>{{42, 6, 9}, {77, 7, 0}}));
    widget.m_pOwner = nullptr;
    widget.Notify(6, 0);  // dropped
    EXPECT_EQ(owner.commands.size(), 2u);
}

// ---- UIBTN states ----

TEST(UiButton, StateFollowsEnabledFocusAndTheActiveContainer) {
    // Expected state: 3 whenever the button is not enabled, even if it is hidden too. Otherwise it
    // is 2 only when it is focused and its own container is the active one, 1 when it is focused
    // otherwise, and 0 when it is not focused.
    UICC mine, other;
    mine.AddItemAt(1, 0, kShown, 0, 0, 10, 10, 0, 16);
    UIBTN* button = mine.GetItem(0);
    struct Case {
        const char* name;
        unsigned flags;
        UICC* active;
        int state;
    } cases[] = {
        {"normal", kShown, nullptr, 0},
        {"focused, nobody holds the mouse", kShown | UI_FOCUSED, nullptr, 1},
        {"focused, another container holds the mouse", kShown | UI_FOCUSED, &other, 1},
        {"focused, its container holds the mouse", kShown | UI_FOCUSED, &mine, 2},
        {"disabled whatever else", UI_VISIBLE | UI_FOCUSED, &mine, 3},
        {"disabled and hidden", 0, nullptr, 3},
    };
    for (const Case& c : cases) {
        button->m_flags = c.flags;
        // SetActive sets state shared by all containers, so the test puts it back to null at the
        // end for the tests that follow.
        UICC::SetActive(c.active);
        EXPECT_EQ(button->GetState(), c.state) << c.name;
    }
    UICC::SetActive(nullptr);
}

// SetFills writes the fill style into the background bits from bit 24. Null fills are zeroed, and
// null borders leave the old border colours in place.
TEST(UiButton, SettersMarkDirtyAndSetFillsSwitchesToTheFillStyle) {
    UIBTN button;
    const std::uint32_t fills[4] = {1, 2, 3, 4}, borders[4] = {5, 6, 7, 8};
    button.SetFills(fills, borders);
    EXPECT_EQ(button.m_flags & UI_BG_MASK, static_cast<unsigned>(UI_BG_FILL) << 24);
    EXPECT_EQ(button.m_fill[3], 4u);
    EXPECT_EQ(button.m_borderColor[0], 5u);
    button.SetFills(nullptr, nullptr);
    EXPECT_EQ(button.m_fill[3], 0u) << "fills are zeroed first";
    EXPECT_EQ(button.m_borderColor[0], 5u) << "borders are kept without new ones";

    // Zeroing the flags starts with no dirty bit, so the border-width call can be seen to leave it
    // clear.
    button.m_flags = 0;
    button.SetBorderWidths(1, 1, 1, 1);
    EXPECT_EQ(button.m_flags & UI_DIRTY, 0u) << "border widths do not mark dirty";
    // An x offset of 3 is stored and the text change marks the button dirty.
    button.SetText("x", 3, 0);
    EXPECT_NE(button.m_flags & UI_DIRTY, 0u);
    EXPECT_EQ(button.m_textOffset.x, 3);
    button.SetText("y", 0, -1);
    EXPECT_EQ(button.m_textOffset.x, 3) << "offsets of 0 or less keep the old ones";
}

// Screens set their texts and states on every progress event: a setter given what the
// button already holds must not ask for a repaint, and a real change must.
TEST(UiButton, SettersAskForARepaintOnlyWhenTheyChangeSomething) {
    using Setter = std::function<void(UICC&, UIBTN&)>;
    // The two arrays differ only in their last entry, so a change in one element must count as a
    // change.
    static const std::uint32_t kColorsA[4] = {1, 2, 3, 4}, kColorsB[4] = {1, 2, 3, 5};
    // Each case applies its first setter twice, then a differing one. SetItemText addresses the
    // button by index 0, while SetItemTextIfChanged addresses it by id 1. The second text case
    // shows that equal text from a different buffer counts as no change.
    struct Case {
        const char* name;
        Setter first;   // applied twice: the second time changes nothing
        Setter change;  // then this one differs
    } cases[] = {
        {"text", [](UICC&, UIBTN& b) { b.SetText("12 %"); }, [](UICC&, UIBTN& b) { b.SetText("13 %"); }},
        {"equal text from another buffer", [](UICC&, UIBTN& b) { b.SetText(std::string("12 %").c_str()); },
         [](UICC&, UIBTN& b) { b.SetText(""); }},
        {"text offset", [](UICC&, UIBTN& b) { b.SetText("x", 4, 2); }, [](UICC&, UIBTN& b) { b.SetText("x", 5, 2); }},
        {"text colours", [](UICC&, UIBTN& b) { b.SetTextColors(kColorsA, kColorsA); },
         [](UICC&, UIBTN& b) { b.SetTextColors(nullptr, kColorsB); }},
        {"icon", [](UICC&, UIBTN& b) { b.SetIcon(nullptr, 1, 2, 0, 1, 2, 3, 0); },
         [](UICC&, UIBTN& b) { b.SetIcon(nullptr, 1, 2, 0, 1, 2, 4, 0); }},
        {"fills", [](UICC&, UIBTN& b) { b.SetFills(kColorsA, kColorsA); },
         [](UICC&, UIBTN& b) { b.SetFills(nullptr, nullptr); }},
        {"fill borders", [](UICC&, UIBTN& b) { b.SetFills(kColorsA, kColorsA); },
         [](UICC&, UIBTN& b) { b.SetFills(kColorsA, kColorsB); }},
        {"radii", [](UICC&, UIBTN& b) { b.SetRadii(5, 5, 5, 5); }, [](UICC&, UIBTN& b) { b.SetRadii(5, 5, 5, 6); }},
        {"edges", [](UICC&, UIBTN& b) { b.SetEdgeFlags(1); }, [](UICC&, UIBTN& b) { b.SetEdgeFlags(3); }},
        {"gradient", [](UICC&, UIBTN& b) { b.SetGradient(true, 0xFF867F7C, 51); },
         [](UICC&, UIBTN& b) { b.SetGradient(true, 0xFF867F7C, 52); }},
        {"enabled", [](UICC&, UIBTN& b) { b.SetFlags(UI_ENABLED, false); },
         [](UICC&, UIBTN& b) { b.SetFlags(UI_ENABLED, true); }},
        {"visible", [](UICC&, UIBTN& b) { b.SetFlags(UI_VISIBLE, false); },
         [](UICC&, UIBTN& b) { b.SetFlags(UI_VISIBLE, true); }},
        {"container item text", [](UICC& cc, UIBTN&) { cc.SetItemText(0, "1/3", kColorsA, 0x25, 7, 3); },
         [](UICC& cc, UIBTN&) { cc.SetItemText(0, "2/3", kColorsA, 0x25, 7, 3); }},
        {"container item text flags", [](UICC& cc, UIBTN&) { cc.SetItemText(0, "1/3", kColorsA, 0x25, 7, 3); },
         [](UICC& cc, UIBTN&) { cc.SetItemText(0, "1/3", kColorsA, 0x05, 7, 3); }},
        {"container item text if changed", [](UICC& cc, UIBTN&) { cc.SetItemTextIfChanged(1, "이어받기"); },
         [](UICC& cc, UIBTN&) { cc.SetItemTextIfChanged(1, "일시정지"); }},
    };
    // Every case gets a fresh container and button, so the dirty bit and stored values of one case
    // cannot leak into the next.
    for (const Case& c : cases) {
        UICC cc;
        cc.AddItemAt(1, 0, kShown, 0, 0, 10, 10, 0, 16);
        UIBTN& button = *cc.GetItem(0);
        c.first(cc, button);
        // Clearing the bit after the first application isolates what the second, identical
        // application does.
        button.m_flags &= ~UI_DIRTY;
        c.first(cc, button);
        EXPECT_EQ(button.m_flags & UI_DIRTY, 0u) << c.name << ": the same value again";
        c.change(cc, button);
        EXPECT_NE(button.m_flags & UI_DIRTY, 0u) << c.name << ": a new value";
    }
}

// ---- UICC ----

// Three buttons side by side on a container of the recording screen.
class ContainerTest : public WidgetTest {
protected:
    // Buttons with ids 10, 11 and 12, each 50 by 50, sit at x 0, 100 and 200. The columns 50..99
    // and 150..199 hit no button.
    void SetUp() override {
        WidgetTest::SetUp();
        cc.Setup(&screen, 500);
        for (int i = 0; i < 3; ++i) cc.AddItemAt(10 + i, 0, kShown, 100 * i, 0, 50, 50, 0, 16);
    }
    UIBTN* Button(int i) { return cc.GetItem(i); }

    RecordingTarget screen;
    UICC cc;
};

// Pressing at x 120 hits button 1. The release at (130, 40) is still inside it, so the owner gets
// PRESSED and then CLICKED, both with id 11, and the container holds the mouse only between the
// two.
TEST_F(ContainerTest, PressAndReleaseOnTheSameButtonClicks) {
    for (bool exclusive : {true, false}) {
        SCOPED_TRACE(exclusive ? "exclusive focus" : "focus released");
        cc.SetExclusiveFocus(exclusive);
        screen.commands.clear();
        ASSERT_EQ(cc.MouseDown(120, 10), 1);
        EXPECT_EQ(UICC::Active(), &cc);
        EXPECT_EQ(Button(1)->GetState(), 2) << "pressed while the container holds the mouse";
        EXPECT_EQ(cc.MouseUp(130, 40), 1);
        EXPECT_EQ(UICC::Active(), nullptr);
        EXPECT_EQ(screen.commands, (std::vector<Command>{{11, UI_NOTIFY_PRESSED, 0}, {11, UI_NOTIFY_CLICKED, 0}}));
        EXPECT_EQ(Button(1)->GetState(), exclusive ? 1 : 0) << "focused afterwards only with exclusive focus";
        // Id 0 matches no button and clears the focus, so the second pass starts unfocused.
        cc.SetFocusId(0);
    }
}

// A release away from the pressed button returns 0 and adds no CLICKED, and the capture still
// ends. Button 0 keeps the focus its press gave it only under exclusive focus.
TEST_F(ContainerTest, ReleaseElsewhereDoesNotClick) {
    struct Case {
        const char* name;
        bool exclusive;
        int upX;
        bool keepsFocus;
    } cases[] = {
        {"on another button, exclusive", true, 220, true},
        {"on another button, focus released", false, 220, false},
        {"outside every button, exclusive", true, 70, true},
        {"outside every button, focus released", false, 70, false},
    };
    for (const Case& c : cases) {
        cc.SetExclusiveFocus(c.exclusive);
        // Clearing the focus first makes keepsFocus test what this press did, not what the
        // previous case left.
        cc.SetFocusId(0);
        screen.commands.clear();
        ASSERT_EQ(cc.MouseDown(10, 10), 1) << c.name;
        EXPECT_EQ(cc.MouseUp(c.upX, 10), 0) << c.name;
        EXPECT_EQ(screen.Codes(), std::vector<int>{UI_NOTIFY_PRESSED}) << c.name;
        EXPECT_EQ(cc.GetFocused() == Button(0), c.keepsFocus) << c.name;
        EXPECT_FALSE(cc.m_capturing) << c.name;
    }
}

// Button 1 is disabled, button 2 hidden, and x 70 lies in a gap, so none of the three presses may
// activate the container or focus anything.
TEST_F(ContainerTest, PressesThatFindNoButtonChangeNothing) {
    Button(1)->SetFlags(UI_ENABLED, false);
    Button(2)->SetFlags(UI_VISIBLE, false);
    for (int x : {70, 120, 220}) {
        EXPECT_EQ(cc.MouseDown(x, 10), 0) << x;
        EXPECT_EQ(UICC::Active(), nullptr) << x;
        EXPECT_EQ(cc.GetFocused(), nullptr) << x;
    }
    cc.SetVisible(false);
    EXPECT_EQ(cc.MouseDown(10, 10), 0) << "hidden container";
    cc.SetVisible(true);
    EXPECT_EQ(cc.MouseUp(10, 10), 0) << "release without a press";

    // While another container holds the mouse, this container's release returns 0, leaves the
    // other one active and sends nothing.
    UICC other;
    other.AddItemAt(1, 0, kShown, 0, 0, 50, 50, 0, 16);
    ASSERT_EQ(other.MouseDown(10, 10), 1);
    EXPECT_EQ(cc.MouseUp(10, 10), 0) << "the release belongs to the other container";
    EXPECT_EQ(UICC::Active(), &other);
    EXPECT_TRUE(screen.commands.empty());
}

// Under exclusive focus the focus moves at the press, before any release. The release at (10, 10),
// over button 0, does not take it back.
TEST_F(ContainerTest, ExclusiveFocusMovesToTheLastPressedButton) {
    cc.SetExclusiveFocus(true);
    cc.MouseDown(10, 10);
    cc.MouseUp(10, 10);
    cc.MouseDown(210, 10);
    EXPECT_EQ(Button(0)->m_flags & UI_FOCUSED, 0u);
    EXPECT_NE(Button(2)->m_flags & UI_FOCUSED, 0u);
    cc.MouseUp(10, 10);
    EXPECT_EQ(cc.GetFocused(), Button(2));
    EXPECT_EQ(Button(2)->GetState(), 1);
}

// An index of -1 focuses the first enabled item, here index 1 because button 0 is disabled. An
// out-of-range index returns false and keeps the focus, and ActivateFocused sends CLICKED with the
// focused item's id.
TEST_F(ContainerTest, FocusAndActivationByIndexIdAndValue) {
    Button(0)->SetFlags(UI_ENABLED, false);
    EXPECT_TRUE(cc.SetFocusIndex(-1));
    EXPECT_EQ(cc.GetFocused(), Button(1)) << "first enabled item";
    EXPECT_FALSE(cc.SetFocusIndex(4));
    EXPECT_EQ(cc.GetFocused(), Button(1)) << "an index beyond the count changes nothing";
    EXPECT_TRUE(cc.SetFocusId(12));
    EXPECT_EQ(cc.GetFocused(), Button(2));
    cc.ActivateFocused();
    EXPECT_EQ(screen.commands, (std::vector<Command>{{12, UI_NOTIFY_CLICKED, 0}}));
    EXPECT_TRUE(cc.SetFocusId(0));
    EXPECT_EQ(cc.GetFocused(), nullptr);

    // FocusByValue and ActivateByValue match m_itemValue. They return 1 only for an enabled match,
    // so the disabled button with 27 and the unknown 99 give 0.
    Button(1)->m_itemValue = 13;  // a key code
    Button(0)->m_itemValue = 27;
    EXPECT_EQ(cc.FocusByValue(13), 1);
    EXPECT_EQ(cc.GetFocused(), Button(1));
    EXPECT_EQ(cc.FocusByValue(27), 0) << "disabled";
    EXPECT_EQ(cc.ActivateByValue(27), 0);
    EXPECT_EQ(cc.ActivateByValue(99), 0);
    EXPECT_EQ(cc.ActivateByValue(13), 1);
    EXPECT_EQ(screen.commands.back(), (Command{11, UI_NOTIFY_CLICKED, 0}));
}

// Every index setter returns -1 for an index below 0 or at the count and 1 on success. ItemAt is
// half-open, so (149, 49) lies in button 1, which spans 100..149, and x 150 hits nothing.
TEST_F(ContainerTest, QueriesAndIndexSettersRejectBadIndexes) {
    EXPECT_EQ(cc.GetItem(3), nullptr);
    EXPECT_EQ(cc.GetItem(-1), nullptr);
    EXPECT_EQ(cc.IndexOf(12, true), 2);
    EXPECT_EQ(cc.IndexOf(12, false), -1);
    EXPECT_EQ(cc.FindById(11), Button(1));
    EXPECT_EQ(cc.ItemAt(149, 49), Button(1));
    EXPECT_EQ(cc.ItemAt(150, 10), nullptr);
    const std::uint32_t colors[4] = {};
    for (int bad : {-1, 3}) {
        EXPECT_EQ(cc.SetItemText(bad, "x", colors, 0, 0, 0), -1);
        EXPECT_EQ(cc.SetItemFills(bad, colors, colors), -1);
        EXPECT_EQ(cc.SetItemRadii(bad, 1, 1, 1, 1), -1);
        EXPECT_EQ(cc.SetItemBorderWidths(bad, 1, 1, 1, 1), -1);
        EXPECT_EQ(cc.SetItemGradient(bad, true, 0, 0), -1);
        EXPECT_EQ(cc.SetItemIcon(bad, nullptr, 0, 0, 0, 0, 0, 0, 0), -1);
    }
    EXPECT_EQ(cc.SetItemText(1, "Hi", nullptr, 0x25, 7, 3), 1);
    EXPECT_EQ(Button(1)->m_pszText, "Hi");
    EXPECT_EQ(Button(1)->m_flags & UI_TEXT_FLAGS_MASK, 0x25u << 16);
    EXPECT_EQ(Button(1)->m_textMargin, 7);
    EXPECT_EQ(Button(1)->m_lineGap, 3);

    // ChangeItemFlags works by id and returns 1 only when a flag actually changed. An unchanged
    // flag or an unknown id gives 0.
    EXPECT_EQ(cc.ChangeItemFlags(10, UI_ENABLED, false), 1);
    EXPECT_EQ(cc.ChangeItemFlags(10, UI_ENABLED, false), 0) << "already so";
    EXPECT_EQ(cc.ChangeItemFlags(99, UI_ENABLED, true), 0);
    EXPECT_FALSE(cc.TestItemFlags(10, UI_ENABLED));
    // This is true although nothing focused button 11 in this test, so one bit of the mask being
    // set is enough.
    EXPECT_TRUE(cc.TestItemFlags(11, UI_ENABLED | UI_FOCUSED));
    cc.EnableAll(true);
    EXPECT_TRUE(cc.TestItemFlags(10, UI_ENABLED));
}

// After a full paint, with every dirty bit cleared, RepaintDirty presents nothing. Setting the
// text to "" must find it equal to what the button already holds.
TEST_F(ContainerTest, RepaintDirtyPresentsOnlyTheChangedButtons) {
    BeginDraw();
    cc.PaintAll(GetSurfaceXDC());
    EndDraw();
    for (int i = 0; i < 3; ++i) Button(i)->m_flags &= ~UI_DIRTY;
    EXPECT_EQ(cc.RepaintDirty(), 0);
    EXPECT_TRUE(presenter.Presented().empty()) << "nothing dirty, nothing presented";

    cc.SetItemTextIfChanged(11, "");  // no change
    EXPECT_EQ(cc.RepaintDirty(), 0);
    EXPECT_TRUE(presenter.Presented().empty());

    cc.SetItemTextIfChanged(11, "new");
    // Both the changed button 1 and the hidden button 2 are presented, in item order, and
    // RepaintDirty clears every dirty bit.
    Button(2)->SetFlags(UI_VISIBLE, false);  // disappears: presented, not painted
    EXPECT_EQ(cc.RepaintDirty(), 0);
    ASSERT_EQ(presenter.Presented().size(), 2u);
    EXPECT_EQ(presenter.Presented()[0].left, 100);
    EXPECT_EQ(presenter.Presented()[1].left, 200);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Button(i)->m_flags & UI_DIRTY, 0u) << i;

    // A hidden container presents nothing even when one of its items is dirty.
    cc.SetVisible(false);
    Button(0)->SetFlags(UI_DIRTY, true);
    EXPECT_EQ(cc.RepaintDirty(), 0);
    EXPECT_EQ(presenter.Presented().size(), 2u) << "a hidden container paints nothing";
}

// The twin holds red buttons at y 300. The checks show that m_twinByIndex 0 pairs items by
// position and 1 pairs them by id. RepaintDirty returns 1 when it painted a twin item and 0 when
// the dirty item had none.
TEST_F(ContainerTest, RepaintDirtyPaintsTheTwinByIndexOrById) {
    const std::uint32_t red[4] = {kRed, kRed, kRed, kRed};
    UICC twin;
    // The twin's items in another order: index 0 has the id of item 2.
    twin.AddItemAt(12, 0, kShown, 0, 300, 50, 50, 0, 16);
    twin.AddItemAt(11, 0, kShown, 100, 300, 50, 50, 0, 16);
    for (int i = 0; i < 2; ++i) twin.SetItemFills(i, red, red);
    cc.m_pTwin = &twin;
    struct Case {
        int byIndex;
        int twinLeft;  // the twin item painted for item 0
    } cases[] = {{0, 0}, {1, -1}};
    for (const Case& c : cases) {
        // The surface is cleared to black so that red at (25, 325) can only come from twin item 0,
        // at (0, 300), being painted now.
        Clear(0xFF000000);
        cc.m_twinByIndex = c.byIndex;
        for (int i = 0; i < 3; ++i) Button(i)->m_flags &= ~UI_DIRTY;
        Button(0)->SetFlags(UI_DIRTY, true);
        EXPECT_EQ(cc.RepaintDirty(), c.twinLeft >= 0 ? 1 : 0) << c.byIndex;
        EXPECT_EQ(Pixel(25, 325) == kRedPixel, c.twinLeft == 0) << c.byIndex;
        Clear(0xFF000000);
        Button(2)->SetFlags(UI_DIRTY, true);
        EXPECT_EQ(cc.RepaintDirty(), c.byIndex) << c.byIndex;
        // By index item 2 has no twin; by id it is twin item 0.
        EXPECT_EQ(Pixel(25, 325) == kRedPixel, c.byIndex == 1) << c.byIndex;
    }
}

// ---- button painting ----

class ButtonPaintTest : public WidgetTest {
protected:
    // Paints a white text on a black, borderless button 300 x 200 at (100, 100).
    std::vector<std::pair<int, int>> TextBands(const char* text, int fontSize, unsigned textFlags = 0x1) {
        Clear(0xFF000000);
        UICC cc;
        cc.AddItemAt(1, 0, kShown, 100, 100, 300, 200, 0, fontSize);
        const std::uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
        cc.SetItemText(0, text, white, textFlags, 2, 0);
        BeginDraw();
        cc.PaintAll(GetSurfaceXDC());
        EndDraw();
        // Each band is a run of rows that differ from black, so the number of bands is the number
        // of drawn lines.
        return InkBands(XRECT{100, 100, 400, 300}, 0x000000);
    }
};

// "++" separates lines and a newline breaks one too. Empty pieces are dropped and at most three
// lines are drawn.
TEST_F(ButtonPaintTest, PlusPlusTextsDrawAtMostThreeLines) {
    struct Case {
        const char* text;
        std::size_t lines;
    } cases[] = {
        {"ABC", 1},
        {"ABC++DEF", 2},
        {"ABC++DEF++GHI", 3},
        {"ABC++DEF++GHI++JKL", 3},
        {"ABC++++DEF", 2},  // empty pieces are skipped
        {"ABC++DEF\nGHI", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(TextBands(c.text, 24).size(), c.lines) << c.text;
}

// A bracketed second line shrinks the font by 4 at size 24 and by 2 at size 20. At 24 a 60-pixel
// piece should measure about 60 * 20 / 24 = 50, give or take 3.
TEST_F(ButtonPaintTest, ASecondLineInBracketsIsDrawnInASmallerFont) {
    struct Case {
        int fontSize;
        int shrink;
    } cases[] = {{24, 4}, {20, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fontSize);
        // The same piece as a first line (full size) and as a bracketed second line;
        // the other line is a centred dot, narrower than the piece.
        TextBands("(WWW)++.", c.fontSize);
        const auto full = InkColumns(XRECT{100, 100, 400, 300}, 0x000000);
        TextBands(".++(WWW)", c.fontSize);
        const auto small = InkColumns(XRECT{100, 100, 400, 300}, 0x000000);
        // Ink columns are inclusive at both ends, hence the + 1.
        const int fullWidth = full.second - full.first + 1, smallWidth = small.second - small.first + 1;
        EXPECT_LT(smallWidth, fullWidth);
        EXPECT_NEAR(smallWidth, fullWidth * (c.fontSize - c.shrink) / c.fontSize, 3);
        // Without the bracket the second line keeps the full size.
        TextBands(".++WWW)", c.fontSize);
        const auto plain = InkColumns(XRECT{100, 100, 400, 300}, 0x000000);
        EXPECT_GT(plain.second - plain.first + 1, smallWidth);
    }
}

// The probes are the left edge column and the middle of a 100 by 60 button at (100, 100), both at
// mid-height. A fully transparent colour draws nothing. Without the fill style only the border is
// drawn, and Paint clears the dirty bit.
TEST_F(ButtonPaintTest, BorderAndFillFollowStyleAndAlpha) {
    const std::uint32_t clear[4] = {}, red[4] = {kRed, kRed, kRed, kRed};
    const std::uint32_t green[4] = {kGreen, kGreen, kGreen, kGreen};
    struct Case {
        const char* name;
        bool fillStyle;
        const std::uint32_t* fills;
        const std::uint32_t* borders;
        std::uint32_t edge, middle;
    } cases[] = {
        {"style 0, clear border: nothing", false, nullptr, clear, 0x000000, 0x000000},
        {"style 0, border only", false, nullptr, green, kGreenPixel, 0x000000},
        {"style 2, filled with border", true, red, green, kGreenPixel, kRedPixel},
        {"style 2, clear fill: border only", true, clear, green, kGreenPixel, 0x000000},
    };
    for (const Case& c : cases) {
        Clear(0xFF000000);
        UICC cc;
        cc.AddItemAt(1, 0, kShown, 100, 100, 100, 60, 0, 16);
        UIBTN* button = cc.GetItem(0);
        if (c.fillStyle)
            button->SetFills(c.fills, c.borders);
        else
            std::copy(c.borders, c.borders + 4, button->m_borderColor);
        BeginDraw();
        button->Paint(GetSurfaceXDC());
        EndDraw();
        EXPECT_EQ(Pixel(100, 130), c.edge) << c.name;
        EXPECT_EQ(Pixel(150, 130), c.middle) << c.name;
        EXPECT_EQ(button->m_flags & UI_DIRTY, 0u) << c.name;
    }
}

// With UI_PRESS_SHIFT, the pressed face is drawn one pixel to the right and one down.
TEST_F(ButtonPaintTest, PressShiftMovesThePressedFaceByOnePixel) {
    RecordingTarget screen;
    UICC cc;
    cc.Setup(&screen, 1);
    cc.AddItemAt(1, 0, kShown | UI_PRESS_SHIFT, 100, 100, 100, 60, 0, 16);
    const std::uint32_t red[4] = {kRed, kRed, kRed, kRed};
    cc.SetItemFills(0, red, red);
    // The painted columns and rows of the face.
    auto extent = [&] {
        Clear(0xFF000000);
        BeginDraw();
        cc.PaintAll(GetSurfaceXDC());
        EndDraw();
        std::pair<int, int> columns{-1, -1}, rows{-1, -1};
        for (int x = 90; x < 210; ++x)
            if (Pixel(x, 130) != 0) (columns.first < 0 ? columns.first : columns.second) = x;
        for (int y = 90; y < 170; ++y)
            if (Pixel(150, y) != 0) (rows.first < 0 ? rows.first : rows.second) = y;
        return std::make_pair(columns, rows);
    };
    const auto resting = extent();
    // The press lands inside the button, so its container holds the mouse and the button paints
    // pressed until MouseUp.
    cc.MouseDown(120, 120);
    const auto pressed = extent();
    EXPECT_EQ(pressed.first.first, resting.first.first + 1);
    EXPECT_EQ(pressed.first.second, resting.first.second + 1);
    EXPECT_EQ(pressed.second.first, resting.second.first + 1);
    cc.MouseUp(120, 120);
    EXPECT_EQ(extent(), resting) << "back in place after the release";
}

}  // namespace
