#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/CopyText.h"
#include "tests/TestSupport.h"
#include "tests/frame/FrameHarness.h"
#include "update/DLG_CAR_INFO.h"
#include "update/UpdateState.h"

// The update screen in each state a user watches for half an hour, pictured on the
// headless host with the build's skin and font, and every text on it checked for
// legibility (contrast, inside the window, no text on another).
namespace {

// An update screen that reads no version files from the server.
class StillUpdateScreen : public DLG_CAR_INFO {
public:
    int LoadVersionInfo() override { return 1; }
};

struct Picture {
    const char* golden;
    bool card;
    // Puts the screen into its state with figures of a long download.
    void (*pose)(DLG_CAR_INFO& screen);
};

void Downloading(DLG_CAR_INFO& s) {
    s.m_currentState = CURRENT_STATE_DOWNLOAD_START;
    s.SetStartButtonPause(true);
    DownloadProgress& p = s.m_progress;
    p.fileCount = 41;
    p.totalBytes = 6710886;
    p.doneFiles = 3;
    p.receivedBytes = 539648;
    p.speedText = "93.24 KB/sec, 1분 7초";
    p.fileOpen = true;
    p.curFileSize = 1572864;
    p.curFileBytes = 614400;
    p.curFileName = "MAP_KOR_0003.dat";
}

void Paused(DLG_CAR_INFO& s) {
    Downloading(s);
    s.m_currentState = CURRENT_STATE_DOWNLOAD_PAUSE;
    s.SetStartButtonResume(true);
    s.m_progress.speedText.clear();
}

void Copying(DLG_CAR_INFO& s) {
    Downloading(s);
    s.m_currentState = CURRENT_STATE_COPY_START;
    s.ShowActions(false);
    s.m_copyTotalBytes = 3355443;
    s.m_copyCurSize = 1572864;
    s.m_copyCurBytes = 786432;
    s.m_copiedCount = 20;
}

void Verifying(DLG_CAR_INFO& s) {
    Copying(s);
    s.m_copyTotalBytes = s.m_progress.totalBytes;
    s.m_copiedCount = 41;
    s.m_verifyPercent = 37;
}

class UpdateScreenPicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppContext* c = GetAppContext();
        CopyText(c->m_downloadPath, "/home/user/.local/share/Norvale/Download");
        c->m_fileName = "MEGA_TRUCK_WIDE_2019";
        CopyText(c->m_modelCode, "TB");
        CopyText(c->m_modelName, "메가트럭");
        CopyText(c->m_submodelName, "메가트럭 와이드캡 2019");
        CopyText(c->m_newMapVersion, "2026.11.1");
        CopyText(c->m_newFirmwareVersion, "1.4.6");
        CopyText(c->m_newAppVersion, "(2.0.3)");
    }
    void TearDown() override {
        AppContext* c = GetAppContext();
        c->m_selectedDrive[0] = c->m_modelName[0] = c->m_submodelName[0] = '\0';
        c->m_newMapVersion[0] = c->m_newFirmwareVersion[0] = c->m_newAppVersion[0] = '\0';
        unsetenv("NORVALE_VOLUMES");
    }
    // A removable card in the volume list (or none) before the screen opens.
    void Card(bool present) {
        const std::string card = dir_ / "card";
        std::filesystem::create_directories(card);
        test::WriteFile(dir_ / "volumes.json",
                        present ? "{ \"volumes\": [ { \"root\": \"" + card +
                                      "\", \"label\": \"NAVI\", \"type\": \"removable\", \"filesystem\": \"vfat\" } ] }"
                                : "{ \"volumes\": [] }");
        setenv("NORVALE_VOLUMES", (dir_ / "volumes.json").c_str(), 1);
        if (present) CopyText(GetAppContext()->m_selectedDrive, card + "/");
        else GetAppContext()->m_selectedDrive[0] = '\0';
    }

    test::TempDir dir_;
};

}  // namespace

TEST_F(UpdateScreenPicturesTest, EveryStateIsLegible) {
    const Picture pictures[] = {
        {"update_ready.png", false, [](DLG_CAR_INFO&) {}},
        {"update_ready_card.png", true, [](DLG_CAR_INFO&) {}},
        {"update_downloading.png", false, Downloading},
        {"update_paused.png", false, Paused},
        {"update_copying.png", true, Copying},
        {"update_verifying.png", true, Verifying},
    };
    for (const Picture& picture : pictures) {
        Card(picture.card);
        test::FrameHarness h([] {
            g_pUpdateScreen = new StillUpdateScreen();
            ShowUpdateScreen();
        });
        ASSERT_NE(g_pUpdateScreen, nullptr);
        picture.pose(*g_pUpdateScreen);
        EXPECT_EQ(h.LegibilityFaults(), std::vector<std::string>{}) << picture.golden;
        h.ExpectGolden(picture.golden);
    }
}
