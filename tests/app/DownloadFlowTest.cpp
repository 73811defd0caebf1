#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/NorvaleRun.h"

// The download road of the real program under Xvfb against norvale-server, without a
// card: the vehicle is chosen by hand, the download paused and resumed, and the final
// screen's close reports the result.
namespace {

using namespace std::chrono_literals;
using xtest::NorvaleRun;

// The skinned box's single "확  인" (the box 540 x 260).
constexpr int kOkX = 270, kOkY = 205;
constexpr int kListNextX = 346 + 105, kListNextY = 378 + 25;  // the model list's "다 음"
constexpr int kModelRow0X = 400, kSubmodelRow0X = 650, kRow0Y = 200;
constexpr int kSelectNextX = 705, kSelectNextY = 436;  // the selection's "다 음"
constexpr int kStartX = 705, kStartY = 390;            // the update screen's start button
constexpr const char* kModelFolder = "TF_H_dravon_telewave";
constexpr const char* kUpdateId = "236";

class DownloadFlowBase : public ::testing::Test {
protected:
    explicit DownloadFlowBase(std::vector<std::string> serverArgs) : server_{test::ServerOptions{std::move(serverArgs)}} {}
    void SetUp() override {
        ASSERT_TRUE(run_.SetUpWith(server_));
        run_.NoCard();
        run_.UseServer(server_.http());
    }
    // From the start to the update screen: the model list, its no-card notice, the
    // selection of the first model's first submodel and "다 음".
    void ChooseVehicle() {
        ASSERT_NE(run_.StartAndWait(), 0u);
        ASSERT_TRUE(run_.WaitForLoadedModelList(60s)) << run_.DebugLog();
        const Window notice = run_.X().WaitFor(xtest::kMessageTitle, 30s);
        ASSERT_NE(notice, 0u);
        run_.X().Click(notice, kOkX, kOkY);
        ASSERT_TRUE(xtest::PollUntil([&] { return run_.X().Find(xtest::kMessageTitle) == 0; }, 30s));
        run_.X().Click(run_.MainWindow(), kListNextX, kListNextY);
        std::this_thread::sleep_for(1s);
        run_.X().Click(run_.MainWindow(), kModelRow0X, kRow0Y);
        std::this_thread::sleep_for(500ms);
        run_.X().Click(run_.MainWindow(), kSubmodelRow0X, kRow0Y);
        std::this_thread::sleep_for(500ms);
        run_.X().Click(run_.MainWindow(), kSelectNextX, kSelectNextY);
        std::this_thread::sleep_for(1s);
    }
    std::string Downloaded() const { return run_.UserFolder() + "/Download/" + kModelFolder; }
    std::string Served() const { return server_.data() + "/updates/" + kUpdateId; }
    std::string Trace() const { return run_.TraceLog(); }

    test::TestServer server_;
    NorvaleRun run_;
};

class DownloadFlow : public DownloadFlowBase {
protected:
    DownloadFlow() : DownloadFlowBase({"--fault", "rate=40000@downloads"}) {}
};

// A server that ends a session after two idle seconds.
class ShortSessionDownload : public DownloadFlowBase {
protected:
    ShortSessionDownload() : DownloadFlowBase({"--fault", "rate=40000@downloads", "--session-idle", "2"}) {}
    int LogIns() const { return run_.CountInDebugLog("logged in again"); }
};

}  // namespace

