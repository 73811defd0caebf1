#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <signal.h>

#include <string>

#include "tests/app/NorvaleRun.h"

// What a new user meets first: no display, no server address, an unreachable server,
// and the keys of the message box.
namespace {

using namespace std::chrono_literals;
using xtest::NorvaleRun;

// The skinned box (540 x 260) with "확  인" and "재시도": the pair 450 wide, centred.
constexpr int kPairLeftX = (540 - 450) / 2 + 105, kPairRightX = kPairLeftX + 240, kButtonY = 260 - 80 + 25;
constexpr const char* kModelListEnd = "=== NAVI_SVAPI_MODEL_LIST() END";
constexpr const char* kNoAddressLine = "UPDATE_SERVER_URL is not set";

class FirstStart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(run_.SetUpWith(server_));
        run_.NoCard();
    }
    // The box once its lines are painted.
    xtest::Shot PaintedBox(Window box) {
        xtest::Shot shot;
        xtest::PollUntil([&] { return (shot = run_.X().Capture(box)).BrightPixels(30, 88, 510, 176) > 50; }, 10s);
        return shot;
    }
    test::TestServer server_;
    NorvaleRun run_;
};

}  // namespace

TEST_F(FirstStart, WithoutADisplayItSaysSoAndEndsWithOneBeforeTakingTheInstanceLock) {
    std::string env;
    for (const std::string& e : run_.Environment())
        if (e.rfind("DISPLAY=", 0) != 0) env += "'" + e + "' ";
    const auto start = xtest::Clock::now();
    const test::CommandResult result =
        test::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY " + env + NORVALE_BIN_DIR "/Norvale 2>&1");
    EXPECT_LT(xtest::Clock::now() - start, 1s);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("no display"), std::string::npos) << result.output;
    // An off-screen driver is no display either.
    const test::CommandResult offscreen = test::RunCommand("env SDL_VIDEODRIVER=offscreen DISPLAY=" +
                                                           run_.DisplayName() + " " + env + NORVALE_BIN_DIR
                                                           "/Norvale 2>&1");
    EXPECT_EQ(offscreen.exitCode, 1);
    EXPECT_NE(offscreen.output.find("offscreen"), std::string::npos) << offscreen.output;

    // A normal start right after opens the window: nothing was left holding the lock.
    run_.UseServer(server_.http());
    ASSERT_NE(run_.StartAndWait(), 0u) << "no window after the failed starts";
    EXPECT_EQ(run_.CloseWithYes(), 0);
}

TEST_F(FirstStart, WithoutAServerAddressItNamesTheSettingSendsNothingAndRetriesOnceItIsSet) {
    ASSERT_NE(run_.StartAndWait(), 0u);
    const Window message = run_.X().WaitFor(xtest::kMessageTitle, 30s);
    ASSERT_NE(message, 0u) << run_.DebugLog();
    NorvaleRun::Keep(PaintedBox(message), "first-start-no-address.png");
    EXPECT_NE(run_.DebugLog().find(kNoAddressLine), std::string::npos);
    EXPECT_EQ(run_.DebugLog().find("/update/v1/"), std::string::npos) << "no request may leave";
    EXPECT_TRUE(server_.Requests().empty());

    // Once set, "재시도" loads the model list without a restart.
    run_.UseServer(server_.http());
    run_.X().Click(message, kPairRightX, kButtonY);
    ASSERT_TRUE(run_.WaitForDebugLine(kModelListEnd, 60s)) << run_.DebugLog();
    EXPECT_FALSE(server_.Requests().empty());
    EXPECT_EQ(run_.CountInDebugLog(kNoAddressLine), 1);
    ASSERT_TRUE(run_.WaitForLoadedModelList(60s)) << run_.DebugLog();
    EXPECT_EQ(run_.CloseWithYes(), 0);
}

TEST_F(FirstStart, SigtermEndsTheProgramWhileAMessageBoxIsOpen) {
    ASSERT_NE(run_.StartAndWait(), 0u);
    ASSERT_NE(run_.X().WaitFor(xtest::kMessageTitle, 30s), 0u) << run_.DebugLog();
    kill(run_.program.pid, SIGTERM);
    EXPECT_EQ(run_.program.Wait(1000ms), 0) << "still running a second after SIGTERM";
}

