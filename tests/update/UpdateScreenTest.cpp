#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "frame/CMessageBoxDlg.h"
#include "frame/CRegistry.h"
#include "frame/CopyText.h"
#include "frame/StartupSettings.h"
#include "service/DownloadEvents.h"
#include "service/UI_HTTP_Downloader.h"
#include "tests/TestSupport.h"
#include "tests/frame/FrameHarness.h"
#include "update/DLG_CAR_INFO.h"
#include "update/DownloadWorkerControl.h"
#include "update/FolderChooserDialog.h"
#include "update/RetryWait.h"
#include "frame/DLG_WAIT_PROGRESS.h"
#include "frame/StopCondition.h"
#include "update/UpdateScreenLinks.h"
#include "tests/update/JobWait.h"

// The update screen on the headless window host with a scripted list fetch and a
// scripted worker that sends its events through the real relay from its own thread.
namespace {

using namespace std::chrono_literals;

// The job the scripted worker on this thread runs in.
thread_local const JobContext* t_job = nullptr;

class ScriptedUpdateScreen : public DLG_CAR_INFO {
public:
    int LoadVersionInfo() override { return 1; }
    ListFetcher MakeListFetcher() const override { return fetcher ? fetcher : test::ListsWithoutServer(); }
    int TakeLists(FetchedLists lists) override {
        ++listFetches;
        return lists.result == FetchedLists::Result::Got ? listResult : -1;
    }
    DownloadProgress ListTotals() const override { return totals; }
    bool StartDownload(const std::string& folder) override {
        ++workerStarts;
        startedIn = folder;
        return worker ? StartDownloadJob([run = worker](const JobContext& job) {
            t_job = &job;
            return run();
        })
                      : false;
    }
    bool CheckFreeDiskSpace(const std::string& path, std::uint64_t bytes) override {
        askedBytes = bytes;
        return freeSpace ? DLG_CAR_INFO::CheckFreeDiskSpace(path, bytes) : false;
    }

    ListFetcher fetcher;  // empty: lists without a server
    int listResult = 1;
    DownloadProgress totals;
    std::function<DownloadWorkerEnd()> worker;
    bool freeSpace = true;
    int listFetches = 0, workerStarts = 0;
    std::uint64_t askedBytes = 0;
    std::string startedIn;
};

constexpr int kStartX = 600 + 105, kStartY = 365 + 25;

// Presses the start button and lets a list fetch it began end.
void ClickStart(test::FrameHarness& h) {
    h.Click(kStartX, kStartY);
    test::FinishListFetch(h.host);
}

// Sends an event of the scripted worker's job.
void Send(int code, std::uint32_t a = 0, const char* text = "") { t_job->Send(code, a, 0, text); }

// Answers message boxes in turn: IDYES clicks "예", anything else presses Escape.
struct Answers {
    test::FrameHarness& h;
    std::vector<int> answers;
    int shown = 0;
    Answers(test::FrameHarness& harness, std::vector<int> list) : h(harness), answers(std::move(list)) {
        h.host.SetIdleHandler([this] {
            const platform::WindowId box = h.host.TopWindow();
            if (box == 0 || box == h.Id()) return;
            const int answer = shown < static_cast<int>(answers.size()) ? answers[static_cast<std::size_t>(shown)] : IDCANCEL;
            ++shown;
            h.AnswerBox(box, answer == IDYES);
        });
    }
    ~Answers() { h.host.SetIdleHandler(nullptr); }
};

using test::TickUntil;

class UpdateScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppContext* c = GetAppContext();
        CopyText(c->m_downloadPath, dir_.path());
        c->m_fileName = "TB_STD";
        CopyText(c->m_modelCode, "TB");
        c->m_selectedDrive[0] = '\0';
        test::WriteFile(dir_ / "none.json", "{ \"volumes\": [] }");
        setenv("NORVALE_VOLUMES", (dir_ / "none.json").c_str(), 1);
        SetUpdateScreenLinks({[this](const UpdateOutcome& outcome) { finalShown.push_back(outcome.failedFiles); }, [this] { ++backShown; }, nullptr, nullptr});
    }
    void TearDown() override {
        SetUpdateScreenLinks({});
        unsetenv("NORVALE_VOLUMES");
        test::WaitForDownloadJob(2000);
    }
    // A harness whose first screen is the scripted update screen.
    std::unique_ptr<test::FrameHarness> Open(const std::function<void(ScriptedUpdateScreen&)>& setUp) {
        auto h = std::make_unique<test::FrameHarness>([&] {
            auto* screen = new ScriptedUpdateScreen();
            setUp(*screen);
            g_pUpdateScreen = screen;
            ShowUpdateScreen();
        });
        return h;
    }
    // The update screen over two files of 1000 and 500 bytes fetched by TwoFileWorker.
    std::unique_ptr<test::FrameHarness> OpenTwoFiles(std::atomic<bool>& holdFirst);
    static ScriptedUpdateScreen* Screen() { return static_cast<ScriptedUpdateScreen*>(g_pUpdateScreen); }

    test::TempDir dir_;
    std::vector<int> finalShown;
    int backShown = 0;
};

