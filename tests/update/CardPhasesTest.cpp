#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "frame/CMessageBoxDlg.h"
#include "frame/CopyText.h"
#include "platform/Volumes.h"
#include "tests/TestSupport.h"
#include "tests/frame/FrameHarness.h"
#include "tests/update/UpdateFixture.h"
#include "platform/Folders.h"
#include "update/CUpdateFileList.h"
#include "update/CardPhaseExit.h"
#include "update/DLG_CAR_INFO.h"
#include "update/FormattedCard.h"
#include "update/ListPaths.h"
#include "update/UpdateGlobals.h"
#include "update/UnfinishedCardUpdate.h"
#include "update/UpdateScreenLinks.h"
#include "tests/update/JobWait.h"

// The card phases of the real update screen with real workers on a simulated card (a
// folder that NORVALE_VOLUMES describes): the list is already downloaded, so the start
// button leads straight to the format or the delete, the copy and the final screen.
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kStartX = 600 + 105, kStartY = 365 + 25;

std::string DebugLogFile() { return platform::UserDataFolder() + "/__DEBUG__.txt"; }

// The list is taken as fetched and every file as present.
class DownloadedUpdateScreen : public DLG_CAR_INFO {
public:
    int LoadVersionInfo() override { return 1; }
    ListFetcher MakeListFetcher() const override { return test::ListsWithoutServer(); }
    int TakeLists(FetchedLists) override { return 0; }
};

// What formats a simulated card: it empties the folder.
constexpr const char* kEmptyCard = "find \"$1\" -mindepth 1 -delete";

struct CardSpec {
    std::string fileSystem = "FAT32";
    std::string formatScript = kEmptyCard;  // empty: no format command
    std::string freeBytes;                  // empty: the folder's own
    std::string totalBytes;                 // empty: the folder's own
};

class CardPhasesTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppContext* c = GetAppContext();
        download_ = dir_ / "Download";
        card_ = dir_ / "card";
        CopyText(c->m_downloadPath, download_);
        c->m_fileName = "TB_STD";
        CopyText(c->m_modelCode, "TB");
        CopyText(c->m_newFirmwareVersion, "TB.2.0.0.1.STD_M12");
        CopyText(c->m_selectedDrive, card_ + "/");
        c->m_naviPath[0] = '\0';
        c->m_sdVersion[0] = '\0';
        fs::create_directories(card_);
        // Old data: deleted by the delete road, emptied by the format; keep.txt only
        // survives the delete road.
        test::WriteFile(card_ + "/NAVI/old.dat", "old");
        test::WriteFile(card_ + "/swversion/swversion.info", "TB.1.0.0.0.STD_M12");
        test::WriteFile(card_ + "/keep.txt", "mine");
        finalShown.clear();
        outcome = UpdateOutcome{};
        boxes = 0;
        SetUpdateScreenLinks({[this](const UpdateOutcome& shown) {
                                  finalShown.push_back(shown.failedFiles);
                                  outcome = shown;
                              }, nullptr,
                              [](const std::string& root) { fs::remove_all(fs::path(root) / "swversion"); },
                              [](const std::string& root) {
                                  const std::string version = GetAppContext()->m_newFirmwareVersion;
                                  test::WriteFile(root + "/swversion/swversion.info", version);
                                  test::WriteFile(root + "/swversion/sdversion.info", version);
                              }});
        SetList({{"/NAVI/VX/DATA/map.dat", std::string(1 << 20, 'm')}, {"/QRTZ_Navi.apk", "apk"}, {"/NAVI/empty", ""}});
    }
    void TearDown() override {
        SetUpdateScreenLinks({});
        unsetenv("NORVALE_VOLUMES");
        test::WaitForCardJobs(5000);
        UpdateFiles().m_fileList.clear();
        GetAppContext()->m_selectedDrive[0] = '\0';
    }

    // The list, with each file already downloaded into the model folder.
    void SetList(const std::vector<std::pair<std::string, std::string>>& files) {
        CUpdateFileList& list = UpdateFiles();
        list.m_fileList.clear();
        list.m_totalBytes = 0;
        list.m_setSDcardPathDel.clear();
        for (const char* name : kCardPathsToDelete) list.m_setSDcardPathDel.insert(card_ + "/" + name);
        for (const auto& [path, content] : files) {
            UpdateFileEntry e;
            e.localPath = e.serverPath = path;
            e.size = content.size();
            e.serverCrc = test::ZlibCrc(content);
            e.modifiedTime = UnixSecondsToFileTime(1707868800);
            list.m_fileList.push_back(e);
            list.m_totalBytes += e.size;
            const std::string local = ModelFilePath(download_ + "/TB_STD", path);
            test::WriteFile(local, content);
            fs::last_write_time(local, fs::file_time_type::clock::now() - std::chrono::hours(48));
        }
    }
    void DescribeCard(const CardSpec& spec) {
        fs::remove(dir_ / "format.sh");
        std::string command;
        if (!spec.formatScript.empty()) {
            test::WriteFile(dir_ / "format.sh", "#!/bin/sh\n" + spec.formatScript + "\n");
            ::chmod((dir_ / "format.sh").c_str(), 0755);
            command = ", \"format_command\": [\"" + dir_ / "format.sh" + "\", \"{root}\"]";
        }
        const std::string free = (spec.freeBytes.empty() ? "" : ", \"free_bytes\": " + spec.freeBytes) +
                                 (spec.totalBytes.empty() ? "" : ", \"total_bytes\": " + spec.totalBytes);
        test::WriteFile(dir_ / "volumes.json", "{ \"volumes\": [ { \"root\": \"" + card_ +
                                                   "\", \"label\": \"NAVI\", \"type\": \"removable\", \"filesystem\": \"" +
                                                   spec.fileSystem + "\"" + free + command + " } ] }");
        setenv("NORVALE_VOLUMES", (dir_ / "volumes.json").c_str(), 1);
    }
    // Opens the screen, chooses the road, presses start and answers every message box
    // (yes to the format warning, OK to the rest) until the final screen shows or the
    // screen waits for a retry.
    void Run(test::FrameHarness& h, bool format) {
        h.host.SetIdleHandler([&h, this] {
            const platform::WindowId box = h.host.TopWindow();
            if (box == 0 || box == h.Id()) return;
            ++boxes;
            platform::InputEvent e;
            const auto* state = h.host.State(box);
            if (boxes == 1 && formatWarning) {
                const int width = state->options.width;
                e.x = width - (width - 450) / 2 - 450 + 100;
                e.y = state->options.height - 80 + 25;
                e.kind = platform::InputKind::LeftDown;
                h.host.Inject(box, e);
                e.kind = platform::InputKind::LeftUp;
            } else {
                e.kind = platform::InputKind::KeyDown;
                e.key = platform::VK_ESCAPE;
            }
            h.host.Inject(box, e);
        });
        DLG_CAR_INFO* screen = g_pUpdateScreen;
        if (!format) h.Click(720 + 10, 260 + 10);  // the toggle: delete instead
        formatWarning = format;
        h.Click(kStartX, kStartY);
        test::FinishListFetch(h.host);
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (finalShown.empty() && std::chrono::steady_clock::now() < end &&
               !(g_pUpdateScreen == screen && screen->StartButtonLabel() == "재시도")) {
            h.host.Advance(250);
            if (onStep) onStep();
            std::this_thread::sleep_for(10ms);
        }
    }
    static std::unique_ptr<test::FrameHarness> Open() {
        return std::make_unique<test::FrameHarness>([] {
            g_pUpdateScreen = new DownloadedUpdateScreen();
            ShowUpdateScreen();
        });
    }
    std::string Card(const std::string& relative) const { return card_ + "/" + relative; }
    // Every listed file on the card, byte for byte, with the model folder's time (two
    // seconds apart at most, as FAT keeps it).
    void ExpectListOnCard() {
        for (const UpdateFileEntry& e : UpdateFiles().m_fileList) {
            const std::string local = ModelFilePath(download_ + "/TB_STD", e.localPath);
            const std::string onCard = ModelFilePath(card_, e.localPath);
            EXPECT_EQ(test::ReadFile(onCard), test::ReadFile(local)) << e.localPath;
            const auto delta = fs::last_write_time(onCard) - fs::last_write_time(local);
            EXPECT_LT(std::chrono::abs(delta), 2s) << e.localPath;
        }
    }

    test::TempDir dir_{"norvale-cardphase"};
    std::string download_, card_;
    std::vector<int> finalShown;  // the failed files of every outcome handed to the final screen
    UpdateOutcome outcome;        // the last one
    int boxes = 0;
    bool formatWarning = false;
    std::function<void()> onStep;  // called between the steps of Run
};

}  // namespace

