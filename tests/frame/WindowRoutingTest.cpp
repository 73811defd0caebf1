/*
 * Drives the frame window with injected host input and checks what reaches the active screen. It
 * covers clicks and drags with a 5-pixel threshold, the top drag strip, right-button filtering,
 * tick pausing while the left button is held, redraws only after a change, key-up pairing, wheel
 * and character events, the hidden corner taps that switch the server mode, and close requests.
 * RecordingScreen logs lines of the form "<screen id> <event> ..." into log.
 */
#include <gtest/gtest.h>

#include <functional>

#include "frame/CRegistry.h"
#include "frame/DialogWindow.h"
#include "frame/ExitReport.h"
#include "frame/StartupSettings.h"
#include "tests/frame/FrameHarness.h"

using platform::InputKind;
using test::FrameHarness;
using test::RecordingScreen;

namespace {

// The first screen: a recording screen with one button at (100, 100) - (200, 150).
struct RoutingTest : ::testing::Test {
    std::vector<std::string> log;
    RecordingScreen* screen = nullptr;
    std::unique_ptr<FrameHarness> frame;

    void SetUp() override {
        frame = std::make_unique<FrameHarness>([this] {
            screen = new RecordingScreen(UI_PLACEHOLDER_TEST_ID, &log);
            screen->Open(nullptr);
            screen->Activate(nullptr);
            screen->m_cc.AddItemAt(5, 0, UI_VISIBLE | UI_ENABLED, 100, 100, 100, 50, 0, 16);
            UI_SetHome(screen);
        });
        // Drops whatever setup logged, so each test sees only its own input.
        log.clear();
    }
    void TearDown() override { frame.reset(); }
    static constexpr int UI_PLACEHOLDER_TEST_ID = 120;
};

bool Contains(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

}  // namespace

TEST_F(RoutingTest, PressAndReleaseOnTheSameButtonClicks) {
    frame->Click(120, 120);
    // A click on button 5 logs command 5 twice, with 7 and with 6, plus the press at its own point
    // with button 1.
    EXPECT_TRUE(Contains(log, "120 command 5 7"));
    EXPECT_TRUE(Contains(log, "120 command 5 6"));
    EXPECT_TRUE(Contains(log, "120 down 120,120 1"));

    log.clear();
    frame->Press(120, 120);
    // The drag to (300,300) is far above 5 pixels, so the release is reported there and button 5
    // gets no 6 command.
    frame->Drag(300, 300);  // a drag of 5 or more releases where the mouse went
    frame->Release(300, 300);
    EXPECT_TRUE(Contains(log, "120 up 300,300 1"));
    EXPECT_FALSE(Contains(log, "120 command 5 6"));
}

TEST_F(RoutingTest, SmallMovesReleaseAtThePressPosition) {
    struct Case {
        int dx;
        const char* release;
    } cases[] = {{4, "120 up 120,120 1"}, {5, "120 up 125,120 1"}};
    for (const Case& c : cases) {
        log.clear();
        frame->Press(120, 120);
        frame->Drag(120 + c.dx, 120);
        frame->Release(140, 140);
        EXPECT_TRUE(Contains(log, c.release)) << c.dx;
    }
}

TEST_F(RoutingTest, DragStripMovesTheWindowAndReachesNoScreen) {
    frame->Press(500, 10);
    frame->Release(500, 10);
    // After the press and release in the strip and this right press with the left held, the host
    // has recorded one window drag and the screen has logged nothing.
    frame->Send(InputKind::RightDown, 10, 10, platform::MK_LBUTTON);
    EXPECT_EQ(frame->host.State(frame->Id())->drags, 1);
    EXPECT_TRUE(log.empty());
    // The title buttons at x >= 812 get presses.
    frame->Press(850, 10);
    EXPECT_TRUE(Contains(log, "120 down 850,10 1"));
}

TEST_F(RoutingTest, RightButtonReachesTheScreenOnlyWithTheLeftHeld) {
    // Without MK_LBUTTON the right press is dropped. With it, the press reaches the screen as
    // button 3.
    frame->Send(InputKind::RightDown, 300, 300, 0);
    EXPECT_TRUE(log.empty());
    frame->Send(InputKind::RightDown, 300, 300, platform::MK_LBUTTON);
    EXPECT_TRUE(Contains(log, "120 down 300,300 3"));
}

TEST_F(RoutingTest, NoTicksWhileTheLeftButtonIsHeld) {
    frame->host.Advance(1000);
    EXPECT_EQ(screen->ticks, 4);
    frame->Press(300, 300);
    frame->host.Advance(1000);
    EXPECT_EQ(screen->ticks, 4);
    frame->Release(300, 300);
    frame->host.Advance(500);
    EXPECT_EQ(screen->ticks, 6);
    // Ticks come every 250 ms. 1500 ms would give six, four are skipped, so the count goes from 6
    // to 8.
    PauseFrameTicks(1);  // four ticks skipped
    frame->host.Advance(1500);
    EXPECT_EQ(screen->ticks, 8);
}

// Every tick reaches the screen, but only a changed screen is drawn and presented: once
// after it became active, once after each Invalidate, after a press, a key or a drag,
// and after a dialog over it closed; a bare mouse move draws nothing.
TEST_F(RoutingTest, TicksDrawTheScreenOnlyAfterItChanged) {
    frame->host.Advance(250);
    const int drawn = screen->draws;
    // After the first 250 ms the screen is settled. Twenty more ticks reach it (21 in total) but
    // none of them draws or presents.
    EXPECT_EQ(frame->PresentsOver(20), 0u);
    EXPECT_EQ(screen->ticks, 21);
    EXPECT_EQ(screen->draws, drawn);

    screen->Invalidate();
    screen->Invalidate();
    EXPECT_EQ(frame->PresentsOver(4), 1u) << "one paint for any number of marks";

    struct Case {
        const char* what;
        std::function<void()> input;
        std::size_t presents;
    } const cases[] = {
        {"click", [&] { frame->Click(300, 300); }, 1},
        {"key", [&] { frame->Key(InputKind::KeyDown, 'A'); }, 1},
        {"bare move", [&] { frame->Send(InputKind::Move, 300, 310); }, 0},
        {"dialog closed", [&] {
             // A client that ignores everything, used only to open and close a dialog over the
             // frame.
             struct Silent : platform::WindowClient {
                 void OnInput(const platform::InputEvent&) override {}
                 void OnPaint() override {}
                 void OnCloseRequest() override {}
             } client;
             platform::WindowOptions options;
             options.width = options.height = 100;
             DialogWindow dialog;
             ASSERT_TRUE(dialog.Open(options, &client));
             frame->host.RunPending();
             // Drains the presents caused by opening the dialog, so only the close is counted for
             // this case.
             frame->PresentsOver(1);
             dialog.Close();
         }, 1},
    };
    for (const Case& c : cases) {
        c.input();
        EXPECT_EQ(frame->PresentsOver(4), c.presents) << c.what;
    }
}

TEST_F(RoutingTest, KeyReleaseGoesOnlyWithItsOwnPress) {
    frame->Key(InputKind::KeyDown, 'A');
    // Key up B has no matching press and is dropped. The second key up A is dropped because A is
    // no longer held.
    frame->Key(InputKind::KeyUp, 'B');
    frame->Key(InputKind::KeyUp, 'A');
    frame->Key(InputKind::KeyUp, 'A');
    std::vector<std::string> expected{"120 keydown 65", "120 keyup 65"};
    EXPECT_EQ(log, expected);
}

TEST_F(RoutingTest, WheelAndCharactersGoToTheActiveScreen) {
    frame->Send(InputKind::Wheel, 40, 50);
    platform::InputEvent c;
    c.kind = InputKind::Char;
    // 0xD55C is 54620 in decimal, the number the screen logs.
    c.character = 0xD55C;
    frame->host.Inject(frame->Id(), c);
    frame->host.RunPending();
    std::vector<std::string> expected{"120 wheel -120 40,50", "120 char 54620"};
    EXPECT_EQ(log, expected);
}

TEST_F(RoutingTest, TenTapsLeftAndRightToggleTheServerMode) {
    GetAppContext()->m_mode[0] = '\0';
    for (int i = 0; i < 10; ++i) {
        // Ten taps in the left hidden area arm the switch. Clicks elsewhere do not reset the
        // counters.
        frame->Click(40, 550);   // left hidden area
        frame->Click(300, 300);  // other clicks do not reset the counters
    }
    for (int i = 0; i < 9; ++i) frame->Click(710, 550);
    EXPECT_STREQ(GetAppContext()->m_mode, "");
    // The tenth right tap switches the mode to "staging" and also writes MODE under the settings
    // key, which the registry read confirms.
    frame->Click(710, 550);
    EXPECT_STREQ(GetAppContext()->m_mode, "staging");
    char stored[64] = {};
    np_VX::CRegistry registry;
    ASSERT_EQ(registry.OpenForRead(np_VX::HKEY_CURRENT_USER_ROOT, kSettingsKey), 1);
    ASSERT_EQ(registry.ReadString("MODE", stored, sizeof stored), 1);
    EXPECT_STREQ(stored, "staging");
    // Alternating left and right taps ten times each switch the mode back to empty.
    for (int i = 0; i < 10; ++i) {
        frame->Click(40, 550);
        frame->Click(710, 550);
    }
    EXPECT_STREQ(GetAppContext()->m_mode, "");
}

TEST_F(RoutingTest, CloseRequestOnAnUnlistedScreenClosesWithoutAQuestion) {
    // Screen 120 is not one that asks before closing. The window goes away, quit is requested,
    // g_isQuitting is set, and close-all deletes the screen.
    frame->host.InjectClose(frame->Id());
    frame->host.RunPending();
    EXPECT_FALSE(frame->window->Exists());
    EXPECT_TRUE(frame->host.QuitRequested());
    EXPECT_TRUE(g_isQuitting);
    // close-all deleted the screen
    EXPECT_TRUE(Contains(log, "120 deleted"));
}

TEST(MainWindowClose, ListedScreensAskAndReportOnYes) {
    struct Case {
        int screenId;
        // 6 answers yes and 7 answers no. On no the window stays and nothing is reported. On yes
        // the token is closed, and the car-info and final screens first report their result code
        // and text.
        int answer;  // 6 yes, 7 no
        std::vector<std::string> calls;
    } cases[] = {
        {UI_MAIN_ID, 7, {}},
        {UI_MAIN_ID, 6, {"close token-1"}},
        {DLG_CAR_INFO_ID, 6, {"result 0 The user canceled the download.", "close token-1"}},
        {UI_FINI_ID, 6, {"result 1 I'm ok", "close token-1"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        std::vector<std::string> calls;
        FrameHarness frame([&] {
            auto* screen = new RecordingScreen(c.screenId, &log);
            screen->Open(nullptr);
            screen->Activate(nullptr);
        });
        GetAppContext()->m_accessToken = "token-1";
        SetExitServices(ExitServices{
            nullptr, [&](int code, const std::string& text) { calls.push_back("result " + std::to_string(code) + " " + text); },
            [&](const std::string& token) { calls.push_back("close " + token); }});
        // Answer the question with the key or the button of the case.
        bool asked = false;
        // Clicks the chosen button of the topmost window that is not the frame, which is the
        // question box. For example, with a width of 800: px = 800 - 175 - 450 = 175, so yes is
        // clicked at x 275 and no at x 515, 55 pixels above the bottom.
        frame.host.SetIdleHandler([&] {
            platform::WindowId box = frame.host.TopWindow();
            if (box == 0 || box == frame.Id()) return;
            asked = true;
            const auto* state = frame.host.State(box);
            const int width = state->options.width, height = state->options.height;
            const int px = width - (width - 450) / 2 - 450;
            const int x = (c.answer == 6 ? px : px + 240) + 100, y = height - 80 + 25;
            platform::InputEvent e;
            e.kind = InputKind::LeftDown;
            e.x = x;
            e.y = y;
            frame.host.Inject(box, e);
            e.kind = InputKind::LeftUp;
            frame.host.Inject(box, e);
        });
        frame.host.InjectClose(frame.Id());
        // Runs until the question has been answered and at most one window is left.
        frame.host.RunUntil([&] { return asked && frame.host.Windows().size() <= 1; });
        frame.host.SetIdleHandler(nullptr);
        EXPECT_TRUE(calls.empty()) << "the report waits until the window is gone";
        // The report held back until the window closed is sent only now.
        SendKeptExitReport();
        EXPECT_EQ(calls, c.calls) << c.screenId;
        EXPECT_EQ(frame.window->Exists(), c.answer == 7) << c.screenId;
        // Clears the services and token so the next case starts clean.
        SetExitServices({});
        GetAppContext()->m_accessToken.clear();
    }
}