// A worker run: sends a file's events, then either waits for a pause request (and
// leaves like the real worker) or finishes the list.
DownloadWorkerEnd TwoFileWorker(std::atomic<bool>& holdFirst) {
    Send(10);
    Send(30, 1000);
    Send(40, 400);
    Send(41, 400, "a.bin");
    while (holdFirst && !t_job->pause.StopRequested()) std::this_thread::sleep_for(1ms);
    if (t_job->pause.StopRequested()) return DownloadWorkerEnd::PausedBetweenFiles;
    Send(40, 600);
    Send(90, 0, "a.bin");
    Send(30, 500);
    Send(40, 500);
    Send(90, 0, "b.bin");
    Send(20);
    return DownloadWorkerEnd::Finished;
}

std::unique_ptr<test::FrameHarness> UpdateScreenTest::OpenTwoFiles(std::atomic<bool>& holdFirst) {
    return Open([&](ScriptedUpdateScreen& s) {
        s.totals.fileCount = 2;
        s.totals.downloadCount = 2;
        s.totals.totalBytes = 1500;
        s.worker = [&] { return TwoFileWorker(holdFirst); };
    });
}

}  // namespace

TEST_F(UpdateScreenTest, WithoutACardTheButtonsSayDownloadAndFormatCannotBeChosen) {
    auto h = Open([](ScriptedUpdateScreen&) {});
    DLG_CAR_INFO* screen = g_pUpdateScreen;
    EXPECT_EQ(screen->StartButtonLabel(), "다운로드 시작");
    EXPECT_FALSE(screen->m_toggleCc.TestItemFlags(DLG_CAR_INFO::kFormatOnButton, UI_VISIBLE));
    ASSERT_TRUE(screen->m_toggleCc.TestItemFlags(DLG_CAR_INFO::kFormatOffButton, UI_VISIBLE));
    EXPECT_EQ(screen->m_toggleCc.FindById(DLG_CAR_INFO::kFormatOffButton)->m_pszText, "포맷 불가능++(SD카드 없음)");
    h->Click(720 + 10, 260 + 10);
    EXPECT_FALSE(screen->FormatSelected());
    EXPECT_EQ(screen->GetUpdateState(), CURRENT_STATE_READY);
}

