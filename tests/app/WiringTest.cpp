#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/Wiring.h"
#include "frame/AppContext.h"
#include "frame/CMessageBoxDlg.h"
#include "frame/ExitReport.h"
#include "frame/FrameServices.h"
#include "frame/PlaceholderScreen.h"
#include "frame/StopCondition.h"
#include "frame/StartupSettings.h"
#include "platform/VirtualKeys.h"
#include "service/DownloadEvents.h"
#include "service/ReportOutbox.h"
#include "service/ServerAnswers.h"
#include "service/ServerApi.h"
#include "service/UI_HTTP_Downloader.h"
#include "tests/TestSupport.h"
#include "tests/frame/FrameHarness.h"
#include "tests/service/ServerFixture.h"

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

using Clock = std::chrono::steady_clock;

// Reports kept for a later start.
int KeptReports() {
    int n = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(UnsentReportFolder(), ec), end; !ec && it != end; it.increment(ec))
        n += it->path().extension() == ".json";
    return n;
}

// Sends the kept reports as a later start would. This process is closing (its exit
// sequence ran), so the sending thread watches a stop of its own only.
int SendAsALaterStart(const std::string& token) {
    StopSource stop;
    int sent = -1;
    std::thread sender([&] {
        ScopedThreadStop scoped(stop.OwnerOnlyCondition());
        std::string session = token;
        sent = SendUnsentReports(session);
    });
    sender.join();
    return sent;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Closes the window through the exit question (answered "예") with a result report and
// the session's end; returns how long the window stayed after the answer.
Clock::duration CloseWithReport(test::FrameHarness& frame, const std::string& token) {
    Clock::time_point answered{};
    frame.host.SetIdleHandler([&] {
        const platform::WindowId box = frame.host.TopWindow();
        if (box == 0 || box == frame.Id() || answered != Clock::time_point{}) return;
        const auto* state = frame.host.State(box);
        platform::InputEvent e;
        e.x = state->options.width - (state->options.width - 450) / 2 - 450 + 100;
        e.y = state->options.height - 80 + 25;
        e.kind = platform::InputKind::LeftDown;
        frame.host.Inject(box, e);
        e.kind = platform::InputKind::LeftUp;
        frame.host.Inject(box, e);
        answered = Clock::now();
    });
    frame.host.Post([token] { ConfirmExitWithReport(ExitRequest{1, "I'm ok", token}); });
    frame.host.RunUntil([&] { return !frame.window->Exists(); });
    frame.host.SetIdleHandler(nullptr);
    return Clock::now() - answered;
}

}  // namespace

// Closing sends the result report and the session's end after the window is gone: a
// healthy server gets both, in that order; a server that opened the session and then
// went silent holds neither the window nor the program's end.
TEST(Wiring, ClosingReportsAfterTheWindowIsGoneAndASilentServerCannotHoldIt) {
    using namespace std::chrono_literals;
    InstallHooks();
    struct Case {
        bool silent;
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        test::TestServer server;
        AppContext* context = GetAppContext();
        g_useSsl = 0;
        context->m_serverUrl = server.http();
        context->m_uuid = "11-22-33-44";
        const std::string token = ParseSessionToken(NAVI_SVAPI_SESSION_OPEN(context->m_uuid));
        ASSERT_TRUE(test::IsSessionToken(token));
        context->m_accessToken = token;
        if (c.silent) server.Fault("delay=600000");
        const size_t before = server.Requests().size();

        test::FrameHarness frame(ShowPlaceholderScreen);
        // Generous against load; the calls' own limit is 30 s each.
        EXPECT_LT(CloseWithReport(frame, token), 2s) << c.silent;
        const Clock::time_point start = Clock::now();
        SendKeptExitReport(c.silent ? 500 : kExitReportWaitMs);
        EXPECT_LT(Clock::now() - start, c.silent ? 5s : 10s) << c.silent;

        const std::vector<std::string> requests = server.Requests();
        if (c.silent) {
            // The report the silent server never took waits in the user folder, and a
            // later start sends it, once.
            EXPECT_EQ(KeptReports(), 1);
            test::RunCommand("curl -s -o /dev/null -d '' http://" + server.http() + "/_norvale/faults/clear");
            EXPECT_EQ(SendAsALaterStart(token), 1);
            EXPECT_EQ(KeptReports(), 0);
            EXPECT_EQ(SendAsALaterStart(token), 0);
            const std::string reports = test::ReadFile(server.data() + "/reports.jsonl");
            EXPECT_EQ(Count(reports, "\"message\":\"I'm ok\""), 1) << reports;
            continue;
        }
        EXPECT_EQ(KeptReports(), 0);
        ASSERT_EQ(requests.size(), before + 2);
        EXPECT_NE(requests[before].find("X-HTTP-Method-Override:PUT"), std::string::npos);
        EXPECT_NE(requests[before + 1].find("X-HTTP-Method-Override:DELETE"), std::string::npos);
        const std::string reports = test::ReadFile(server.data() + "/reports.jsonl");
        EXPECT_NE(reports.find("\"message\":\"I'm ok\""), std::string::npos) << reports;
    }
    GetAppContext()->m_accessToken.clear();
    GetAppContext()->m_serverUrl.clear();
}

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
