#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/FatCardImage.h"
#include "tests/app/NorvaleRun.h"

// The whole update of the real program under Xvfb against norvale-server onto a
// simulated card (a folder described as a removable FAT32 volume whose format command
// empties it): the vehicle named by the card, the download, the format or the delete,
// the copy with its read-back, the final screen and its report.
namespace {

using namespace std::chrono_literals;
using xtest::NorvaleRun;
namespace fs = std::filesystem;

constexpr int kYesX = 150, kYesY = 205, kOkX = 270, kOkY = 205;  // in the 540 x 260 boxes
constexpr int kStartX = 705, kStartY = 390;                       // the update screen's start button
constexpr int kToggleX = 730, kToggleY = 270;                     // "SD카드 포맷": off means delete

// The final screen's line above the guide button: "SD카드를 이제 안전하게 분리할 수 있습니다."
// after an update that unmounted the card, nothing otherwise.
constexpr int kNoteLeft = 130, kNoteTop = 392, kNoteRight = 730, kNoteBottom = 416;

// Pixels of the rectangle in the final screen's text colour (a deep violet on the light
// panel), as the anti-aliased glyphs' cores show it.
int VioletPixels(const xtest::Shot& shot, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const unsigned char* p = shot.At(x, y);
            if (p[2] >= 100 && p[1] <= 60 && p[0] + 30 <= p[2]) ++n;
        }
    return n;
}

class CardFlowBase : public ::testing::Test {
protected:
    explicit CardFlowBase(std::vector<std::string> serverArgs = {})
        : server_{test::ServerOptions{std::move(serverArgs)}} {}
    void SetUp() override {
        ASSERT_TRUE(run_.SetUpWith(server_));
        run_.Card("TB", "STD_M12");
        card_ = run_.Home() / "card";
        const std::string format = run_.Home() / "format-card.sh";
        test::WriteFile(format, FormatScript());
        ::chmod(format.c_str(), 0755);
        DescribeCard();
        // Old update data, and a file of the user's that only a format removes.
        test::WriteFile(card_ + "/NAVI/VX/old.dat", "old");
        test::WriteFile(card_ + "/keep.txt", "mine");
        run_.UseServer(server_.http());
    }

    // The card's format command: it empties the card's folder.
    virtual std::string FormatScript() const { return "#!/bin/sh\nfind \"$1\" -mindepth 1 -delete\n"; }