TEST_F(UpdateScreenTest, WithACardFormatIsSelectedAndTheToggleFlips) {
    std::snprintf(GetAppContext()->m_selectedDrive, 260, "%s/", dir_.path().c_str());
    auto h = Open([](ScriptedUpdateScreen&) {});
    DLG_CAR_INFO* screen = g_pUpdateScreen;
    EXPECT_EQ(screen->StartButtonLabel(), "업데이트 시작");
    EXPECT_TRUE(screen->FormatSelected());
    h->Click(720 + 10, 260 + 10);
    EXPECT_FALSE(screen->FormatSelected());
    h->Click(720 + 10, 260 + 10);
    EXPECT_TRUE(screen->FormatSelected());
    // Declining the format warning leaves everything as it was, home included.
    Answers answers(*h, {IDNO});
    ClickStart(*h);
    EXPECT_EQ(answers.shown, 1);
    EXPECT_EQ(Screen()->listFetches, 0);
    EXPECT_EQ(screen->GetUpdateState(), CURRENT_STATE_READY);
    EXPECT_TRUE(screen->m_titleCc.TestItemFlags(DLG_CAR_INFO::kHomeButton, UI_VISIBLE));
    EXPECT_TRUE(screen->m_actionCc.TestItemFlags(DLG_CAR_INFO::kBackButton, UI_ENABLED));
    GetAppContext()->m_selectedDrive[0] = '\0';
}

TEST_F(UpdateScreenTest, AFailedListFetchReturnsToReadyWithTheFirstLabel) {
    auto h = Open([](ScriptedUpdateScreen& s) { s.listResult = -1; });
    ClickStart(*h);
    EXPECT_EQ(Screen()->listFetches, 1);
    EXPECT_EQ(g_pUpdateScreen->GetUpdateState(), CURRENT_STATE_READY);
    EXPECT_EQ(g_pUpdateScreen->StartButtonLabel(), "다운로드 시작");
    EXPECT_TRUE(g_pUpdateScreen->m_titleCc.TestItemFlags(DLG_CAR_INFO::kHomeButton, UI_VISIBLE));
}

// The lists come on the list job: meanwhile the screen waits in its own state under the
// wait panel and the window goes on painting; the job's completion goes on to the download.
TEST_F(UpdateScreenTest, TheListsAreFetchedOnAJobWhileTheWindowKeepsPainting) {
    std::atomic<bool> release{false};
    std::atomic<bool> fetchedOffUi{false};
    auto h = Open([&](ScriptedUpdateScreen& s) {
        s.totals.fileCount = s.totals.downloadCount = 1;
        s.totals.totalBytes = 10;
        s.worker = [] { return DownloadWorkerEnd::Finished; };
        s.fetcher = [&](const std::string&, std::string token) {
            fetchedOffUi = !platform::WindowHost::Current()->IsUiThread();
            while (!release && StopCondition::Current().Wait(5)) {
            }
            return test::ListsWithoutServer()("", std::move(token));
        };
    });
    h->Click(kStartX, kStartY);
    EXPECT_EQ(g_pUpdateScreen->GetUpdateState(), CURRENT_STATE_GET_MODEL_INFO);
    EXPECT_NE(GetWaitOverlay(), nullptr);
    EXPECT_FALSE(g_pUpdateScreen->m_titleCc.TestItemFlags(DLG_CAR_INFO::kHomeButton, UI_VISIBLE));
    const std::size_t before = h->host.State(h->Id())->presented.size();
    for (int i = 0; i < 8; ++i) h->host.Advance(250);
    EXPECT_GE(h->host.State(h->Id())->presented.size(), before + 4) << "the window paints during the fetch";
    EXPECT_EQ(Screen()->listFetches, 0);
    EXPECT_TRUE(g_pUpdateScreen->Jobs().lists.Running());

    release = true;
    test::FinishListFetch(h->host);
    EXPECT_TRUE(fetchedOffUi);
    EXPECT_EQ(Screen()->listFetches, 1);
    EXPECT_EQ(GetWaitOverlay(), nullptr);
    EXPECT_EQ(Screen()->workerStarts, 1);
}

