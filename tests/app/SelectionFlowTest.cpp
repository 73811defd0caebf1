#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/app/NorvaleRun.h"
#include "tests/app/ProcessStats.h"

// The first screens of the real program under Xvfb against norvale-server: what the
// card names decides where the program goes by itself; a stopped server ends it.
namespace {

using namespace std::chrono_literals;
using xtest::NorvaleRun;
using xtest::Shot;

// Places on the 900 x 600 window.
struct Area {
    int left, top, right, bottom;
};
constexpr Area kSpinner{178, 223, 228, 273};       // the model list screen's waiting animation
constexpr Area kNext{346, 378, 556, 428};          // the model list screen's "다 음"
constexpr Area kMismatchLine{352, 361, 848, 381};  // the selection screen's card warning
constexpr Area kRegisterLine{352, 421, 596, 441};  // the selection screen's last line
constexpr Area kWaitTitle{240, 263, 660, 285};     // the wait panel (420 x 150, centred): title
constexpr Area kWaitDetail{240, 305, 660, 335};    // and detail line
constexpr Area kStartButton{600, 365, 810, 411};    // the update screen's start button

std::vector<unsigned char> Pixels(const Shot& shot, const Area& a) {
    return shot.rgb.empty() ? std::vector<unsigned char>{} : shot.Region(a.left, a.top, a.right, a.bottom);
}
int Bright(const Shot& shot, const Area& a) {
    return shot.rgb.empty() ? 0 : shot.BrightPixels(a.left, a.top, a.right, a.bottom);
}

// White text of the selection screen's lines (a line of text lights up well over 30).
constexpr int kTextPixels = 30;
bool SelectionScreenShown(const Shot& shot) { return Bright(shot, kRegisterLine) >= kTextPixels; }

constexpr const char* kModelListEnd = "=== NAVI_SVAPI_MODEL_LIST() END";
// The failure box's "확  인" (left of "재시도"; the box 540 x 260).
constexpr int kOkX = 150, kOkY = 205;

class SelectionFlow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(run_.SetUpWith(server_));
    }
    // Starts the program with a card naming the listed model "TB" and a submodel the list
    // lacks, waits for the selection screen that follows, and keeps its picture.
    void StartToSelection(const char* shotName, Shot& shot) {
        run_.Card("TB", "NO_SUCH_SUBMODEL");
        run_.UseServer(server_.http());
        ASSERT_NE(run_.StartAndWait(), 0u);
        ASSERT_TRUE(xtest::PollUntil([&] { return SelectionScreenShown(shot = run_.Capture()); }, 60s))
            << run_.DebugLog();
        NorvaleRun::Keep(shot, shotName);
    }
    test::TestServer server_;
    NorvaleRun run_;
};

}  // namespace

TEST_F(SelectionFlow, ACardNamingAListedVehicleGoesOnByItselfWithThatVehicleChosen) {
    run_.Card("TB", "STD_M12");
    run_.UseServer(server_.http());
    ASSERT_NE(run_.StartAndWait(), 0u);

    // Model and submodel recognised: the vehicle is chosen (its recognition lines) and the
    // program moves on past the selection screen without "다 음".
    ASSERT_TRUE(run_.WaitForDebugLine("SD 카드에 있는 모델정보가 리스트에 존재함. STD_M12 자동 선택!", 60s))
        << run_.DebugLog();
    EXPECT_NE(run_.DebugLog().find("SD 카드에 있는 차량정보가 리스트에 존재함. TB 자동 선택!"), std::string::npos);
    // The update screen follows: its start button reads "업데이트 시작" with a card, and
    // closing it asks the exit question.
    Shot shot;
    ASSERT_TRUE(xtest::PollUntil([&] { return Bright(shot = run_.Capture(), kStartButton) >= kTextPixels; }, 30s));
    NorvaleRun::Keep(shot, "selection-known-vehicle.png");
    EXPECT_EQ(run_.CloseWithYes(), 0);
    EXPECT_NE(run_.TraceLog().find("UI_GetActive() : DLG_CAR_INFO"), std::string::npos) << run_.TraceLog();
}

TEST_F(SelectionFlow, ACardNamingOnlyAListedModelOpensTheSelectionScreenWithoutTheWarning) {
    Shot shot;
    ASSERT_NO_FATAL_FAILURE(StartToSelection("selection-card-model.png", shot));
    EXPECT_LT(Bright(shot, kMismatchLine), kTextPixels) << "the card's model is preselected: no warning";
    EXPECT_GE(run_.CountInDebugLog("SD 카드에 있는 차량정보가 리스트에 존재함. TB 자동 선택!"), 2);
    EXPECT_EQ(run_.CloseWithYes(), 0);
    EXPECT_NE(run_.TraceLog().find("UI_GetActive() : DLG_CAR_SELECT"), std::string::npos);
}