    // Inserts the card: its description in the volume list.
    void DescribeCard() {
        test::WriteFile(run_.Home() / "volumes.json",
                        "{ \"volumes\": [ { \"root\": \"" + card_ +
                            "\", \"label\": \"NAVI\", \"type\": \"removable\", \"filesystem\": \"FAT32\", "
                            "\"total_bytes\": 7948206080, \"free_bytes\": 7000000000, \"format_command\": [\"" +
                            run_.Home() / "format-card.sh" + "\", \"{root}\"] } ] }");
    }
    // The card is in the volume list (it leaves it when the program unmounts it).
    bool CardListed() const {
        return test::ReadFile(run_.Home() / "volumes.json").find("\"" + card_ + "\"") != std::string::npos;
    }
    // Starts the program, which recognises the vehicle on the card and opens the update
    // screen, and presses "업데이트 시작" on the chosen road.
    void StartUpdate(bool format) {
        ASSERT_NE(run_.StartAndWait(), 0u);
        // The update screen asks for the selected versions as it opens.
        ASSERT_TRUE(run_.WaitForDebugLine("NAVI_SVAPI_VERSION_NEW() END", 60s)) << run_.DebugLog();
        std::this_thread::sleep_for(1s);
        if (!format) {
            run_.X().Click(run_.MainWindow(), kToggleX, kToggleY);
            std::this_thread::sleep_for(500ms);
        }
        run_.X().Click(run_.MainWindow(), kStartX, kStartY);
        if (format) {
            const Window warning = run_.X().WaitFor("SD 카드 포맷", 30s);
            ASSERT_NE(warning, 0u);
            run_.X().Click(warning, kYesX, kYesY);
        }
    }
    // Waits for "SD 카드 복사 완료.", confirms it and waits for the copy's end.
    void ConfirmCopyDone() {
        const Window done = run_.X().WaitFor(xtest::kMessageTitle, 300s);
        ASSERT_NE(done, 0u) << Trace();
        run_.X().Click(done, kOkX, kOkY);
        ASSERT_TRUE(run_.WaitForDebugLine("onCopyFinish()", 60s)) << Trace();
    }
    // The served folder of the update the program chose (the id it logged).
    std::string Served() const { return run_.ServedUpdate(server_.data()); }
    std::string Firmware(const std::string& served) const {
        Json::Value json;
        std::istringstream(test::ReadFile(served + "/update.json")) >> json;
        return json["firmware"].asString();
    }
    // Every served file is on the card, byte for byte, with the server's time as FAT
    // keeps it (two seconds).
    void ExpectServedFilesOnCard() {
        const std::string served = Served();
        ASSERT_FALSE(served.empty());
        xtest::ExpectServedFiles(served, card_, 1);
    }
    // The format road, then the delete road onto the same card inserted again, each to
    // the final screen: every served file on the card, its version files, and the report.
    void UpdateOnBothRoads() {
        for (const bool format : {true, false}) {
            SCOPED_TRACE(format ? "format" : "delete");
            if (!format) {
                // A second run onto the same card, the download already done: the card was
                // unmounted and is inserted again, naming the older software again, so it is
                // not up to date.
                DescribeCard();
                test::WriteFile(card_ + "/swversion/swversion.info", "TB.24.01.15.1.STD_M12");
                fs::remove(card_ + "/swversion/sdversion.info");
                test::WriteFile(card_ + "/NAVI/VX/old.dat", "old");
                test::WriteFile(card_ + "/keep.txt", "mine");
                test::WriteFile(run_.UserFolder() + "/debug_log.txt", "");
                test::WriteFile(run_.UserFolder() + "/__DEBUG__.txt", "");
            }
            StartUpdate(format);
            ConfirmCopyDone();
            std::this_thread::sleep_for(1s);
            const xtest::Shot shown = run_.Capture();
            NorvaleRun::Keep(shown, format ? "card-format-final.png" : "card-delete-final.png");
            // The card was unmounted after the copy and is gone from the volume list, yet the
            // final screen tells the update it had: done, and the card may be pulled out.
            EXPECT_FALSE(CardListed());
            EXPECT_NE(Trace().find("final screen: card updated"), std::string::npos) << Trace();
            EXPECT_GE(VioletPixels(shown, kNoteLeft, kNoteTop, kNoteRight, kNoteBottom), 100) << "the removal note";
            ExpectServedFilesOnCard();
            const std::string firmware = Firmware(Served());
            EXPECT_EQ(test::ReadFile(card_ + "/swversion/swversion.info"), firmware);
            EXPECT_EQ(test::ReadFile(card_ + "/swversion/sdversion.info"), firmware);
            EXPECT_FALSE(fs::exists(card_ + "/NAVI/VX/old.dat"));
            EXPECT_EQ(fs::exists(card_ + "/keep.txt"), !format);
            EXPECT_NE(Trace().find("onFormatStart()"), format ? std::string::npos : 0) << "format road taken";
            EXPECT_EQ(run_.CloseWithYes(), 0);
            EXPECT_NE(Trace().find("UI_GetActive() : UI_FINI"), std::string::npos);
        }
        EXPECT_NE(Reports().find("I'm ok"), std::string::npos) << Reports();
    }
    std::string Trace() const { return run_.TraceLog(); }
    std::string Reports() const { return test::ReadFile(server_.data() + "/reports.jsonl"); }

    test::TestServer server_;
    NorvaleRun run_;
    std::string card_;
};

class CardFlow : public CardFlowBase {};

// Every file below the folder with its bytes, links not followed (a link's target is
// kept as its content), so that any change inside it shows.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink()) files[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file()) files[name] = test::ReadFile(entry.path());
        else files[name] = "folder";
    }
    return files;
}

// A server that ends a session after two idle seconds, its downloads slow enough to pause.
class ShortSessionCard : public CardFlowBase {
protected:
    ShortSessionCard() : CardFlowBase({"--fault", "rate=40000@downloads", "--session-idle", "2"}) {}
    int LogIns() const { return run_.CountInDebugLog("logged in again"); }
};

// The card is a real FAT32 file system: an image mounted at the card's folder, whose
// format command makes the file system anew and mounts it again.
class RealFatCardFlow : public CardFlowBase {
protected:
    void SetUp() override {
        const std::string missing = test::FatCardImage::MissingTools();
        if (!missing.empty()) GTEST_SKIP() << missing << ": no real FAT32 card here";
        ASSERT_TRUE(fat_.Make());
        ASSERT_EQ(fat_.Mount(), "");
        CardFlowBase::SetUp();
    }
    void TearDown() override {
        // Nothing of the program may hold the card while it is unmounted.
        if (run_.program.pid > 0 && run_.program.Wait(0s) == -1) {
            ::kill(run_.program.pid, SIGKILL);
            run_.program.Wait(5s);
        }
        fat_.Unmount();
    }
    std::string FormatScript() const override { return fat_.FormatScript(); }

    test::FatCardImage fat_{run_.Home().path(), 64ull << 20};
};

}  // namespace

TEST_F(CardFlow, BothRoadsEndWithTheListOnTheCardItsVersionAndTheRemovalNote) { UpdateOnBothRoads(); }