// Stopping the list job (the screen or the program closing) ends the program's own
// pause between two attempts at once, and nothing of the stopped fetch reaches the screen.
TEST_F(UpdateScreenTest, AStoppedListFetchEndsAtOnceAndHandsNothingOver) {
    std::atomic<int> attempts{0};
    std::atomic<bool> stopped{false};
    auto h = Open([&](ScriptedUpdateScreen& s) {
        ModelInfoServices services;
        services.fileList = [&](int, const std::string&, std::string&) {
            ++attempts;
            return std::string();
        };
        services.wait = [](int ms) { return WaitBeforeRetry(ms); };
        s.fetcher = [&stopped, services](const std::string& id, std::string token) {
            FetchedLists lists = FetchFileLists(services, id, std::move(token));
            stopped = lists.result == FetchedLists::Result::Stopped;
            return lists;
        };
    });
    h->Click(kStartX, kStartY);
    ASSERT_TRUE(TickUntil(*h, [&] { return attempts >= 1; }));
    // Three attempts one second apart would take two seconds; the stop ends the pause.
    EXPECT_TRUE(g_pUpdateScreen->Jobs().lists.Stop(500));
    EXPECT_TRUE(stopped);
    EXPECT_EQ(attempts, 1);
    h->host.RunPending();
    EXPECT_EQ(Screen()->listFetches, 0);
    EXPECT_EQ(g_pUpdateScreen->GetUpdateState(), CURRENT_STATE_GET_MODEL_INFO);
}

TEST_F(UpdateScreenTest, NothingToDownloadGoesStraightToTheFinalScreen) {
    auto h = Open([](ScriptedUpdateScreen& s) {
        s.listResult = 0;
        s.totals.fileCount = 3;
        s.totals.downloadCount = 0;
    });
    ClickStart(*h);
    EXPECT_EQ(g_pUpdateScreen, nullptr);
    EXPECT_EQ(finalShown, std::vector<int>{0});
}

TEST_F(UpdateScreenTest, TooLittleSpaceIsRefusedBeforeAnyWorkerStarts) {
    Answers* answers = nullptr;
    auto h = Open([](ScriptedUpdateScreen& s) {
        s.totals.fileCount = 2;
        s.totals.downloadCount = 1;
        s.totals.totalBytes = 5000;
        s.totals.completeBytes = 3000;  // already whole: needs no space
        s.freeSpace = false;
    });
    Answers boxes(*h, {});
    answers = &boxes;
    ClickStart(*h);
    EXPECT_EQ(answers->shown, 1);
    EXPECT_EQ(Screen()->askedBytes, 2000u);
    EXPECT_EQ(Screen()->workerStarts, 0);
    EXPECT_EQ(g_pUpdateScreen->GetUpdateState(), CURRENT_STATE_READY);
}

TEST_F(UpdateScreenTest, PauseThenResumeFinishesOnTheFinalScreen) {
    std::atomic<bool> holdFirst{true};
    auto h = OpenTwoFiles(holdFirst);
    DLG_CAR_INFO* screen = g_pUpdateScreen;
    ClickStart(*h);
    EXPECT_EQ(screen->GetUpdateState(), CURRENT_STATE_DOWNLOAD_START);
    EXPECT_EQ(screen->StartButtonLabel(), "일시 정지");
    EXPECT_FALSE(screen->m_titleCc.TestItemFlags(DLG_CAR_INFO::kHomeButton, UI_VISIBLE));
    EXPECT_FALSE(screen->m_actionCc.TestItemFlags(DLG_CAR_INFO::kFolderButton, UI_ENABLED));
    EXPECT_EQ(Screen()->startedIn, dir_.path() + "/TB_STD");
    ASSERT_TRUE(TickUntil(*h, [&] { return screen->Machine().Progress().curFileName == "a.bin"; }));
    EXPECT_EQ(screen->Machine().Progress().receivedBytes, 400u);
    EXPECT_EQ(screen->Machine().Progress().curFileSize, 1000u);

    // Pause: the button reads "이어받기" at once and takes presses again once the worker left.
    ClickStart(*h);
    EXPECT_EQ(screen->GetUpdateState(), CURRENT_STATE_DOWNLOAD_PAUSE);
    EXPECT_EQ(screen->StartButtonLabel(), "이어받기");
    ASSERT_TRUE(TickUntil(*h, [&] { return screen->m_actionCc.TestItemFlags(DLG_CAR_INFO::kStartButton, UI_ENABLED); }));
    EXPECT_TRUE(test::WaitForDownloadJob(2000));

    holdFirst = false;
    ClickStart(*h);
    // The released worker may finish the list, and the screen close, within the click.
    if (g_pUpdateScreen == screen) {
        EXPECT_EQ(screen->GetUpdateState(), CURRENT_STATE_DOWNLOAD_RESUME);
        EXPECT_EQ(Screen()->workerStarts, 2);
    }
    ASSERT_TRUE(TickUntil(*h, [&] { return !finalShown.empty(); }));
    EXPECT_EQ(finalShown, std::vector<int>{0});
    EXPECT_EQ(g_pUpdateScreen, nullptr);
}

