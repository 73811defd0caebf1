#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/app/NorvaleRun.h"

// Closing the real program while its model-list worker waits for a server that accepted
// the connection and never answers.
namespace {

using namespace std::chrono_literals;
using xtest::NorvaleRun;

constexpr const char* kSessionOpen = "POST /update/v1/server/session ";
// The title bar's close button and the plain exit question's "예".
constexpr int kCloseX = 877, kCloseY = 18;
constexpr int kYesX = 150, kYesY = 205;

class Closing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(run_.SetUpWith(server_, NorvaleRun::TraceLog::Off));
        server_.Fault("delay=600000");  // every request: silent for ten minutes
        run_.NoCard();
        run_.UseServer(server_.http());
    }
    int SessionOpenings() const {
        int n = 0;
        for (const std::string& request : server_.Requests()) n += request.rfind(kSessionOpen, 0) == 0;
        return n;
    }
    // Starts the program and waits until its first session opening reached the server.
    void StartAndWaitForTheSessionOpening() {
        ASSERT_NE(run_.StartAndWait(), 0u);
        ASSERT_TRUE(xtest::PollUntil([&] { return SessionOpenings() == 1; }, 30s));
        std::this_thread::sleep_for(500ms);
    }

    test::TestServer server_;
    NorvaleRun run_;
};

long long MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST_F(Closing, TheWindowManagersCloseEndsTheProgramWithinOneSecond) {
    StartAndWaitForTheSessionOpening();
    const auto start = std::chrono::steady_clock::now();
    run_.X().RequestClose(run_.MainWindow());
    EXPECT_EQ(run_.program.Wait(10s), 0);
    EXPECT_LT(MsSince(start), 1000);
    EXPECT_EQ(SessionOpenings(), 1);
}

TEST_F(Closing, TheCloseButtonWorksOverTheWaitPanelAndEndsTheProgramAtOnce) {
    StartAndWaitForTheSessionOpening();
    run_.X().Click(run_.MainWindow(), kCloseX, kCloseY);
    const Window question = run_.X().WaitFor(xtest::kMessageTitle, 30s);
    ASSERT_NE(question, 0u) << "the close button did nothing";
    const auto start = std::chrono::steady_clock::now();
    run_.X().Click(question, kYesX, kYesY);
    EXPECT_EQ(run_.program.Wait(10s), 0);
    EXPECT_LT(MsSince(start), 1000);
    EXPECT_EQ(SessionOpenings(), 1);
}

// The window goes at once; the session's end to a server that went silent meanwhile gets
// about a second, and a start in that second gets a window of its own instead of
// "already running" (it ends without a window then).
TEST_F(Closing, AStartRightAfterACloseAgainstASilentServerShowsItsWindow) {
    test::RunCommand("curl -s -o /dev/null -d '' http://" + server_.http() + "/_norvale/faults/clear");
    ASSERT_NE(run_.StartAndWait(), 0u);
    ASSERT_TRUE(run_.WaitForLoadedModelList(60s));
    server_.Fault("delay=600000");
    run_.X().RequestClose(run_.MainWindow());
    const Window question = run_.X().WaitFor(xtest::kMessageTitle, 30s);
    ASSERT_NE(question, 0u);
    run_.X().Click(question, xtest::kPlainYesX, xtest::kPlainButtonY);
    ASSERT_TRUE(xtest::PollUntil([&] { return run_.X().Find(xtest::kMainTitle) == 0; }, 10s)) << "the window stayed";

    xtest::Child second;
    second.pid = run_.Start();
    // A bound for the wait, not a measure of speed.
    const Window shown = run_.X().WaitFor(xtest::kMainTitle, 2s);
    EXPECT_NE(shown, 0u) << "the second start showed no window";
    EXPECT_EQ(second.Wait(0ms), -1) << "the second start ended";
    EXPECT_EQ(run_.program.Wait(10s), 0);
    kill(second.pid, SIGTERM);
    EXPECT_EQ(second.Wait(10s), 0);
}

