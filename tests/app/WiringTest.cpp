#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/Wiring.h"
#include "frame/CMessageBoxDlg.h"
#include "frame/PlaceholderScreen.h"
#include "platform/VirtualKeys.h"
#include "service/DownloadState.h"
#include "service/UI_HTTP_Downloader.h"
#include "tests/TestSupport.h"
#include "tests/frame/FrameHarness.h"

namespace {

constexpr const char* kNetworkMessage = "서버 연결이 원활치 않습니다.\n\n잠시후 다시 시도해 주십시오.";

// Answers the next message box with Escape and keeps the pixels it showed.
std::vector<unsigned char> AnswerNextBox(test::FrameHarness& frame, const std::function<bool()>& done) {
    std::vector<unsigned char> shown;
    frame.host.SetIdleHandler([&] {
        const platform::WindowId box = frame.host.TopWindow();
        if (box == 0 || box == frame.Id() || !shown.empty()) return;
        shown = frame.host.State(box)->frame;
        platform::InputEvent escape;
        escape.kind = platform::InputKind::KeyDown;
        escape.key = platform::VK_ESCAPE;
        frame.host.Inject(box, escape);
    });
    for (int i = 0; i < 2000 && !done(); ++i) {
        frame.host.RunPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    frame.host.SetIdleHandler(nullptr);
    return shown;
}

}  // namespace

// The downloader's network-failure message, raised on a worker, reaches the skinned
// message box on the UI thread through the hook the executable installs; the worker
// waits for the answer.
TEST(Wiring, TheDownloadersNetworkMessageReachesTheSkinnedMessageBox) {
    InstallHooks();
    test::FrameHarness frame(ShowPlaceholderScreen);

    // The same text shown directly in the skinned box, for comparison.
    std::atomic<bool> shownDirectly{false};
    frame.host.Post([&] {
        SkinMessageBox(kNetworkMessage, "노르베일", MB_OK);
        shownDirectly = true;
    });
    const std::vector<unsigned char> expected = AnswerNextBox(frame, [&] { return shownDirectly.load(); });
    ASSERT_FALSE(expected.empty());

    std::atomic<int> result{0};
    std::thread worker([&] {
        UI_HTTP_Downloader downloader;
        downloader.SetServer("127.0.0.1:1");  // nothing listens there
        test::TempDir dir("norvale-wiring");
        const std::string local = dir.path() + "/file.bin";
        result = downloader.Download("file.bin", local.c_str(), 100, 0, 0, 0);
    });
    const std::vector<unsigned char> shown = AnswerNextBox(frame, [&] { return result.load() != 0; });
    worker.join();
    EXPECT_EQ(result.load(), kDownloadNetworkError);
    ASSERT_FALSE(shown.empty()) << "no message box was shown";
    EXPECT_TRUE(shown == expected) << "the box showed something else";
}
