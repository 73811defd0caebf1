#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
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