// Closing in the middle of the copy onto a simulated card (three seconds before each
// file): the card's own question, "예", and at the next start the message that the card's
// update did not end, after which the same vehicle's update screen opens.
namespace {

constexpr int kToggleX = 730, kToggleY = 270;  // "SD카드 포맷": off takes the delete road
constexpr int kStartX = 705, kStartY = 390;    // "업데이트 시작"
constexpr int kOkX = 270, kOkY = 205;          // the one button of a 540 x 260 box
constexpr const char* kVersionsAsked = "NAVI_SVAPI_VERSION_NEW() END";

class ClosingTheCopy : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(run_.SetUpWith(server_));
        run_.Card("TB", "STD_M12");
        run_.extraEnvironment = {"NORVALE_COPY_FILE_DELAY_MS=3000"};
        run_.UseServer(server_.http());
    }
    std::string CardFile(const std::string& relative) const { return run_.Home() / ("card/" + relative); }

    test::TestServer server_;
    NorvaleRun run_;
};

}  // namespace

TEST_F(ClosingTheCopy, YesLeavesTheCardUnmarkedAndTheNextStartSaysSoAndOffersTheUpdate) {
    ASSERT_NE(run_.StartAndWait(), 0u);
    ASSERT_TRUE(run_.WaitForDebugLine(kVersionsAsked, 60s)) << run_.DebugLog();
    std::this_thread::sleep_for(1s);
    run_.X().Click(run_.MainWindow(), kToggleX, kToggleY);
    std::this_thread::sleep_for(500ms);
    run_.X().Click(run_.MainWindow(), kStartX, kStartY);
    ASSERT_TRUE(run_.WaitForDebugLine("onCopyStart()", 120s)) << run_.DebugLog();

    run_.X().RequestClose(run_.MainWindow());
    const Window question = run_.X().WaitFor(xtest::kMessageTitle, 30s);
    ASSERT_NE(question, 0u) << "closing asked nothing";
    std::this_thread::sleep_for(500ms);  // drawn
    NorvaleRun::Keep(run_.X().Capture(question), "closing-copy-question.png");
    EXPECT_NE(run_.DebugLog().find("종료 질문: SD 카드에 복사 중입니다. 지금 종료하면 SD 카드를 사용할 수 없습니다."),
              std::string::npos)
        << run_.DebugLog();
    run_.X().Click(question, xtest::kPlainYesX, xtest::kPlainButtonY);
    EXPECT_EQ(run_.program.Wait(30s), 0);
    EXPECT_FALSE(std::filesystem::exists(CardFile("swversion/swversion.info")));
    EXPECT_EQ(run_.CountInDebugLog("SD 카드 복사 완료"), 0) << "the copy ended before the close";

    // The next start: the card names no vehicle, the record of its update does.
    run_.program.pid = run_.Start();
    const Window notice = run_.X().WaitFor("SD 업데이트", 60s);
    ASSERT_NE(notice, 0u) << run_.DebugLog();
    std::this_thread::sleep_for(500ms);  // drawn
    NorvaleRun::Keep(run_.X().Capture(notice), "closing-unfinished-card.png");
    EXPECT_NE(run_.DebugLog().find("SD 카드의 업데이트가 끝나지 않음: TB STD_M12"), std::string::npos);
    run_.X().Click(notice, kOkX, kOkY);
    // The vehicle's update screen opens and asks for its versions again.
    ASSERT_TRUE(xtest::PollUntil(
        [&] {
            const std::string log = run_.DebugLog();
            const std::size_t told = log.find("SD 카드의 업데이트가 끝나지 않음");
            return told != std::string::npos && log.find(kVersionsAsked, told) != std::string::npos;
        },
        60s))
        << run_.DebugLog();
    EXPECT_EQ(run_.CloseWithYes(), 0);
}