// The frame timer ticks on, but the screen is drawn only when it shows something new:
// nothing while it stands ready, the screen after a press, a card inserted (seen at the
// next tick through the volume watch), and every tick of a running download (the busy
// animation) and each of its progress events.
TEST_F(UpdateScreenTest, AReadyScreenPresentsNothingWhileInputCardsAndADownloadDo) {
    std::atomic<bool> holdFirst{true};
    auto h = OpenTwoFiles(holdFirst);
    DLG_CAR_INFO* screen = g_pUpdateScreen;
    h->host.Advance(250);
    EXPECT_EQ(h->PresentsOver(40), 0u) << "ten seconds of a ready screen";

    h->Press(450, 150);
    h->Release(450, 150);
    EXPECT_GE(h->PresentsOver(1), 1u) << "after a press";
    EXPECT_EQ(h->PresentsOver(8), 0u);

    const std::string card = dir_ / "card";
    std::filesystem::create_directories(card);
    test::WriteFile(dir_ / "none.json",
                    "{ \"volumes\": [ { \"root\": \"card\", \"label\": \"NAVI\", \"type\": \"removable\", "
                    "\"filesystem\": \"FAT32\", \"total_bytes\": 7948206080, \"free_bytes\": 7000000000 } ] }");
    EXPECT_EQ(h->PresentsOver(1), 1u) << "a card inserted";
    EXPECT_EQ(GetAppContext()->m_drives.Count(), 1);
    EXPECT_TRUE(screen->FormatSelected()) << "the toggle offers the format of the new card";
    test::WriteFile(dir_ / "none.json", "{ \"volumes\": [] }");
    EXPECT_EQ(h->PresentsOver(1), 1u) << "the card pulled";
    EXPECT_EQ(GetAppContext()->m_drives.Count(), 0);
    EXPECT_FALSE(screen->m_toggleCc.TestItemFlags(DLG_CAR_INFO::kFormatOnButton, UI_VISIBLE));
    EXPECT_EQ(h->PresentsOver(8), 0u);

    ClickStart(*h);
    ASSERT_EQ(screen->GetUpdateState(), CURRENT_STATE_DOWNLOAD_START);
    ASSERT_TRUE(TickUntil(*h, [&] { return screen->Machine().Progress().curFileName == "a.bin"; }));
    EXPECT_EQ(h->PresentsOver(8), 8u) << "the busy animation moves at every tick";

    h->Click(kStartX, kStartY);  // pause, and let the worker leave
    ASSERT_TRUE(TickUntil(*h, [&] { return screen->m_actionCc.TestItemFlags(DLG_CAR_INFO::kStartButton, UI_ENABLED); }));
    EXPECT_TRUE(test::WaitForDownloadJob(2000));
}