TEST_F(CardPhasesTest, BothRoadsPutTheListOnTheCardAndMarkItLast) {
    for (const bool format : {true, false}) {
        SCOPED_TRACE(format ? "format" : "delete");
        SetUp();
        DescribeCard({});
        auto h = Open();
        Run(*h, format);
        ASSERT_EQ(finalShown, std::vector<int>{0});
        EXPECT_TRUE(outcome.CardUpdated());
        EXPECT_TRUE(outcome.cardPresent && outcome.copied && outcome.verified);
        // The card was unmounted: gone from the volume list. The screen stopped looking for
        // cards when the card phases began, so its own eject does not unselect the card.
        EXPECT_TRUE(outcome.ejected);
        EXPECT_TRUE(platform::ListVolumes().empty());
        EXPECT_STREQ(GetAppContext()->m_selectedDrive, (card_ + "/").c_str());
        ExpectListOnCard();
        EXPECT_EQ(test::ReadFile(Card("swversion/sdversion.info")), "TB.2.0.0.1.STD_M12");
        EXPECT_FALSE(fs::exists(Card("NAVI/old.dat")));
        // The format empties the card; the delete keeps what is not update data.
        EXPECT_EQ(fs::exists(Card("keep.txt")), !format);
        // The warning and "SD 카드 복사 완료." (and no other box).
        EXPECT_EQ(boxes, format ? 2 : 1);
        // The card names its vehicle again: no unfinished update is left on record.
        EXPECT_FALSE(fs::exists(UnfinishedCardUpdateFile()));
        TearDown();
        h.reset();
    }
}

// A card the update cannot use ends it (or waits for a retry) before anything on the card
// is touched.
TEST_F(CardPhasesTest, ACardThatCannotBeUsedIsLeftAsItWas) {
    struct Case {
        const char* name;
        bool format;
        CardSpec card;
        const char* extraPath;   // a list entry added, or none
        std::uint64_t extraSize;
        bool retry;             // the screen waits with "재시도" instead of ending
    } const cases[] = {
        {"not FAT32", true, {"exFAT", kEmptyCard, "", ""}, nullptr, 0, false},
        {"format command fails", true, {"FAT32", "exit 3", "", ""}, nullptr, 0, true},
        {"no format command", true, {"FAT32", "", "", ""}, nullptr, 0, true},
        {"format command hangs past the limit", true, {"FAT32", "sleep 20", "", ""}, nullptr, 0, true},
        {"card too small to delete onto", false, {"FAT32", kEmptyCard, "100", ""}, nullptr, 0, false},
        {"card too small to format for the list", true, {"FAT32", kEmptyCard, "", "2000000"}, nullptr, 0, false},
        {"a file of 4 GiB cannot be on FAT32 (format)", true, {}, "/NAVI/huge.dat", 4ull << 30, false},
        {"a file of 4 GiB cannot be on FAT32 (delete)", false, {}, "/NAVI/huge.dat", 4ull << 30, false},
        {"a name with a colon (format)", true, {}, "/NAVI/VX/a:b.dat", 1, false},
        {"a name ending in a dot (delete)", false, {}, "/NAVI/VX/readme.", 1, false},
        {"two names differing in case (format)", true, {}, "/navi/vx/data/MAP.DAT", 1, false},
    };
    setenv("NORVALE_FORMAT_TIMEOUT", "2", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        DescribeCard(c.card);
        if (c.extraPath) {
            UpdateFileEntry extra;
            extra.localPath = extra.serverPath = c.extraPath;
            extra.size = c.extraSize;
            UpdateFiles().m_fileList.push_back(extra);
        }
        auto h = Open();
        DLG_CAR_INFO* screen = g_pUpdateScreen;
        Run(*h, c.format);
        if (c.retry) {
            EXPECT_TRUE(finalShown.empty());
            ASSERT_EQ(g_pUpdateScreen, screen);
            EXPECT_EQ(screen->GetUpdateState(), CURRENT_STATE_DOWNLOAD_END);
            EXPECT_TRUE(screen->m_actionCc.TestItemFlags(DLG_CAR_INFO::kStartButton, UI_ENABLED));
            EXPECT_TRUE(screen->m_titleCc.TestItemFlags(DLG_CAR_INFO::kCloseButton, UI_ENABLED));
        } else {
            EXPECT_EQ(finalShown, std::vector<int>{0});
            EXPECT_FALSE(outcome.CardUpdated());
        }
        EXPECT_EQ(boxes, (c.format ? 1 : 0) + 1);  // the warning, then the message
        EXPECT_EQ(test::ReadFile(Card("NAVI/old.dat")), "old");
        EXPECT_EQ(test::ReadFile(Card("swversion/swversion.info")), "TB.1.0.0.0.STD_M12");
        EXPECT_FALSE(fs::exists(Card("QRTZ_Navi.apk")));
        TearDown();
        h.reset();
    }
    unsetenv("NORVALE_FORMAT_TIMEOUT");
}

