#include <gtest/gtest.h>

#include <string>

#include "frame/ProgressPanel.h"
#include "platform/VirtualKeys.h"
#include "tests/GoldenPicture.h"
#include "tests/Legibility.h"
#include "tests/frame/FrameHarness.h"

// The progress panel of a download that runs on a worker: its texts and bar, and the
// three ways to stop it.
namespace {

using platform::InputKind;
using test::FrameHarness;

TEST(ProgressPanel, ProgressTextShowsTheBytesAgainstTheWhole) {
    struct Case {
        std::uint64_t done, total;
        const char* text;
    } cases[] = {
        {0, 0, "0.00MB"},
        {1258291, 0, "1.20MB"},  // the whole not announced
        {0, 6710886, "0.00MB / 6.40MB (0%)"},
        {1258291, 6710886, "1.20MB / 6.40MB (18%)"},
        {6710886, 6710886, "6.40MB / 6.40MB (100%)"},
        {7000000, 6710886, "6.40MB / 6.40MB (100%)"},  // never past the whole
    };
    for (const Case& c : cases) EXPECT_EQ(ProgressPanel::ProgressText(c.done, c.total), c.text) << c.done;
}

// Every text legible on the box, and the picture as it was looked at.
TEST(ProgressPanel, MatchesItsGoldenPictureAndEveryTextIsLegible) {
    FrameHarness frame([] {});
    ProgressPanel panel("프로그램 업데이트", "업데이트 파일을 내려받는 중입니다.");
    ASSERT_TRUE(panel.Open());
    panel.SetProgress(1258291, 6710886);
    std::vector<std::string> faults;
    {
        test::LegibilityWatch watch(&panel.Dc());
        panel.Paint();
        faults = watch.Faults();
        EXPECT_EQ(watch.Seen().size(), 4u);  // caption, title, progress, button label
    }
    EXPECT_EQ(faults, std::vector<std::string>{});
    const platform::FramePixels pixels = frame.host.Frame(panel.WindowId());
    test::ExpectGolden(SurfacePixels{pixels.rows, pixels.width, pixels.height}, "progress_panel_download.png");
}

// Escape, "취  소" and the window's close each ask the work to stop; the panel stays
// until its owner closes it.
TEST(ProgressPanel, EscapeTheButtonAndTheCloseAskTheWorkToStop) {
    FrameHarness frame([] {});
    for (const char* way : {"escape", "button", "close"}) {
        ProgressPanel panel("프로그램 업데이트", "업데이트 파일을 내려받는 중입니다.");
        ASSERT_TRUE(panel.Open());
        const platform::WindowId id = panel.WindowId();
        frame.host.SetIdleHandler([&] {
            if (panel.CancelRequested()) return;
            platform::InputEvent e;
            if (std::string(way) == "escape") {
                e.kind = InputKind::KeyDown;
                e.key = platform::VK_ESCAPE;
                frame.host.Inject(id, e);
            } else if (std::string(way) == "button") {
                e.x = panel.Width() / 2;
                e.y = panel.Height() - 80 + 25;
                e.kind = InputKind::LeftDown;
                frame.host.Inject(id, e);
                e.kind = InputKind::LeftUp;
                frame.host.Inject(id, e);
            } else {
                frame.host.InjectClose(id);
            }
        });
        EXPECT_TRUE(panel.RunUntil([&] { return panel.CancelRequested(); })) << way;
        frame.host.SetIdleHandler(nullptr);
        EXPECT_TRUE(panel.CancelRequested()) << way;
        EXPECT_NE(frame.host.State(id), nullptr) << way;
    }
}

}  // namespace