// A paused download shows nothing moving: once the worker has left and the screen shows
// "이어받기", ticks present nothing; resuming starts the busy animation again.
TEST_F(UpdateScreenTest, APausedDownloadPresentsNothingUntilItResumes) {
    std::atomic<bool> holdFirst{true};
    auto h = OpenTwoFiles(holdFirst);
    DLG_CAR_INFO* screen = g_pUpdateScreen;
    ClickStart(*h);
    ASSERT_TRUE(TickUntil(*h, [&] { return screen->Machine().Progress().curFileName == "a.bin"; }));

    h->Click(kStartX, kStartY);
    ASSERT_EQ(screen->GetUpdateState(), CURRENT_STATE_DOWNLOAD_PAUSE);
    ASSERT_TRUE(TickUntil(*h, [&] { return screen->m_actionCc.TestItemFlags(DLG_CAR_INFO::kStartButton, UI_ENABLED); }));
    ASSERT_TRUE(test::WaitForDownloadJob(2000));
    h->PresentsOver(1);  // the worker's last event, if it came after the button
    EXPECT_EQ(h->PresentsOver(40), 0u) << "ten seconds of a paused download";

    ClickStart(*h);  // resume; the worker holds the first file again
    ASSERT_EQ(screen->GetUpdateState(), CURRENT_STATE_DOWNLOAD_RESUME);
    ASSERT_TRUE(TickUntil(*h, [&] { return screen->Machine().LastWorkerEvent() == 41; }));
    EXPECT_EQ(h->PresentsOver(8), 8u) << "the busy animation moves again";

    h->Click(kStartX, kStartY);  // pause, and let the worker leave
    ASSERT_TRUE(TickUntil(*h, [&] { return screen->m_actionCc.TestItemFlags(DLG_CAR_INFO::kStartButton, UI_ENABLED); }));
    EXPECT_TRUE(test::WaitForDownloadJob(2000));
}

// Keys: Enter presses the start button while no button has the focus, Tab walks the
// usable buttons, Space presses the focused one; a mouse click leaves no focus behind.
TEST_F(UpdateScreenTest, KeysPressTheStartButtonAndAClickLeavesNoFocus) {
    std::atomic<bool> holdFirst{true};
    auto h = OpenTwoFiles(holdFirst);
    DLG_CAR_INFO* screen = g_pUpdateScreen;
    const auto startFocused = [&] { return screen->m_actionCc.TestItemFlags(DLG_CAR_INFO::kStartButton, UI_FOCUSED) != 0; };
    h->Key(platform::InputKind::KeyDown, platform::VK_RETURN);
    test::FinishListFetch(h->host);
    EXPECT_EQ(screen->GetUpdateState(), CURRENT_STATE_DOWNLOAD_START);
    ASSERT_TRUE(TickUntil(*h, [&] { return screen->Machine().Progress().curFileName == "a.bin"; }));

    // While downloading the start button ("일시 정지") is the first stop; Space pauses.
    h->Key(platform::InputKind::KeyDown, platform::VK_TAB);
    ASSERT_TRUE(startFocused());
    h->Key(platform::InputKind::KeyDown, platform::VK_TAB);
    EXPECT_FALSE(startFocused());
    EXPECT_EQ(screen->FocusedStop(), 1);
    for (int i = 0; i < 8 && !startFocused(); ++i) h->Key(platform::InputKind::KeyDown, platform::VK_TAB);
    ASSERT_TRUE(startFocused()) << "Tab comes round to the first stop again";
    h->Key(platform::InputKind::KeyDown, platform::VK_SPACE);
    EXPECT_EQ(screen->GetUpdateState(), CURRENT_STATE_DOWNLOAD_PAUSE);
    ASSERT_TRUE(TickUntil(*h, [&] { return screen->m_actionCc.TestItemFlags(DLG_CAR_INFO::kStartButton, UI_ENABLED); }));
    EXPECT_TRUE(test::WaitForDownloadJob(2000));

    // Resume by mouse: the button keeps no focused look after the release.
    holdFirst = false;
    ClickStart(*h);
    // The resumed worker may finish the list (the state ends), and the screen close,
    // within the click.
    if (g_pUpdateScreen == screen) {
        const UpdateState state = screen->GetUpdateState();
        EXPECT_TRUE(state == CURRENT_STATE_DOWNLOAD_RESUME || state == CURRENT_STATE_DOWNLOAD_END) << StateNumber(state);
        EXPECT_EQ(screen->FocusedStop(), -1);
    }
    ASSERT_TRUE(TickUntil(*h, [&] { return !finalShown.empty(); }));
    EXPECT_EQ(finalShown, std::vector<int>{0});
}