TEST_F(FirstStart, AfterTheServerFailureRetryLoadsTheListWithoutARestart) {
    // Every answer of the first three attempts fails.
    server_.Fault("status=500@/update/v1/model/list*3");
    run_.UseServer(server_.http());
    ASSERT_NE(run_.StartAndWait(), 0u);
    const Window message = run_.X().WaitFor(xtest::kMessageTitle, 60s);
    ASSERT_NE(message, 0u) << run_.DebugLog();
    EXPECT_EQ(run_.CountInDebugLog(kModelListEnd), 3);
    NorvaleRun::Keep(PaintedBox(message), "first-start-server-failure.png");
    // Shift+Tab gives the focus to the last button, "재시도" (a plain Tab would give it
    // to "확  인" and the Enter below would end the program); Tab twice goes round to
    // "재시도" again; Enter presses it.
    run_.X().ShiftKey(message, XK_Tab);
    run_.X().Key(message, XK_Tab);
    run_.X().Key(message, XK_Tab);
    run_.X().Key(message, XK_Return);
    ASSERT_TRUE(xtest::PollUntil([&] { return run_.CountInDebugLog(kModelListEnd) >= 4; }, 60s)) << run_.DebugLog();
    ASSERT_TRUE(run_.WaitForLoadedModelList(60s)) << run_.DebugLog();
    EXPECT_EQ(run_.CloseWithYes(), 0);
}

// The failure box names both settings, and its "재시도" reads them again: a user who
// fixes the SSL switch and then the address gets the list without a restart.
TEST_F(FirstStart, RetryAfterAConnectionFailureReadsTheAddressAndTheSslSettingAgain) {
    run_.UseServer("127.0.0.1:1");  // nothing listens there
    ASSERT_NE(run_.StartAndWait(), 0u);
    Window message = run_.X().WaitFor(xtest::kMessageTitle, 60s);
    ASSERT_NE(message, 0u) << run_.DebugLog();
    NorvaleRun::Keep(PaintedBox(message), "first-start-server-failure-settings.png");
    EXPECT_NE(run_.DebugLog().find("http://127.0.0.1:1/update/v1/server/session"), std::string::npos);

    // https against the plain server still fails, at the new address.
    run_.SetSetting("UPDATE_SERVER_URL", server_.http());
    run_.SetSetting("SSL", "1");
    run_.X().Click(message, kPairRightX, kButtonY);
    ASSERT_TRUE(xtest::PollUntil([&] { return run_.DebugLog().find("https://" + server_.http()) != std::string::npos; },
                                 60s))
        << run_.DebugLog();
    message = run_.X().WaitFor(xtest::kMessageTitle, 60s);
    ASSERT_NE(message, 0u) << run_.DebugLog();

    run_.SetSetting("SSL", "0");
    PaintedBox(message);
    run_.X().Click(message, kPairRightX, kButtonY);
    ASSERT_TRUE(run_.WaitForLoadedModelList(60s)) << run_.DebugLog();
    EXPECT_NE(run_.DebugLog().find("http://" + server_.http() + "/update/v1/model/list"), std::string::npos);
    EXPECT_EQ(run_.CloseWithYes(), 0);
}

TEST_F(FirstStart, TheSpinnerTurnsWhileTheLoadingOverlayIsUp) {
    server_.Fault("delay=4000@/update/v1/server/session*1");
    run_.UseServer(server_.http());
    ASSERT_NE(run_.StartAndWait(), 0u);
    xtest::Shot first;
    ASSERT_TRUE(xtest::PollUntil([&] { return (first = run_.Capture()).BrightPixels(240, 305, 660, 335) >= 20; }, 30s))
        << "no loading overlay";
    std::this_thread::sleep_for(700ms);
    const xtest::Shot later = run_.Capture();
    EXPECT_GE(later.BrightPixels(240, 305, 660, 335), 20) << "the overlay is still up";
    EXPECT_GT(first.Differences(later, 178, 223, 228, 273), 0) << "the spinner did not move";
    ASSERT_TRUE(run_.WaitForLoadedModelList(60s)) << run_.DebugLog();
    EXPECT_EQ(run_.CloseWithYes(), 0);
}
