// The launcher's hidden window and icon on Windows, in this process: what the icon,
// its menu, the shell and other launchers send the window, and what the launcher does.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/TrayHost.h"

using platform::TrayHost;

namespace {

// Records what the host's two callbacks report: each open request adds one to opens, each added
// drive appends its root.
struct Seen {
    int opens = 0;
    std::vector<std::string> drives;
};

class TrayHostTest : public ::testing::Test {
protected:
    // seen_ is declared before host_, so it is built first and still exists while the host and its
    // callbacks are destroyed. The icon is shown before each test begins.
    TrayHostTest() : host_({[this] { ++seen_.opens; }, [this](const std::string& root) { seen_.drives.push_back(root); }}) {
        host_.Show();
    }
    HWND Window() const { return static_cast<HWND>(host_.Window()); }
    // SendMessageW from the window's own thread calls its procedure directly, so the effect is
    // visible as soon as Send returns, with no pumping.
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) { return SendMessageW(Window(), message, wParam, lParam); }
    // Handles what is queued for this thread until `done` holds or the time is up.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < end) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
            // Waits at most 20 ms for new input rather than spinning, then rechecks the predicate
            // and the deadline.
            if (!done()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return done();
    }

    Seen seen_;
    TrayHost host_;
};

struct NotifyCase {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // How many times the open callback should have run after the message: 0 or 1.
    int opens;
};

class TrayHostNotifyTable : public TrayHostTest, public ::testing::WithParamInterface<NotifyCase> {};

TEST_P(TrayHostNotifyTable, OpensOnlyOnADoubleClickOrOpen) {
    ASSERT_TRUE(host_.Valid());
    const NotifyCase& c = GetParam();
    Send(c.message, c.wParam, c.lParam);
    EXPECT_EQ(seen_.opens, c.opens) << c.what;
    EXPECT_TRUE(host_.Valid()) << c.what << ": the launcher keeps running";
}

// Only the icon's own double click and the menu's Open command should open; a double click with
// another icon id must not. Cases are named by index because their descriptions contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Messages, TrayHostNotifyTable,
    ::testing::Values(NotifyCase{"double click", TrayHost::kIconMessage, TrayHost::kIconId, WM_LBUTTONDBLCLK, 1},
                      NotifyCase{"single click", TrayHost::kIconMessage, TrayHost::kIconId, WM_LBUTTONUP, 0},
                      NotifyCase{"another icon's double click", TrayHost::kIconMessage, 7, WM_LBUTTONDBLCLK, 0},
                      NotifyCase{"menu's Open", WM_COMMAND, TrayHost::kOpenCommand, 0, 1},
                      NotifyCase{"Enter", WM_COMMAND, IDOK, 0, 0},
                      NotifyCase{"Escape", WM_COMMAND, IDCANCEL, 0, 0},
                      NotifyCase{"a device change", WM_DEVICECHANGE, 0x8000, 0, 0}),
    [](const ::testing::TestParamInfo<NotifyCase>& param) { return "case" + std::to_string(param.index); });

TEST_F(TrayHostTest, IconIsInTheNotificationAreaUntilTheLauncherEnds) {
    ASSERT_TRUE(host_.IconShown());
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = Window();
    data.uID = TrayHost::kIconId;
    data.uFlags = NIF_TIP;
    // NIM_MODIFY succeeds only while the shell holds an icon with this window and id, so it serves
    // as a probe for the icon's presence.
    lstrcpynW(data.szTip, L"Norvale", 128);
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data)) << "the shell knows the icon";
    EXPECT_FALSE(IsWindowVisible(Window())) << "the launcher's window is never seen";
    // Showing the window directly must still leave it hidden.
    ShowWindow(Window(), SW_SHOW);
    EXPECT_FALSE(IsWindowVisible(Window())) << "not even when asked to show";

    // After the close command, Run returns and both the window and the icon are gone.
    Send(WM_COMMAND, TrayHost::kCloseCommand, 0);
    host_.Run();
    EXPECT_FALSE(host_.Valid());
    EXPECT_FALSE(host_.IconShown());
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data)) << "the icon is gone";
}

// Each way of ending the launcher ends its loop; a "Norvale" message without the word 1
// does not.
TEST_F(TrayHostTest, RegisteredMessageWithWordOneEndsTheLauncher) {
    const UINT norvale = RegisterWindowMessageW(L"Norvale");
    // Posted with words 0 and 2; pumping for 200 ms with a predicate that never holds delivers
    // them before the check.
    PostMessageW(Window(), norvale, 0, 0);
    PostMessageW(Window(), norvale, 2, 0);
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    ASSERT_TRUE(host_.Valid()) << "only the word 1 closes";
    PostMessageW(Window(), norvale, 1, 0);
    host_.Run();
    EXPECT_FALSE(host_.Valid());
}

TEST_F(TrayHostTest, QuitFromAnotherThreadEndsTheLoop) {
    // Quit may run before or after Run starts, so the loop must end in either order.
    std::thread other([this] { host_.Quit(); });
    host_.Run();
    other.join();
    EXPECT_FALSE(host_.Valid());
    EXPECT_FALSE(host_.IconShown());
}

TEST_F(TrayHostTest, WindowCloseEndsTheLauncher) {
    PostMessageW(Window(), WM_CLOSE, 0, 0);
    host_.Run();
    EXPECT_FALSE(host_.Valid());
}

// The shell's notice of an added drive reaches the launcher with the drive's root; other
// changes in the shell do not.
TEST_F(TrayHostTest, ShellTellsOfAnAddedDrive) {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    // The directory notice on the temp folder is a shell change that must not be reported as a
    // drive. SHCNF_FLUSH makes each call wait until the notice is delivered.
    SHChangeNotify(SHCNE_MKDIR, SHCNF_PATHW | SHCNF_FLUSH, temp, nullptr);
    SHChangeNotify(SHCNE_DRIVEADD, SHCNF_PATHW | SHCNF_FLUSH, L"C:\\", nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !seen_.drives.empty(); }));
    // Pumping on after the first report catches any second one, so the check proves exactly one
    // drive root arrived.
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(seen_.drives, std::vector<std::string>{"C:\\"});
}

// A right click shows the menu at the pointer; Open, its first item, is chosen from it
// by keys as a user would.
TEST_F(TrayHostTest, RightClickShowsTheMenuWhoseFirstItemOpens) {
    // Plays the user: polls up to 250 times at 20 ms, about five seconds, for a visible window of
    // the menu class, then presses Down and Enter on it.
    std::thread user([] {
        HWND menu = nullptr;
        for (int i = 0; i < 250 && !menu; ++i) {
            menu = FindWindowW(L"#32768", nullptr);
            if (!menu || !IsWindowVisible(menu)) {
                menu = nullptr;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        // With no menu found, no keys are sent and opened stays false once PumpUntil times out.
        if (!menu) return;
        PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    });
    // Posted, so the menu opens while PumpUntil dispatches messages on this thread, and the keys
    // from the user thread are handled there.
    PostMessageW(Window(), TrayHost::kIconMessage, TrayHost::kIconId, WM_RBUTTONUP);
    const bool opened = PumpUntil([&] { return seen_.opens == 1; });
    user.join();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(host_.Valid());
}

}  // namespace