TEST_F(CardFlow, AFileThatFailsItsCheckLeavesTheCardUnmarkedAndReportsTheFailure) {
    // One map file's CRC in the list is wrong: its download fails the check (the retry is
    // declined), its copy fails the read-back, and the card gets no version files.
    server_.Fault("crc@part_7.dat");
    StartUpdate(false);
    const Window retry = run_.X().WaitFor("다운로드 실패", 300s);
    ASSERT_NE(retry, 0u) << Trace();
    run_.X().Key(retry, XK_Escape);  // no retry
    ASSERT_TRUE(run_.WaitForDebugLine("onCopyFinish()", 300s)) << Trace();
    EXPECT_NE(Trace().find("part_7.dat 검증실패."), std::string::npos) << Trace();
    EXPECT_FALSE(fs::exists(card_ + "/swversion"));
    // Not unmounted, and the final screen says the copy failed, with no removal note.
    EXPECT_TRUE(CardListed());
    ASSERT_TRUE(xtest::PollUntil([&] { return Trace().find("final screen: ") != std::string::npos; }, 30s));
    std::this_thread::sleep_for(1s);
    const xtest::Shot shown = run_.Capture();
    NorvaleRun::Keep(shown, "card-failed-final.png");
    EXPECT_NE(Trace().find("final screen: failed 1"), std::string::npos) << Trace();
    EXPECT_LT(VioletPixels(shown, kNoteLeft, kNoteTop, kNoteRight, kNoteBottom), 10) << "no removal note";
    EXPECT_EQ(run_.CloseWithYes(), 0);
    EXPECT_NE(Reports().find("1 files failed the copy to the card."), std::string::npos) << Reports();
}

// Before the update the card holds links where the list puts folders and files: symbolic
// links to a folder and a file outside the card, one at the card's top and one deeper, and
// a hard link to a file outside. The delete road and the copy remove or replace the links
// and never write, truncate or delete through them: the outside stays byte for byte as it
// was, and the card gets real folders and files with the served bytes.
TEST_F(CardFlow, LinksOnTheCardNeverLetTheUpdateTouchWhatTheyPointAt) {
    const std::string outside = run_.Home() / "outside";
    test::WriteFile(outside + "/folder/libnavi.so", "not the card's");
    test::WriteFile(outside + "/folder/mine.txt", "mine");
    test::WriteFile(outside + "/deeper/libmap.so", "not the card's either");
    test::WriteFile(outside + "/app.apk", "an app outside");
    test::WriteFile(outside + "/setting.ini", "a setting outside");
    fs::create_directory_symlink(outside + "/folder", card_ + "/KAVUPLUS");
    fs::create_directories(card_ + "/KAVUPLUS_M");
    fs::create_directory_symlink(outside + "/deeper", card_ + "/KAVUPLUS_M/lib");
    fs::create_symlink(outside + "/app.apk", card_ + "/QRTZ_Navi.apk");
    fs::create_directories(card_ + "/DATA/setting");
    fs::create_hard_link(outside + "/setting.ini", card_ + "/DATA/setting/default.ini");
    const std::map<std::string, std::string> before = Snapshot(outside);

    StartUpdate(false);
    ConfirmCopyDone();
    ASSERT_TRUE(xtest::PollUntil([&] { return Trace().find("final screen: ") != std::string::npos; }, 30s));
    EXPECT_NE(Trace().find("final screen: card updated"), std::string::npos) << Trace();
    EXPECT_EQ(Snapshot(outside), before);
    for (const char* path : {"KAVUPLUS", "KAVUPLUS_M/lib", "QRTZ_Navi.apk", "DATA/setting/default.ini"})
        EXPECT_FALSE(fs::is_symlink(card_ + "/" + path)) << path;
    EXPECT_EQ(fs::hard_link_count(outside + "/setting.ini"), 1u);
    ExpectServedFilesOnCard();
    EXPECT_EQ(test::ReadFile(card_ + "/swversion/swversion.info"), Firmware(Served()));
    EXPECT_EQ(run_.CloseWithYes(), 0);
}

