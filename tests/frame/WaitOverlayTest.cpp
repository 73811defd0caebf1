/*
 * Shows the wait overlay over a recording screen in a FrameHarness. The overlay registers once,
 * becomes the active screen and swallows clicks while the screen below keeps ticking. It repaints
 * only its own area and, when closed from a worker thread, closes on the UI thread. SetUp opens
 * screen 112 with button 5 at (100,100), 100 by 50, so a click at (120,120) lands on it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "frame/DLG_WAIT_PROGRESS.h"
#include "tests/frame/FrameHarness.h"

using test::FrameHarness;
using test::RecordingScreen;

namespace {
struct OverlayTest : ::testing::Test {
    std::vector<std::string> log;
    RecordingScreen* below = nullptr;
    std::unique_ptr<FrameHarness> frame;
    void SetUp() override {
        frame = std::make_unique<FrameHarness>([this] {
            below = new RecordingScreen(112, &log);
            below->Open(nullptr);
            below->Activate(nullptr);
            below->m_cc.AddItemAt(5, 0, UI_VISIBLE | UI_ENABLED, 100, 100, 100, 50, 0, 16);
        });
    }
    void TearDown() override { frame.reset(); }
};
}  // namespace

TEST_F(OverlayTest, SwallowsInputWhileTheScreenBelowTicks) {
    ShowWaitOverlay();
    // A second show must not register a second overlay. The slot count below stays at 1.
    ShowWaitOverlay();
    DLG_WAIT_PROGRESS* overlay = GetWaitOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(UI_GetActive(), overlay);
    int registered = 0;
    for (int i = 0; i < kScreenSlots; ++i) registered += UI_GetSlot(i) && UI_GetSlot(i)->m_nId == DLG_WAIT_PROGRESS_ID;
    EXPECT_EQ(registered, 1);

    log.clear();
    frame->Click(120, 120);
    EXPECT_TRUE(log.empty());
    const int ticks = below->ticks;
    // Over 1000 ms the screen below gets four ticks even though the overlay is active.
    frame->host.Advance(1000);
    EXPECT_EQ(below->ticks, ticks + 4);

    CloseWaitOverlay();
    EXPECT_EQ(GetWaitOverlay(), nullptr);
    EXPECT_EQ(UI_GetActive(), below);
    frame->Click(120, 120);
    EXPECT_FALSE(log.empty());
}

TEST_F(OverlayTest, TextsPaintOnlyTheOverlayArea) {
    ShowWaitOverlay();
    SetWaitTexts("파일정보를 내려받는 중입니다.", "잠시만 기다려 주십시오.", 3);
    DLG_WAIT_PROGRESS* overlay = GetWaitOverlay();
    EXPECT_STREQ(overlay->m_detail, "잠시만 기다려 주십시오.");
    const auto& presented = frame->host.State(frame->Id())->presented;
    ASSERT_FALSE(presented.empty());
    const platform::HostRect last = presented.back();
    EXPECT_EQ(last.left, overlay->m_area.left);
    EXPECT_EQ(last.top, overlay->m_area.top);
    EXPECT_EQ(overlay->m_panelRect.right - overlay->m_panelRect.left, 420);
    // A null title keeps the current one. The detail is cleared and the value updated.
    SetWaitText(nullptr, 4);
    EXPECT_STREQ(overlay->m_title, "파일정보를 내려받는 중입니다.");
    EXPECT_STREQ(overlay->m_detail, "");
    EXPECT_EQ(overlay->m_value, 4);
    CloseWaitOverlay();
    // Without an overlay nothing happens.
    SetWaitText("x", 1);
    CloseWaitOverlay();
}

TEST_F(OverlayTest, ClosingFromAWorkerHappensOnTheUiThread) {
    ShowWaitOverlay();
    std::thread worker([] { CloseWaitOverlay(); });
    // Pumps the UI thread until the worker's close request has been carried out there.
    frame->host.RunUntil([] { return GetWaitOverlay() == nullptr; });
    worker.join();
    EXPECT_EQ(UI_GetActive(), below);
}

TEST_F(OverlayTest, ClosingWhenNotActiveKeepsTheActiveScreen) {
    ShowWaitOverlay();
    auto* other = new RecordingScreen(113, &log);
    other->Open(nullptr);
    other->Activate(nullptr);
    // Another screen activated over the overlay must stay active when the overlay closes.
    CloseWaitOverlay();
    EXPECT_EQ(UI_GetActive(), other);
}
