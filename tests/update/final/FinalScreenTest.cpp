#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "frame/CRegistry.h"
#include "frame/CopyText.h"
#include "frame/ExitReport.h"
#include "frame/Log.h"
#include "frame/StartupSettings.h"
#include "platform/Folders.h"
#include "update/final/GuidePage.h"
#include "update/final/UI_FINI.h"
#include "tests/TestSupport.h"
#include "tests/frame/FrameHarness.h"

// The final screen on the headless window host: the outcome it tells, the guide page it
// opens through the desktop's opener and what closing from it reports.
namespace {

using namespace std::chrono_literals;

struct FinalScreenTest : ::testing::Test {
    void TearDown() override {
        GetAppContext()->m_accessToken.clear();
        CloseTraceLog();
        std::remove(TracePath().c_str());
    }
    static std::string TracePath() { return platform::UserDataFolder() + "/debug_log.txt"; }
    // A trace log of its own from here on.
    static void StartTraceLog() {
        CloseTraceLog();
        test::WriteFile(TracePath(), "");
        OpenTraceLog();
    }
    // The final screen's outcome line in the trace log, without its time stamp.
    static std::string OutcomeLine() {
        const std::string trace = test::ReadFile(TracePath());
        const std::size_t at = trace.rfind("final screen: ");
        if (at == std::string::npos) return {};
        return trace.substr(at, trace.find('\n', at) - at);
    }
};

// Clicks the exit question's Yes once it shows.
void AnswerExitYes(test::FrameHarness& h, bool& asked) {
    h.host.SetIdleHandler([&h, &asked] {
        const platform::WindowId box = h.host.TopWindow();
        if (box == 0 || box == h.Id()) return;
        asked = true;
        const auto* state = h.host.State(box);
        const int width = state->options.width, height = state->options.height;
        platform::InputEvent e;
        e.x = width - (width - 450) / 2 - 450 + 100;
        e.y = height - 80 + 25;
        e.kind = platform::InputKind::LeftDown;
        h.host.Inject(box, e);
        e.kind = platform::InputKind::LeftUp;
        h.host.Inject(box, e);
    });
}

}  // namespace

TEST_F(FinalScreenTest, TellsTheOutcomeAndReportsItOnClose) {
    struct Case {
        bool card, copied, ejected;
        int failed;
        const char* headline;
        std::size_t advice;
        std::string report;
        std::string trace;
    } cases[] = {
        {false, false, false, 0, kDownloadDoneHeadline, 3, "result 1 I'm ok", "final screen: download only"},
        {false, false, false, 3, kDownloadFailedHeadline, 3, "result 0 3 files failed the download.",
         "final screen: failed 3"},
        {true, true, false, 0, kUpdateDoneHeadline, 2, "result 1 I'm ok", "final screen: card updated"},
        // An unmounted card may be pulled out now: the screen says so first.
        {true, true, true, 0, kUpdateDoneHeadline, 2, "result 1 I'm ok", "final screen: card updated"},
        // A failed copy is no success: result 0 with the number of files that failed.
        {true, false, false, 2, kUpdateFailedHeadline, 2, "result 0 2 files failed the copy to the card.",
         "final screen: failed 2"},
        {true, false, false, 0, kUpdateFailedHeadline, 1, "result 0 The card was not updated.", "final screen: failed 0"},
    };
    // Closed with the title bar's close button and by the window manager.
    for (const bool windowManager : {false, true})
    for (const Case& c : cases) {
        // The outcome alone decides: the selected drive is empty, as after a copy that
        // unmounted the card.
        GetAppContext()->m_selectedDrive[0] = '\0';
        UpdateOutcome outcome;
        outcome.cardPresent = c.card;
        outcome.copied = outcome.verified = c.copied;
        outcome.ejected = c.ejected;
        outcome.failedFiles = c.failed;
        std::vector<std::string> calls;
        StartTraceLog();
        test::FrameHarness h([&] { ShowFinalScreen(outcome); });
        EXPECT_EQ(OutcomeLine(), c.trace);
        GetAppContext()->m_accessToken = "token-9";
        SetExitServices(ExitServices{
            nullptr, [&](int code, const std::string& text) { calls.push_back("result " + std::to_string(code) + " " + text); },
            [&](const std::string& token) { calls.push_back("close " + token); }});
        UI_FINI* screen = GetFinalScreen();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->Outcome().cardPresent, c.card);
        EXPECT_STREQ(screen->Headline(), c.headline);
        EXPECT_EQ(screen->AdviceLines().size(), c.advice);
        const char* note = screen->RemovalNote();
        EXPECT_EQ(note ? std::string(note) : std::string(), c.ejected ? kCardRemovableLine : "");
        bool asked = false;
        AnswerExitYes(h, asked);
        if (windowManager)
            h.host.InjectClose(h.Id());
        else
            h.Click(864 + 13, 18);  // the close button
        h.host.RunUntil([&] { return asked && !h.window->Exists(); });
        h.host.SetIdleHandler(nullptr);
        SendKeptExitReport();
        EXPECT_EQ(calls, (std::vector<std::string>{c.report, "close token-9"})) << c.headline << " " << windowManager;
        SetExitServices({});
    }
}