TEST_F(CardFlow, AMapListThatIsNoListLeavesTheCardAsItWas) {
    // Every map list comes with status 200 but cut in half. Read as a list without files
    // it had the delete road remove the card's map, copy only the software and mark the
    // card as updated; it is a failed list fetch instead.
    server_.Fault("json=malformed@/map/files");
    const std::string swVersion = test::ReadFile(card_ + "/swversion/swversion.info");
    const std::string mapVersion = test::ReadFile(card_ + "/NAVI/VX/DATA/KOR/map_version.set");
    StartUpdate(false);
    ASSERT_TRUE(run_.WaitForDebugLine("MAP LIST 응답을 파일 목록으로 읽을 수 없음", 60s)) << Trace();
    const Window failed = run_.X().WaitFor("Error", 30s);  // the message of the list, after the third attempt
    ASSERT_NE(failed, 0u) << Trace();
    EXPECT_EQ(run_.CountInDebugLog("MAP LIST 응답을 파일 목록으로 읽을 수 없음"), 3);
    run_.X().Click(failed, kOkX, kOkY);
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(test::ReadFile(card_ + "/swversion/swversion.info"), swVersion);
    EXPECT_EQ(test::ReadFile(card_ + "/NAVI/VX/DATA/KOR/map_version.set"), mapVersion);
    EXPECT_EQ(test::ReadFile(card_ + "/NAVI/VX/old.dat"), "old");
    EXPECT_EQ(test::ReadFile(card_ + "/keep.txt"), "mine");
    for (const char* phase : {"onSDCardDropStart()", "onFormatStart()", "onCopyStart()", "UI_FINI"})
        EXPECT_EQ(Trace().find(phase), std::string::npos) << phase;
    EXPECT_EQ(run_.CloseWithYes(), 0);
    EXPECT_EQ(Reports().find("I'm ok"), std::string::npos) << Reports();
}

// The session ends while the user looks at the update screen and again during a pause of
// the download: the lists, the download and its resume each log in again, and the card
// gets every file whole, its version files naming the new software.
TEST_F(ShortSessionCard, ASessionThatIdledOutBeforeTheStartAndDuringAPauseIsOpenedAgain) {
    ASSERT_NE(run_.StartAndWait(), 0u);
    ASSERT_TRUE(run_.WaitForDebugLine("NAVI_SVAPI_VERSION_NEW() END", 60s)) << run_.DebugLog();
    std::this_thread::sleep_for(3s);
    run_.X().Click(run_.MainWindow(), kToggleX, kToggleY);  // the delete road: no format question
    std::this_thread::sleep_for(500ms);
    run_.X().Click(run_.MainWindow(), kStartX, kStartY);  // "업데이트 시작"
    ASSERT_TRUE(xtest::PollUntil([&] { return Trace().find("CURRENT_STATE_DOWNLOAD_START") != std::string::npos; }, 60s))
        << Trace();
    EXPECT_GE(LogIns(), 1) << run_.DebugLog();
    std::this_thread::sleep_for(1s);
    run_.X().Click(run_.MainWindow(), kStartX, kStartY);  // "일시 정지"
    ASSERT_TRUE(xtest::PollUntil([&] { return Trace().find("일시 정지 상태. 다운로드 종료.") != std::string::npos; }, 30s))
        << Trace();
    const int before = LogIns();
    std::this_thread::sleep_for(3s);
    run_.X().Click(run_.MainWindow(), kStartX, kStartY);  // "이어받기"
    const Window done = run_.X().WaitFor(xtest::kMessageTitle, 300s);  // "SD 카드 복사 완료."
    ASSERT_NE(done, 0u) << Trace();
    run_.X().Click(done, kOkX, kOkY);
    ASSERT_TRUE(run_.WaitForDebugLine("onCopyFinish()", 60s)) << Trace();
    EXPECT_GT(LogIns(), before) << run_.DebugLog();
    EXPECT_EQ(run_.CountInDebugLog("logging in again failed"), 0);
    ASSERT_TRUE(xtest::PollUntil([&] { return Trace().find("final screen: ") != std::string::npos; }, 30s));
    EXPECT_NE(Trace().find("final screen: card updated"), std::string::npos) << Trace();
    ExpectServedFilesOnCard();
    EXPECT_EQ(test::ReadFile(card_ + "/swversion/swversion.info"), Firmware(Served()));
    EXPECT_FALSE(fs::exists(card_ + "/NAVI/VX/old.dat"));
    EXPECT_EQ(run_.CloseWithYes(), 0);
    EXPECT_NE(Reports().find("I'm ok"), std::string::npos) << Reports();
}

// Both roads onto a real FAT32 card; then mtools reads the unmounted image: every served
// file with its name in its case, its bytes and its time to two seconds, and the version
// files.
TEST_F(RealFatCardFlow, BothRoadsLeaveTheListOnTheCardAsAnotherReaderFindsIt) {
    UpdateOnBothRoads();
    const std::string served = Served();
    ASSERT_FALSE(served.empty());
    ASSERT_TRUE(fat_.Unmount());
    const std::string read = run_.Home() / "mtools";
    ASSERT_TRUE(fat_.CopyOut("", read));
    xtest::ExpectServedFiles(served, read, 1);
    EXPECT_EQ(test::ReadFile(read + "/swversion/swversion.info"), Firmware(served));
    EXPECT_EQ(test::ReadFile(read + "/keep.txt"), "mine");
    EXPECT_FALSE(fs::exists(read + "/NAVI/VX/old.dat"));
}
