#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/CopyText.h"
#include "tests/TestSupport.h"
#include "tests/update/JobWait.h"
#include "tests/frame/FrameHarness.h"
#include "service/DownloadEvents.h"
#include "update/CopyEvents.h"
#include "update/DLG_CAR_INFO.h"
#include "update/UpdateStateMachine.h"
#include "update/UpdateState.h"

// The update screen in each state a user watches for half an hour, pictured on the
// headless host with the build's skin and font, and every text on it checked for
// legibility (contrast, inside the window, no text on another).
namespace {

// An update screen over a list of 41 files whose download the test plays itself: the
// start button fetches no list and starts no worker, the test hands the screen the
// worker's events, and poses the copy's states on its state machine.
class StillUpdateScreen : public DLG_CAR_INFO {
public:
    int LoadVersionInfo() override { return 1; }
    ListFetcher MakeListFetcher() const override { return test::ListsWithoutServer(); }
    int TakeLists(FetchedLists) override { return 1; }
    DownloadProgress ListTotals() const override {
        DownloadProgress totals;
        totals.fileCount = totals.downloadCount = 41;
        totals.totalBytes = 6710886;
        return totals;
    }
    bool StartDownload(const std::string&) override { return true; }
    bool CheckFreeDiskSpace(const std::string&, std::uint64_t) override { return true; }
    using DLG_CAR_INFO::ScriptedMachine;
};

constexpr int kStartX = 600 + 105, kStartY = 362 + 25;

StillUpdateScreen& Screen() { return *static_cast<StillUpdateScreen*>(g_pUpdateScreen); }

// The worker's events of three files done and a fourth under way, a second apart.
void PlayFiles(test::FrameHarness& h) {
    for (int file = 0; file < 4; ++file) {
        Screen().OnDownloadEvent(kEventFileStart, 1572864, 0, "/tmp/MAP_KOR_000" + std::to_string(file) + ".dat");
        for (int block = 0; block < 3; ++block) {
            h.host.Advance(1000);
            Screen().OnDownloadEvent(kEventBytes, 45000, 0, "");
            Screen().OnDownloadEvent(kEventFileProgress, 45000 * (block + 1), 0, "MAP_KOR_000" + std::to_string(file) + ".dat");
        }
        if (file < 3) Screen().OnDownloadEvent(kEventFileDone, 0, 0, "");
    }
}

// Without a card: the start button, then the files.
void Downloading(test::FrameHarness& h) {
    h.Click(kStartX, kStartY);
    test::FinishListFetch(h.host);
    PlayFiles(h);
}

void Paused(test::FrameHarness& h) {
    Downloading(h);
    h.Click(kStartX, kStartY);  // "일시 정지"
    Screen().OnWorkerLeft(0);
}

// With a card (whose road would ask its own questions), posed on the machine: the
// download, its end, the card's old data deleted and the copy under way.
void Copying(test::FrameHarness& h) {
    UpdateStateMachine& machine = Screen().ScriptedMachine();
    machine.Handle(UpdateEvent::ListFetchBegins);
    machine.Handle(UpdateEvent::ListsFetched);
    machine.TakeListTotals(Screen().ListTotals());
    machine.Handle(UpdateEvent::DownloadBegins);
    PlayFiles(h);
    for (UpdateEvent event : {UpdateEvent::DownloadEnded, UpdateEvent::DeleteBegins, UpdateEvent::DeleteEnded,
                              UpdateEvent::CopyBegins})
        machine.Handle(event);
    Screen().m_actionCc.SetVisible(false);  // as the download's end hides them
    for (int file = 0; file < 20; ++file) {
        machine.TakeCopyEvent(kCopyEventFileSize, 163680, 0, "");
        machine.TakeCopyEvent(kCopyEventBytes, 163680, 0, "");
        machine.TakeCopyEvent(kCopyEventFileDone, 163680, 0, "MAP_KOR.dat");
    }
    machine.TakeCopyEvent(kCopyEventNextFile, 0, 0, "NAVI/MAP_KOR_0020.dat");
    machine.TakeCopyEvent(kCopyEventFileSize, 1572864, 0, "");
    machine.TakeCopyEvent(kCopyEventBytes, 786432, 0, "");
}

void Verifying(test::FrameHarness& h) {
    Copying(h);
    Screen().ScriptedMachine().TakeCopyEvent(kCopyEventVerify, 37, 0, "");
}

struct Picture {
    const char* golden;
    bool card;
    void (*pose)(test::FrameHarness& h);
};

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
        {"update_ready.png", false, [](test::FrameHarness&) {}},
        {"update_ready_card.png", true, [](test::FrameHarness&) {}},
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
        picture.pose(h);
        EXPECT_EQ(h.LegibilityFaults(), std::vector<std::string>{}) << picture.golden;
        h.ExpectGolden(picture.golden);
    }
}