// The card path the user confirmed is the one checked, formatted and written, even when
// the selected drive is another card (here an exFAT one, which stays untouched).
TEST_F(CardPhasesTest, TheCardPathIsTheOneVolumeOfEveryPhase) {
    const std::string other = dir_ / "disk";
    test::WriteFile(other + "/data.bin", "disk");
    DescribeCard({});
    std::string volumes = test::ReadFile(dir_ / "volumes.json");
    volumes.replace(volumes.find("[ {"), 3,
                    "[ { \"root\": \"" + other + "\", \"type\": \"removable\", \"filesystem\": \"exFAT\" }, {");
    test::WriteFile(dir_ / "volumes.json", volumes);
    CopyText(GetAppContext()->m_naviPath, card_ + "/");
    CopyText(GetAppContext()->m_selectedDrive, other + "/");
    auto h = Open();
    Run(*h, true);
    EXPECT_EQ(finalShown, std::vector<int>{0});
    EXPECT_TRUE(outcome.CardUpdated());
    ExpectListOnCard();
    EXPECT_EQ(test::TreeOf(other), std::vector<std::string>{"data.bin"});
}

// A card with too little free space goes on when what the clean-up deletes makes room.
TEST_F(CardPhasesTest, TheDeleteRoadCountsTheOldDataAsRoom) {
    test::WriteFile(Card("NAVI/big.old"), std::string(2 << 20, 'o'));
    DescribeCard({"FAT32", kEmptyCard, "1000", ""});
    auto h = Open();
    Run(*h, false);
    ASSERT_EQ(finalShown, std::vector<int>{0});
    EXPECT_TRUE(outcome.CardUpdated());
    ExpectListOnCard();
    EXPECT_FALSE(fs::exists(Card("NAVI/big.old")));
}

TEST_F(CardPhasesTest, AFailedCopyLeavesNoMarkersAndEndsAsAFailure) {
    DescribeCard({});
    // The downloaded file differs from what the list says: the read-back fails it.
    test::WriteFile(ModelFilePath(download_ + "/TB_STD", "/QRTZ_Navi.apk"), "apK");
    auto h = Open();
    Run(*h, false);
    EXPECT_EQ(finalShown, std::vector<int>{1});
    EXPECT_FALSE(outcome.CardUpdated());
    EXPECT_TRUE(outcome.cardPresent);
    EXPECT_FALSE(outcome.verified);
    EXPECT_FALSE(outcome.ejected);
    EXPECT_FALSE(fs::exists(Card("swversion")));
    EXPECT_EQ(boxes, 0);  // no "SD 카드 복사 완료."
}

TEST_F(CardPhasesTest, AnEmptyListEndsOnTheFinalScreen) {
    DescribeCard({});
    SetList({});
    auto h = Open();
    Run(*h, false);
    EXPECT_EQ(finalShown, std::vector<int>{0});
    EXPECT_FALSE(outcome.CardUpdated());
    EXPECT_FALSE(fs::exists(Card("swversion")));
}