TEST_F(SelectionFlow, ACardNamingAnUnknownModelWaitsFiveSecondsForNextThenWarns) {
    run_.Card("HX", "STD_M");
    run_.UseServer(server_.http());
    ASSERT_NE(run_.StartAndWait(), 0u);

    // Loaded: the waiting animation moves (one cell per redraw) while "다 음" is hidden.
    ASSERT_TRUE(run_.WaitForDebugLine(kModelListEnd, 60s)) << run_.DebugLog();
    const long long listArrived = run_.DebugLineTime(kModelListEnd);
    ASSERT_GE(listArrived, 0);
    Shot before;
    ASSERT_TRUE(xtest::PollUntil(
        [&] {
            before = run_.Capture();
            const Shot later = run_.Capture();
            return !before.rgb.empty() && Pixels(before, kSpinner) != Pixels(later, kSpinner) &&
                   Pixels(before, kNext) == Pixels(later, kNext);
        },
        30s));
    // "다 음" shows five seconds after the list arrived, and the animation stops.
    Shot shown;
    ASSERT_TRUE(xtest::PollUntil([&] { return Pixels(shown = run_.Capture(), kNext) != Pixels(before, kNext); }, 30s));
    const long long appeared = NorvaleRun::NowOfDay();
    EXPECT_GE(appeared - listArrived, 4990) << "\"다 음\" came too early";
    EXPECT_GT(Bright(shown, kNext), Bright(before, kNext)) << "its caption is white";
    NorvaleRun::Keep(shown, "selection-next-shown.png");

    // A click on it opens the selection screen with the warning line.
    run_.X().Click(run_.MainWindow(), (kNext.left + kNext.right) / 2, (kNext.top + kNext.bottom) / 2);
    Shot selection;
    ASSERT_TRUE(xtest::PollUntil([&] { return SelectionScreenShown(selection = run_.Capture()); }, 30s));
    NorvaleRun::Keep(selection, "selection-unknown-model.png");
    EXPECT_GE(Bright(selection, kMismatchLine), kTextPixels) << "\"* SD카드에 차량 정보가 정확하지 않습니다.\"";
    EXPECT_EQ(run_.CountInDebugLog("자동 선택!"), 0);
    EXPECT_EQ(run_.CloseWithYes(), 0);
}

TEST_F(SelectionFlow, AStoppedServerShowsTheRetryTextThenTheFailureMessageAfterThreeAttempts) {
    // The session opening of the first attempt is held for five seconds; the server is
    // stopped meanwhile, so every attempt fails.
    server_.Fault("delay=5000@/update/v1/server/session*1");
    run_.NoCard();
    run_.UseServer(server_.http());
    ASSERT_NE(run_.StartAndWait(), 0u);

    Shot loading;
    ASSERT_TRUE(xtest::PollUntil([&] { return Bright(loading = run_.Capture(), kWaitDetail) >= 20; }, 60s));
    NorvaleRun::Keep(loading, "selection-loading.png");
    server_.Stop();

    // The detail line changes to the retry text under the same title.
    Shot retry;
    ASSERT_TRUE(xtest::PollUntil(
        [&] {
            retry = run_.Capture();
            return Bright(retry, kWaitDetail) >= 20 &&
                   retry.Differences(loading, kWaitDetail.left, kWaitDetail.top, kWaitDetail.right,
                                     kWaitDetail.bottom) > 200;
        },
        60s));
    NorvaleRun::Keep(retry, "selection-retry.png");
    const int titlePixels = (kWaitTitle.right - kWaitTitle.left) * (kWaitTitle.bottom - kWaitTitle.top);
    EXPECT_LT(retry.Differences(loading, kWaitTitle.left, kWaitTitle.top, kWaitTitle.right, kWaitTitle.bottom),
              titlePixels / 100)
        << "the title stays";
    EXPECT_EQ(run_.X().Find(xtest::kMessageTitle), 0u) << "no message before the third attempt";

    // After the third attempt (three model list calls), the failure message; its "확  인"
    // ends the program.
    const Window message = run_.X().WaitFor(xtest::kMessageTitle, 60s);
    ASSERT_NE(message, 0u) << run_.DebugLog();
    EXPECT_EQ(run_.CountInDebugLog(kModelListEnd), 3);
    NorvaleRun::Keep(run_.X().Capture(message), "selection-server-failure.png");
    run_.X().Click(message, kOkX, kOkY);
    EXPECT_EQ(run_.program.Wait(60s), 0);
}

// Vehicle pictures are outside input: nine pictures of 49 bytes whose text chunk claims
// 2 GB are refused without the room they claim, so the program stays small, and the
// selection screen comes up without them.
TEST_F(SelectionFlow, PicturesClaimingGigabytesCostNothingAndAreLeftOut) {
    const std::string hostile = std::string("\x89PNG\r\n\x1a\n", 8) +
                                std::string("\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\x90\x77\x53\xde", 25) +
                                std::string("\x7f\xff\xff\xf0tEXtComment\0", 16);
    ASSERT_EQ(hostile.size(), 49u);
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(server_.data() + "/images")) {
        test::WriteFile(entry.path().string(), hostile);
        ++pictures;
    }
    ASSERT_GT(pictures, 0);
    Shot shot;
    ASSERT_NO_FATAL_FAILURE(StartToSelection("selection-hostile-pictures.png", shot));
    int fetched = 0;
    for (const std::string& raw : server_.Requests()) fetched += raw.rfind("GET /images/", 0) == 0;
    EXPECT_EQ(fetched, pictures);
    const long long peakKb = xtest::ProcKilobytes(run_.program.pid, "status", "VmHWM");
    std::printf("peak resident memory with %d hostile pictures: %lld kB\n", pictures, peakKb);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_GT(peakKb, 0);
    EXPECT_LT(peakKb, 64 * 1024);
#endif
    EXPECT_EQ(run_.CloseWithYes(), 0);
}