TEST_F(UpdateScreenTest, FailedFilesAreOfferedAgainAndDeletedOnYes) {
    const std::string bad = dir_ / "TB_STD/bad.bin";
    for (const int answer : {IDYES, IDNO}) {
        test::WriteFile(bad, "wrong");
        finalShown.clear();
        // The first run fails the file's CRC; a second run (after yes) finds it good.
        auto runs = std::make_shared<std::atomic<int>>(0);
        auto h = Open([&](ScriptedUpdateScreen& s) {
            s.totals.fileCount = 1;
            s.totals.downloadCount = 1;
            s.totals.totalBytes = 5;
            s.worker = [bad, runs] {
                Send(30, 5);
                Send(40, 5);
                Send(90, ++*runs == 1 ? 31200 : 0, bad.c_str());
                Send(20);
                return DownloadWorkerEnd::Finished;
            };
        });
        Answers answers(*h, {answer});
        ClickStart(*h);
        ASSERT_TRUE(TickUntil(*h, [&] { return !finalShown.empty(); }));
        EXPECT_EQ(answers.shown, 1);
        if (answer == IDYES) {
            // Deleted, the lists fetched again and the download run anew, without failures.
            EXPECT_FALSE(std::filesystem::exists(bad));
            EXPECT_EQ(*runs, 2);
            EXPECT_EQ(finalShown, std::vector<int>{0});
        } else {
            EXPECT_TRUE(std::filesystem::exists(bad));
            EXPECT_EQ(*runs, 1);
            EXPECT_EQ(finalShown, std::vector<int>{1});
        }
        test::WaitForDownloadJob(2000);
    }
}

TEST_F(UpdateScreenTest, AWorkerErrorLeavesThePauseStateWithResume) {
    const struct {
        int result;
        int boxes;
    } cases[] = {{kDownloadNotFound, 1}, {kDownloadNetworkError, 0}, {kDownloadStoppedResult, 1}};
    for (const auto& c : cases) {
        auto h = Open([&](ScriptedUpdateScreen& s) {
            s.totals.fileCount = 1;
            s.totals.downloadCount = 1;
            s.totals.totalBytes = 5;
            const int result = c.result;
            s.worker = [result] {
                Send(30, 5);
                Send(50, static_cast<std::uint32_t>(result), "x.bin");
                return DownloadWorkerEnd::Failed;
            };
        });
        Answers answers(*h, {});
        ClickStart(*h);
        DLG_CAR_INFO* screen = g_pUpdateScreen;
        ASSERT_TRUE(TickUntil(*h, [&] { return screen->GetUpdateState() == CURRENT_STATE_DOWNLOAD_PAUSE; })) << c.result;
        EXPECT_EQ(answers.shown, c.boxes) << c.result;
        EXPECT_EQ(screen->StartButtonLabel(), "이어받기");
        EXPECT_TRUE(screen->m_actionCc.TestItemFlags(DLG_CAR_INFO::kStartButton, UI_ENABLED));
        test::WaitForDownloadJob(2000);
    }
}