// While the format helper runs, the window manager's close is ignored as the disabled
// close button is (no question, the program goes on); the update then ends as usual.
// The window manager's close while the format runs asks the format's own question; "아니오"
// (here Escape) is answered while the format still runs, which then ends as if nothing
// had happened.
TEST_F(CardPhasesTest, TheWindowManagersCloseDuringTheFormatAsksAndNoLetsItFinish) {
    const std::string go = dir_ / "go";
    DescribeCard({"FAT32", "while [ ! -e \"" + go + "\" ]; do sleep 0.05; done\n" + kEmptyCard, "", ""});
    setenv("NORVALE_FORMAT_TIMEOUT", "60", 1);
    auto h = Open();
    DLG_CAR_INFO* screen = g_pUpdateScreen;
    bool closed = false;
    onStep = [&] {
        if (closed || g_pUpdateScreen != screen || screen->GetUpdateState() != CURRENT_STATE_FORMAT_START) return;
        closed = true;
        const int boxesBefore = boxes;
        const std::string logBefore = test::ReadFile(DebugLogFile());
        h->host.InjectClose(h->Id());
        h->host.Advance(500);
        const std::vector<platform::WindowId> windows = h->host.Windows();
        EXPECT_NE(std::find(windows.begin(), windows.end(), h->Id()), windows.end());
        EXPECT_FALSE(g_isQuitting);
        EXPECT_EQ(boxes, boxesBefore + 1);
        EXPECT_NE(test::ReadFile(DebugLogFile()).substr(logBefore.size()).find(kFormatExitQuestion), std::string::npos);
        EXPECT_EQ(g_pUpdateScreen, screen);
        EXPECT_EQ(screen->GetUpdateState(), CURRENT_STATE_FORMAT_START);
        test::WriteFile(go, "");
    };
    Run(*h, true);
    onStep = nullptr;
    unsetenv("NORVALE_FORMAT_TIMEOUT");
    EXPECT_TRUE(closed);
    EXPECT_TRUE(outcome.CardUpdated());
    ASSERT_EQ(finalShown, std::vector<int>{0});
    ExpectListOnCard();
}

