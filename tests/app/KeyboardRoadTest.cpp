#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/NorvaleRun.h"

// The whole road of the real program under Xvfb against norvale-server with the keyboard
// alone: every step is a key sent to the window that has the input focus, never the
// pointer. With a card: the drive dialog, the vehicle named by the card, the update with
// its format question, the copy and the final screen; without one: the model and the
// submodel chosen in the lists, the download and the final screen. Every screen is left
// the same way: Shift+Tab from no focus reaches the title bar's close button (the last
// stop), Space presses it and Enter answers the exit question's "예".
namespace {

using namespace std::chrono_literals;
using xtest::NorvaleRun;
using xtest::Shot;

constexpr const char* kModelFolder = "TF_H_dravon_telewave";  // the first model's first submodel
constexpr const char* kUpdateId = "236";
// The update screen's waiting animation where the wait panel leaves it uncovered.
constexpr int kBusyLeft = 230, kBusyTop = 358, kBusyRight = 240, kBusyBottom = 384;

class KeyboardRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(run_.SetUpWith(server_));
        run_.UseServer(server_.http());
    }

    // A key to the main window, then a moment for the screen to follow it.
    void MainKey(KeySym key) {
        run_.X().Key(run_.MainWindow(), key);
        std::this_thread::sleep_for(300ms);
    }
    // Answers the next window titled `title` with `key`; false when none came.
    bool AnswerWith(const std::string& title, KeySym key, std::chrono::seconds limit = 60s) {
        const Window box = run_.X().WaitFor(title, limit);
        if (box == 0) return false;
        run_.X().Key(box, key);
        return xtest::PollUntil([&] { return run_.X().Find(title) != box; }, 30s);
    }
    bool TraceShows(const std::string& text, std::chrono::seconds limit) {
        return xtest::PollUntil([&] { return Trace().find(text) != std::string::npos; }, limit);
    }
    int CloseByKeys() {
        run_.X().ShiftKey(run_.MainWindow(), XK_Tab);
        MainKey(XK_space);
        if (!AnswerWith(xtest::kMessageTitle, XK_Return, 30s)) return -2;
        return run_.program.Wait(60s);
    }
    std::string Trace() const { return run_.TraceLog(); }
    std::string Reports() const { return test::ReadFile(server_.data() + "/reports.jsonl"); }

    test::TestServer server_;
    NorvaleRun run_;
};

// A card and a second removable drive: the program asks which holds the card.
class KeyboardCardRoad : public KeyboardRoad {
protected:
    void SetUp() override {
        KeyboardRoad::SetUp();
        run_.Card("TB", "STD_M12");
        card_ = run_.Home() / "card";
        other_ = run_.Home() / "other";
        std::filesystem::create_directories(other_);
        const std::string format = run_.Home() / "format-card.sh";
        test::WriteFile(format, "#!/bin/sh\nfind \"$1\" -mindepth 1 -delete\n");
        ::chmod(format.c_str(), 0755);
        test::WriteFile(run_.Home() / "volumes.json",
                        "{ \"volumes\": [ { \"root\": \"" + card_ +
                            "\", \"label\": \"NAVI\", \"type\": \"removable\", \"filesystem\": \"FAT32\", "
                            "\"total_bytes\": 7948206080, \"free_bytes\": 7000000000, \"format_command\": [\"" +
                            format + "\", \"{root}\"] }, { \"root\": \"" + other_ +
                            "\", \"label\": \"OTHER\", \"type\": \"removable\", \"filesystem\": \"FAT32\", "
                            "\"total_bytes\": 1000000000, \"free_bytes\": 500000000 } ] }");
    }
    std::string card_, other_;
};

// The centre of a window on the screen.
std::pair<int, int> Centre(xtest::Desktop& x, Window window) {
    int width = 0, height = 0, left = 0, top = 0;
    Window child;
    x.Size(window, width, height);
    XTranslateCoordinates(x.Dpy(), window, DefaultRootWindow(x.Dpy()), 0, 0, &left, &top, &child);
    return {left + width / 2, top + height / 2};
}

}  // namespace

TEST_F(KeyboardRoad, WithoutACardTheVehicleIsChosenAndDownloadedByKeys) {
    run_.NoCard();
    ASSERT_NE(run_.StartAndWait(), 0u);
    ASSERT_TRUE(run_.WaitForLoadedModelList(60s)) << run_.DebugLog();
    ASSERT_TRUE(AnswerWith(xtest::kMessageTitle, XK_Return)) << "the no-card notice";
    MainKey(XK_Return);  // the model list screen's "다 음"
    ASSERT_TRUE(xtest::PollUntil([&] { return run_.Capture().BrightPixels(352, 421, 596, 441) >= 30; }, 30s))
        << "the selection screen's last line";
    std::this_thread::sleep_for(500ms);
    MainKey(XK_Tab);  // the model list takes the focus and its first row
    MainKey(XK_Tab);  // the submodel list, its first row
    NorvaleRun::Keep(run_.Capture(), "keys-selection.png");
    MainKey(XK_Return);  // "다 음": the update screen asks for the latest version
    ASSERT_TRUE(run_.WaitForDebugLine("NAVI_SVAPI_VERSION_NEW() END", 60s)) << run_.DebugLog();
    std::this_thread::sleep_for(1s);

    // The map list answers three seconds late: the window keeps drawing meanwhile.
    server_.Fault("delay=3000@/map/files*1");
    MainKey(XK_Return);  // "다운로드 시작"
    ASSERT_TRUE(TraceShows("onGetModelInfoStart()", 30s)) << Trace();
    std::this_thread::sleep_for(500ms);
    const Shot waiting = run_.Capture();
    NorvaleRun::Keep(waiting, "keys-list-fetch.png");
    bool moved = false;
    for (int i = 0; i < 8 && !moved; ++i) {
        std::this_thread::sleep_for(150ms);
        moved = run_.Capture().Differences(waiting, kBusyLeft, kBusyTop, kBusyRight, kBusyBottom) > 0;
    }
    EXPECT_TRUE(moved) << "the waiting animation moves during the list fetch";
    EXPECT_EQ(Trace().find("onGetModelInfoEnd()"), std::string::npos) << "the lists came before their delay";

    ASSERT_TRUE(TraceShows("onDownloadEnd()", 300s)) << Trace();
    std::this_thread::sleep_for(1s);
    NorvaleRun::Keep(run_.Capture(), "keys-download-final.png");
    xtest::ExpectServedFiles(server_.data() + "/updates/" + kUpdateId,
                             run_.UserFolder() + "/Download/" + kModelFolder);
    EXPECT_EQ(CloseByKeys(), 0);
    EXPECT_NE(Reports().find("I'm ok"), std::string::npos) << Reports();
}