TEST_F(UpdateScreenTest, TheFolderChooserTakesOnlyAFolderOnAFixedDiskAndStoresIt) {
    std::filesystem::create_directories(dir_ / "fixed/inner");
    std::filesystem::create_directories(dir_ / "stick");
    test::WriteFile(dir_ / "volumes.json", "{ \"volumes\": [ { \"root\": \"" + dir_.path() +
                                               "/fixed\", \"type\": \"fixed\" }, { \"root\": \"" + dir_.path() +
                                               "/stick\", \"type\": \"removable\" } ] }");
    setenv("NORVALE_VOLUMES", (dir_ / "volumes.json").c_str(), 1);
    auto h = Open([](ScriptedUpdateScreen&) {});
    // Rows of the chooser on the download folder: "..", "fixed", "stick".
    auto rowY = [](int row) { return FolderChooserDialog::kCaptionHeight + 44 + row * 22 + 11; };
    struct Step {
        bool dialog;  // the chooser (else a message box) must be on top
        platform::InputKind kind;
        int x, y, key;
    };
    std::vector<Step> steps;
    std::size_t next = 0;
    std::vector<std::string> tops;
    h->host.SetIdleHandler([&] {
        const platform::WindowId top = h->host.TopWindow();
        if (top == 0 || top == h->Id() || next >= steps.size()) return;
        const Step& step = steps[next++];
        tops.push_back(h->host.State(top)->options.title);
        platform::InputEvent e;
        e.kind = step.kind;
        e.x = step.x;
        e.y = step.y;
        e.key = step.key;
        h->host.Inject(top, e);
        if (step.kind == platform::InputKind::LeftDown) {
            e.kind = platform::InputKind::LeftUp;
            h->host.Inject(top, e);
        }
    });
    const std::string before = GetAppContext()->m_downloadPath;
    // The removable stick is refused with the message; nothing changes.
    steps = {{true, platform::InputKind::LeftDown, 100, rowY(2), 0},
             {true, platform::InputKind::KeyDown, 0, 0, platform::VK_RETURN},
             {false, platform::InputKind::KeyDown, 0, 0, platform::VK_ESCAPE}};
    h->Click(600 + 105, 457 + 40);
    EXPECT_EQ(next, 3u);
    EXPECT_EQ(tops.at(0), kFolderChooserTitle);
    EXPECT_NE(tops.at(2), kFolderChooserTitle);
    EXPECT_STREQ(GetAppContext()->m_downloadPath, before.c_str());

    // A folder inside the fixed disk is taken and stored.
    steps = {{true, platform::InputKind::LeftDown, 100, rowY(1), 0},
             {true, platform::InputKind::LeftDown, 100, rowY(1), 0},
             {true, platform::InputKind::KeyDown, 0, 0, platform::VK_RETURN}};
    next = 0;
    h->Click(600 + 105, 457 + 40);
    EXPECT_EQ(next, 3u);
    EXPECT_EQ(std::string(GetAppContext()->m_downloadPath), dir_ / "fixed/inner");
    np_VX::CRegistry key;
    char stored[512] = {};
    ASSERT_EQ(key.OpenForRead(np_VX::HKEY_CURRENT_USER_ROOT, kSettingsKey), 1);
    ASSERT_EQ(key.ReadString("DOWNLOAD_PATH", stored, sizeof stored), 1);
    EXPECT_EQ(std::string(stored), dir_ / "fixed/inner");

    // By keys alone from "fixed/inner": Tab to the list (".." chosen), Enter opens it,
    // Enter again opens the folder above, Down chooses "fixed", Enter opens it, Tab goes
    // on to "확 인" and Enter takes "fixed".
    const auto press = [](int code) { return Step{true, platform::InputKind::KeyDown, 0, 0, code}; };
    steps = {press(platform::VK_TAB),    press(platform::VK_RETURN), press(platform::VK_RETURN),
             press(platform::VK_DOWN),   press(platform::VK_RETURN), press(platform::VK_TAB),
             press(platform::VK_RETURN)};
    next = 0;
    tops.clear();
    h->Click(600 + 105, 457 + 40);
    EXPECT_EQ(next, steps.size());
    for (const std::string& top : tops) EXPECT_EQ(top, kFolderChooserTitle);
    EXPECT_EQ(std::string(GetAppContext()->m_downloadPath), dir_ / "fixed");
    h->host.SetIdleHandler(nullptr);
}