// With two removable drives the card may come back from its format at another mount
// point (its label changed): the update follows it by its device and goes on only on
// FAT32; the other drive is never touched.
TEST_F(CardPhasesTest, TheFormattedCardIsFoundAgainByItsDevice) {
    struct Case {
        const char* name;
        const char* device;          // the simulated card's device, "" for none
        const char* fileSystemAfter;  // what the format left
        bool good;
    } const cases[] = {
        {"moved, FAT32", "/dev/sdz1", "FAT32", true},
        {"moved, the format chose FAT16", "/dev/sdz1", "FAT", false},
        {"moved, nothing to find it by", "", "FAT32", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const std::string disk = dir_ / "disk", moved = dir_ / "card-new";
        test::WriteFile(disk + "/data.bin", "disk");
        const auto volumes = [&](const std::string& card, const std::string& fileSystem) {
            return "{ \"volumes\": [ { \"root\": \"" + disk +
                   "\", \"type\": \"removable\", \"filesystem\": \"FAT32\" }, { \"root\": \"" + card +
                   "\", \"type\": \"removable\", \"filesystem\": \"" + fileSystem + "\", \"device\": \"" +
                   c.device + "\", \"format_command\": [\"" + dir_ / "format.sh" + "\", \"{root}\"] } ] }";
        };
        test::WriteFile(dir_ / "volumes.json", volumes(card_, "FAT32"));
        test::WriteFile(dir_ / "after.json", volumes(moved, c.fileSystemAfter));
        // The format empties the card and mounts it again elsewhere.
        test::WriteFile(dir_ / "format.sh", "#!/bin/sh\nrm -rf \"$1\" && mkdir \"" + moved + "\" && cp \"" +
                                                dir_ / "after.json" + "\" \"" + dir_ / "volumes.json" + "\"\n");
        ::chmod((dir_ / "format.sh").c_str(), 0755);
        setenv("NORVALE_VOLUMES", (dir_ / "volumes.json").c_str(), 1);
        auto h = Open();
        DLG_CAR_INFO* screen = g_pUpdateScreen;
        Run(*h, true);
        if (c.good) {
            EXPECT_TRUE(outcome.CardUpdated());
            EXPECT_EQ(std::string(GetAppContext()->m_naviPath), moved + "/");
            ASSERT_EQ(finalShown, std::vector<int>{0});
            const std::string card = card_;
            card_ = moved;
            ExpectListOnCard();
            EXPECT_EQ(test::ReadFile(Card("swversion/sdversion.info")), "TB.2.0.0.1.STD_M12");
            card_ = card;
        } else {
            EXPECT_TRUE(finalShown.empty());
            ASSERT_EQ(g_pUpdateScreen, screen);
            EXPECT_EQ(screen->GetUpdateState(), CURRENT_STATE_DOWNLOAD_END);
            EXPECT_EQ(screen->StartButtonLabel(), "재시도");
            EXPECT_EQ(boxes, 2);  // the warning, then "FAT32 포맷을 하는 데 실패하였습니다."
            EXPECT_FALSE(fs::exists(moved + "/swversion"));
            EXPECT_FALSE(fs::exists(moved + "/QRTZ_Navi.apk"));
        }
        EXPECT_EQ(test::TreeOf(disk), std::vector<std::string>{"data.bin"});
        TearDown();
        h.reset();
        fs::remove_all(moved);
        fs::remove_all(disk);
        GetAppContext()->m_naviPath[0] = '\0';
    }
}

TEST(FormattedCardTest, TheCardIsFoundByItsDeviceElseAtItsRoot) {
    const auto volume = [](const char* root, const char* device, const char* fileSystem = "FAT32") {
        platform::Volume v;
        v.root = root;
        v.device = device;
        v.fileSystem = fileSystem;
        return v;
    };
    const std::vector<platform::Volume> volumes{volume("/media/u/A/", "/dev/sdb1"), volume("/media/u/NEW/", "/dev/sdc1"),
                                                volume("/mnt/card/", "/dev/sdc1"), volume("/sim/card/", "")};
    const struct {
        platform::Volume before;
        const char* found;  // nullptr: not found
    } cases[] = {
        {volume("/media/u/NAVI/", "/dev/sdc1"), "/media/u/NEW/"},  // moved: the first mount of its device
        {volume("/mnt/card/", "/dev/sdc1"), "/mnt/card/"},         // mounted twice: where it was
        {volume("/media/u/NAVI/", "/dev/sdd1"), nullptr},          // gone
        {volume("/sim/card/", ""), "/sim/card/"},                  // no device: at its root
    };
    for (const auto& c : cases) {
        const std::optional<platform::Volume> found = FindFormattedCard(volumes, c.before);
        EXPECT_EQ(found ? found->root : "-", c.found ? c.found : "-") << c.before.root << " " << c.before.device;
    }
    EXPECT_EQ(FormattedCardProblem(volume("/c/", "", "FAT32")), "");
    EXPECT_NE(FormattedCardProblem(volume("/c/", "", "FAT")), "");
    EXPECT_NE(FormattedCardProblem(std::nullopt), "");
}

// Closing the window while the copy runs asks the copy's own question; "아니오" (here
// Escape) lets the update go on to its end undisturbed. Until the version files are
// written the card's update stays on record.
TEST_F(CardPhasesTest, ClosingDuringTheCopyAsksTheCopysQuestionAndNoGoesOn) {
    setenv("NORVALE_COPY_FILE_DELAY_MS", "300", 1);
    fs::remove(UnfinishedCardUpdateFile());
    DescribeCard({});
    auto h = Open();
    DLG_CAR_INFO* screen = g_pUpdateScreen;
    bool closed = false, recorded = false;
    onStep = [&] {
        if (closed || g_pUpdateScreen != screen || screen->GetUpdateState() != CURRENT_STATE_COPY_START) return;
        closed = true;
        recorded = UnfinishedUpdateOf(card_ + "/").has_value();
        h->host.InjectClose(h->Id());
    };
    const std::string before = test::ReadFile(DebugLogFile());
    Run(*h, true);
    onStep = nullptr;
    unsetenv("NORVALE_COPY_FILE_DELAY_MS");
    ASSERT_TRUE(closed);
    EXPECT_TRUE(recorded) << "the card's update is on record while it runs";
    const std::string log = test::ReadFile(DebugLogFile()).substr(before.size());
    EXPECT_NE(log.find(kCopyExitQuestion), std::string::npos) << log;
    EXPECT_EQ(boxes, 3);  // the format warning, the copy's question, "SD 카드 복사 완료."
    EXPECT_TRUE(h->window->Exists());
    ASSERT_EQ(finalShown, std::vector<int>{0});
    EXPECT_TRUE(outcome.CardUpdated());
    ExpectListOnCard();
    EXPECT_FALSE(fs::exists(UnfinishedCardUpdateFile()));
}