TEST_F(KeyboardCardRoad, TheDriveTheVehicleTheFormatAndTheCopyByKeys) {
    ASSERT_NE(run_.StartAndWait(), 0u);
    // The main window moved away from the screen's centre before the dialog opens: the
    // dialog opens centred on it.
    XMoveWindow(run_.X().Dpy(), run_.MainWindow(), 40, 30);
    XSync(run_.X().Dpy(), False);
    // The drive dialog: Tab reaches the list (its first entry, the card), Down and Up
    // move, Enter chooses.
    const Window dialog = run_.X().WaitFor("메모리카드 드라이브 선택...", 60s);
    ASSERT_NE(dialog, 0u) << Trace();
    std::this_thread::sleep_for(300ms);
    const auto [mainX, mainY] = Centre(run_.X(), run_.MainWindow());
    const auto [dialogX, dialogY] = Centre(run_.X(), dialog);
    EXPECT_EQ(mainX, 40 + 450);
    EXPECT_NEAR(dialogX, mainX, 2);
    EXPECT_NEAR(dialogY, mainY, 2);
    for (KeySym key : {XK_Tab, XK_Down, XK_Up}) run_.X().Key(dialog, key);
    std::this_thread::sleep_for(300ms);
    NorvaleRun::Keep(run_.X().Capture(dialog), "keys-drive-dialog.png");
    run_.X().Key(dialog, XK_Return);
    ASSERT_TRUE(xtest::PollUntil([&] { return run_.X().Find("메모리카드 드라이브 선택...") == 0; }, 30s));

    // The card names the vehicle: the update screen opens by itself.
    ASSERT_TRUE(run_.WaitForDebugLine("NAVI_SVAPI_VERSION_NEW() END", 60s)) << run_.DebugLog();
    std::this_thread::sleep_for(1s);
    MainKey(XK_Return);  // "업데이트 시작"
    ASSERT_TRUE(AnswerWith("SD 카드 포맷", XK_Return)) << "the format question's \"예\"";
    ASSERT_TRUE(AnswerWith(xtest::kMessageTitle, XK_Return, 300s)) << "\"SD 카드 복사 완료.\"" << Trace();
    ASSERT_TRUE(TraceShows("onCopyFinish()", 60s)) << Trace();
    std::this_thread::sleep_for(1s);
    NorvaleRun::Keep(run_.Capture(), "keys-card-final.png");
    EXPECT_NE(Trace().find("onFormatStart()"), std::string::npos);
    const std::string served = run_.ServedUpdate(server_.data());
    ASSERT_FALSE(served.empty());
    xtest::ExpectServedFiles(served, card_, 1);
    EXPECT_EQ(CloseByKeys(), 0);
    EXPECT_NE(Reports().find("I'm ok"), std::string::npos) << Reports();
}

// The lists held back by the server: the window manager's close meanwhile ends the
// program within a second (as over every wait panel), without waiting for the answer.
TEST_F(KeyboardRoad, ClosingDuringTheListFetchEndsAtOnce) {
    run_.Card("TB", "STD_M12");
    ASSERT_NE(run_.StartAndWait(), 0u);
    ASSERT_TRUE(run_.WaitForDebugLine("NAVI_SVAPI_VERSION_NEW() END", 60s)) << run_.DebugLog();
    std::this_thread::sleep_for(1s);
    server_.Fault("delay=30000@/map/files");
    MainKey(XK_Return);  // "업데이트 시작"
    ASSERT_TRUE(AnswerWith("SD 카드 포맷", XK_Return)) << "the format question's \"예\"";
    ASSERT_TRUE(TraceShows("onGetModelInfoStart()", 30s)) << Trace();
    std::this_thread::sleep_for(500ms);
    const auto start = std::chrono::steady_clock::now();
    run_.X().RequestClose(run_.MainWindow());
    EXPECT_EQ(run_.program.Wait(10s), 0);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // A bound for the stop, not a measure of speed: the held request would take 30 s.
    EXPECT_LT(took.count(), 1000) << "the list job's stop ends its request";
    std::printf("closed %lld ms after the close request\n", static_cast<long long>(took.count()));
    EXPECT_EQ(Trace().find("onGetModelInfoEnd()"), std::string::npos);
}