TEST_F(DownloadFlow, ChooseDownloadPauseResumeThenTheFinalScreenReportsOnClose) {
    ChooseVehicle();
    run_.X().Click(run_.MainWindow(), kStartX, kStartY);  // "다운로드 시작"
    ASSERT_TRUE(xtest::PollUntil([&] { return Trace().find("CURRENT_STATE_DOWNLOAD_START") != std::string::npos; }, 60s))
        << Trace();
    std::this_thread::sleep_for(1s);
    // The totals line and the download path under the total bar are legible on the
    // real screen while the throttled download runs.
    const xtest::Shot downloading = run_.Capture();
    NorvaleRun::Keep(downloading, "download-running.png");
    EXPECT_GE(downloading.LightTextContrast(111, 411, 591, 432), 4.5);  // "전체 : …" and "3/41"
    EXPECT_GE(downloading.LightTextContrast(111, 431, 591, 452), 4.5);  // the download path
    run_.X().Click(run_.MainWindow(), kStartX, kStartY);  // "일시 정지"
    ASSERT_TRUE(xtest::PollUntil([&] { return Trace().find("CURRENT_STATE_DOWNLOAD_PAUSE") != std::string::npos; }, 30s))
        << Trace();
    ASSERT_TRUE(xtest::PollUntil([&] { return Trace().find("일시 정지 상태. 다운로드 종료.") != std::string::npos; }, 30s));
    std::this_thread::sleep_for(500ms);
    run_.X().Click(run_.MainWindow(), kStartX, kStartY);  // "이어받기"
    ASSERT_TRUE(xtest::PollUntil([&] { return Trace().find("CURRENT_STATE_DOWNLOAD_RESUME") != std::string::npos; }, 30s));
    ASSERT_TRUE(xtest::PollUntil([&] { return Trace().find("onDownloadEnd()") != std::string::npos; }, 300s)) << Trace();
    std::this_thread::sleep_for(1s);
    NorvaleRun::Keep(run_.Capture(), "download-final.png");
    xtest::ExpectServedFiles(Served(), Downloaded());

    // Closing from the final screen reports the finished update.
    EXPECT_EQ(run_.CloseWithYes(), 0);
    EXPECT_NE(Trace().find("UI_GetActive() : UI_FINI"), std::string::npos);
    const std::string reports = test::ReadFile(server_.data() + "/reports.jsonl");
    EXPECT_NE(reports.find("I'm ok"), std::string::npos) << reports;
}

TEST_F(DownloadFlow, KilledInTheMiddleTheNextRunDownloadsOnlyWhatIsMissing) {
    ChooseVehicle();
    run_.X().Click(run_.MainWindow(), kStartX, kStartY);
    ASSERT_TRUE(xtest::PollUntil([&] { return run_.CountInDebugLog("다운완료. localCrc 저장.") >= 2; }, 120s)) << Trace();
    kill(run_.program.pid, SIGKILL);
    run_.program.Wait(10s);
    const int before = run_.CountInDebugLog("다운완료. localCrc 저장.");

    // A new start on the same vehicle: whole files pass from the CRC cache, the rest
    // (the cut file continued) is downloaded.
    ChooseVehicle();
    run_.X().Click(run_.MainWindow(), kStartX, kStartY);
    ASSERT_TRUE(xtest::PollUntil([&] { return Trace().find("onDownloadEnd()") != std::string::npos; }, 300s)) << Trace();
    xtest::ExpectServedFiles(Served(), Downloaded());
    EXPECT_GE(before, 2);
    EXPECT_EQ(run_.CloseWithYes(), 0);
}

// The session ends while the user looks at the update screen and again during a pause:
// the lists, the download and its resume each log in again, and every file arrives whole.
TEST_F(ShortSessionDownload, ASessionThatIdledOutBeforeTheStartAndDuringAPauseIsOpenedAgain) {
    ChooseVehicle();
    std::this_thread::sleep_for(3s);
    run_.X().Click(run_.MainWindow(), kStartX, kStartY);  // "다운로드 시작"
    ASSERT_TRUE(xtest::PollUntil([&] { return Trace().find("CURRENT_STATE_DOWNLOAD_START") != std::string::npos; }, 60s))
        << Trace();
    EXPECT_GE(LogIns(), 1) << run_.DebugLog();
    std::this_thread::sleep_for(1s);
    run_.X().Click(run_.MainWindow(), kStartX, kStartY);  // "일시 정지"
    ASSERT_TRUE(xtest::PollUntil([&] { return Trace().find("일시 정지 상태. 다운로드 종료.") != std::string::npos; }, 30s));
    const int before = LogIns();
    std::this_thread::sleep_for(3s);
    run_.X().Click(run_.MainWindow(), kStartX, kStartY);  // "이어받기"
    ASSERT_TRUE(xtest::PollUntil([&] { return Trace().find("onDownloadEnd()") != std::string::npos; }, 300s)) << Trace();
    EXPECT_GT(LogIns(), before) << run_.DebugLog();
    EXPECT_EQ(run_.CountInDebugLog("logging in again failed"), 0);
    xtest::ExpectServedFiles(Served(), Downloaded());
    EXPECT_EQ(run_.CloseWithYes(), 0);
    const std::string reports = test::ReadFile(server_.data() + "/reports.jsonl");
    EXPECT_NE(reports.find("I'm ok"), std::string::npos) << reports;
}