// Tab walks the guide button and the title bar; Enter goes home while no button has the
// focus; a click leaves no focused look on the guide button.
TEST_F(FinalScreenTest, KeysWalkTheButtonsAndEnterGoesHome) {
    test::FrameHarness h([] { ShowFinalScreen({}); });
    UI_FINI* screen = GetFinalScreen();
    ASSERT_NE(screen, nullptr);
    struct Stop {
        UICC* cc;
        int id;
    } const order[] = {{&screen->m_guideCc, UI_FINI::kGuideButton},
                       {&screen->m_titleCc, UI_FINI::kHomeButton},
                       {&screen->m_titleCc, UI_FINI::kMinimizeButton},
                       {&screen->m_titleCc, UI_FINI::kCloseButton}};
    for (int round = 0; round < 2; ++round)
        for (const Stop& stop : order) {
            h.Key(platform::InputKind::KeyDown, platform::VK_TAB);
            EXPECT_TRUE(stop.cc->TestItemFlags(stop.id, UI_FOCUSED)) << stop.id;
        }
    h.Key(platform::InputKind::KeyDown, platform::VK_TAB);
    ASSERT_TRUE(screen->m_guideCc.TestItemFlags(UI_FINI::kGuideButton, UI_FOCUSED));
    // A press on the focused guide button released elsewhere clears the focus with it.
    h.Press(kGuideButtonX + 105, kGuideButtonY + 25);
    h.Release(10, 300);
    for (const Stop& stop : order) EXPECT_FALSE(stop.cc->TestItemFlags(stop.id, UI_FOCUSED)) << stop.id;
    h.Key(platform::InputKind::KeyDown, platform::VK_RETURN);
    EXPECT_EQ(GetFinalScreen(), nullptr);
}

TEST_F(FinalScreenTest, GuideButtonOpensTheGuidePageWithTheSchemeAndHostOfTheSettings) {
    test::TempDir dir;
    const std::string opener = dir / "xdg-open";
    const std::string seen = dir / "seen";
    test::WriteFile(opener, "#!/bin/sh\nprintf '%s|' \"$@\" > " + seen + ".tmp && mv " + seen + ".tmp " + seen + "\n");
    chmod(opener.c_str(), 0755);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.path() + ":" + oldPath).c_str(), 1);
    GetAppContext()->m_serverUrl = "127.0.0.1:8123";

    struct Case {
        int ssl;
        const char* guideHost;  // null: not set
        std::string url;
    } cases[] = {
        {0, nullptr, "http://127.0.0.1:8123/guide/update_car.html|"},
        {1, nullptr, "https://127.0.0.1:8123/guide/update_car.html|"},
        {1, "guide.example.com", "https://guide.example.com/guide/update_car.html|"},
    };
    for (const Case& c : cases) {
        g_useSsl = c.ssl;
        np_VX::CRegistry key;
        ASSERT_EQ(key.OpenForWrite(np_VX::HKEY_CURRENT_USER_ROOT, kSettingsKey), 1);
        ASSERT_EQ(key.WriteString(kGuideHostSetting, c.guideHost ? c.guideHost : ""), 1);
        key.Close();
        std::remove(seen.c_str());
        test::FrameHarness h([] { ShowFinalScreen({}); });
        h.Click(kGuideButtonX + 105, kGuideButtonY + 25);
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (test::ReadFile(seen).empty() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
        EXPECT_EQ(test::ReadFile(seen), c.url);
        EXPECT_EQ(UI_GetActive(), GetFinalScreen());  // the screen stays
    }
    setenv("PATH", oldPath.c_str(), 1);
    g_useSsl = 1;
}

// The screen as it looks for each outcome: the art follows the outcome (a failed update
// never shows the success tick), the status circle stays clear of the version lines and
// no advice line hides under the guide button.
TEST_F(FinalScreenTest, PicturesOfEachOutcome) {
    AppContext* c = GetAppContext();
    CopyText(c->m_modelName, "메가트럭");
    CopyText(c->m_submodelName, "메가트럭 와이드캡 2019");
    CopyText(c->m_newMapVersion, "2026.11.1");
    CopyText(c->m_newFirmwareVersion, "1.4.6");
    struct Case {
        bool card, copied, ejected;
        int failed;
        const char* golden;
    } const cases[] = {
        {true, true, true, 0, "final_success.png"},
        {false, false, false, 0, "final_download_only.png"},
        {true, false, false, 2, "final_failed.png"},
        {false, false, false, 3, "final_download_failed.png"},
    };
    for (const Case& k : cases) {
        UpdateOutcome outcome;
        outcome.cardPresent = k.card;
        outcome.copied = outcome.verified = k.copied;
        outcome.ejected = k.ejected;
        outcome.failedFiles = k.failed;
        test::FrameHarness h([&] { ShowFinalScreen(outcome); });
        h.ExpectGolden(k.golden);
        EXPECT_EQ(h.LegibilityFaults(), std::vector<std::string>{}) << k.golden;
    }
    c->m_modelName[0] = c->m_submodelName[0] = c->m_newMapVersion[0] = c->m_newFirmwareVersion[0] = '\0';
}
