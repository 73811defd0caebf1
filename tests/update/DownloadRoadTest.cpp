#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/resource.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frame/CopyText.h"
#include "frame/StartupSettings.h"
#include "service/ServerAnswers.h"
#include "service/ServerApi.h"
#include "service/ServiceMessage.h"
#include "service/UI_HTTP_Downloader.h"
#include "tests/TestSupport.h"
#include "tests/frame/FrameHarness.h"
#include "tests/service/ServerFixture.h"
#include "tests/update/DemoVehicle.h"
#include "update/CUpdateFileList.h"
#include "update/DownloadWorker.h"
#include "update/DownloadWorkerControl.h"
#include "update/FileCrc.h"
#include "update/DLG_CAR_INFO.h"
#include "update/ListPaths.h"
#include "update/ModelInfoOperations.h"
#include "update/UpdateGlobals.h"
#include "update/UpdateScreenLinks.h"
#include "tests/update/JobWait.h"

// The whole download road without a card through the real update screen, the real
// worker and norvale-server: list fetch, download with a pause and a resume, checks,
// file times, and the final screen.
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kStartX = 600 + 105, kStartY = 365 + 25;

using test::TickUntil;

class DownloadRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(server_.http().empty());
        ASSERT_TRUE(test::ChooseDemoVehicle(server_.http(), "road-test"));
        AppContext* c = GetAppContext();
        c->m_naviSubPath.clear();
        c->m_selectedDrive[0] = c->m_naviPath[0] = '\0';
        CopyText(c->m_downloadPath, dir_.path() + "/Download");
        test::WriteFile(dir_ / "none.json", "{ \"volumes\": [] }");
        setenv("NORVALE_VOLUMES", (dir_ / "none.json").c_str(), 1);
        SetUpdateScreenLinks({[this](const UpdateOutcome& outcome) { finalShown.push_back(outcome.failedFiles); }, nullptr, nullptr, nullptr});
    }
    void TearDown() override {
        SetUpdateScreenLinks({});
        unsetenv("NORVALE_VOLUMES");
        test::WaitForDownloadJob(5000);
    }
    std::string ModelFolder() const { return dir_.path() + "/Download/TB_M_brava_12V"; }

    // The download worker's parameters over the fetched lists, into `modelDirectory`.
    static DownloadWorkerParams WorkerParams(const std::string& modelDirectory) {
        DownloadWorkerParams params;
        params.list = &UpdateFiles();
        params.cache = &CrcCache();
        params.modelDirectory = modelDirectory;
        params.server = GetAppContext()->m_serverUrl;
        params.updateId = GetAppContext()->m_resp_update_id;
        params.sessionToken = GetAppContext()->m_accessToken;
        return params;
    }

    // Every listed file is the server's, byte for byte, with the server's time.
    // `data`: the data folder of the server that gave the lists (each server has a copy
    // of its own, with the times of its copying).
    void ExpectServerFiles(const std::string& data) {
        const CUpdateFileList& list = UpdateFiles();
        ASSERT_GT(list.Count(), 0);
        const std::string update = data + "/updates/" + GetAppContext()->m_resp_update_id;
        for (const UpdateFileEntry& e : list.m_fileList) {
            const std::string local = ModelFilePath(ModelFolder(), e.localPath);
            const std::string served = update + (e.isMap ? "/map/" : "/firmware/") + e.serverPath;
            EXPECT_EQ(test::ReadFile(local), test::ReadFile(served)) << e.serverPath;
            EXPECT_EQ(test::MtimeSeconds(local), test::MtimeSeconds(served)) << e.serverPath;
        }
    }

    // The largest file of the vehicle's update on the server, as a fault rule matches
    // it (its path below map/ or firmware/), and its size.
    std::pair<std::string, std::uint64_t> LargestServedFile() const {
        Json::Value channel;
        std::istringstream in(test::ReadFile(server_.data() + "/channels/normal.json"));
        Json::CharReaderBuilder builder;
        std::string errors;
        Json::parseFromStream(builder, in, &channel, &errors);
        const fs::path update = fs::path(server_.data()) / "updates" / channel["vehicles"]["TB_M_brava_12V"].asString();
        std::pair<std::string, std::uint64_t> largest;
        for (const auto& item : fs::recursive_directory_iterator(update)) {
            if (!item.is_regular_file() || item.path().filename() == "update.json" || item.file_size() <= largest.second)
                continue;
            const std::string rel = fs::relative(item.path(), update).string();
            largest = {rel.substr(rel.find('/') + 1), item.file_size()};
        }
        return largest;
    }

    test::TestServer server_;
    test::TempDir dir_;
    std::vector<int> finalShown;
};

// The boxes shown on the window host, by title: the retry question ("다운로드 실패") is
// answered yes, every other box with Escape.
struct BoxAnswers {
    test::FrameHarness& h;
    std::vector<std::string> titles;
    explicit BoxAnswers(test::FrameHarness& harness) : h(harness) {
        h.host.SetIdleHandler([this] {
            const platform::WindowId box = h.host.TopWindow();
            if (box == 0 || box == h.Id()) return;
            titles.push_back(h.host.State(box)->options.title);
            h.AnswerBox(box, titles.back() == "다운로드 실패");
        });
    }
    ~BoxAnswers() { h.host.SetIdleHandler(nullptr); }
};

// The downloader's own messages (network, full disk), recorded instead of shown.
struct ServiceMessages {
    std::vector<std::string> texts;
    ServiceMessages() {
        SetServiceMessageHook([this](const char* text, const char*, unsigned) {
            texts.emplace_back(text);
            return 1;
        });
    }
    ~ServiceMessages() { SetServiceMessageHook(nullptr); }
};

// Presses the start button and waits until the first bytes arrived.
::testing::AssertionResult StartAndWaitForBytes(test::FrameHarness& h, DLG_CAR_INFO* screen) {
    h.Click(kStartX, kStartY);
    test::FinishListFetch(h.host);
    if (TickUntil(h, [&] { return screen->Machine().Progress().receivedBytes > 0; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no bytes arrived";
}

bool PausedWithResume(const DLG_CAR_INFO* screen) {
    return screen->GetUpdateState() == CURRENT_STATE_DOWNLOAD_PAUSE && screen->StartButtonLabel() == "이어받기" &&
           screen->m_actionCc.TestItemFlags(DLG_CAR_INFO::kStartButton, UI_ENABLED);
}

// The file-size limit of this process, raised again when it goes out of scope; a write
// past it fails with EFBIG (as the program does, SIGXFSZ is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

// Removes a folder the worker may be creating entries in: a removal that met a new
// entry (the folder not empty at its end) is tried again.
void RemoveWhileInUse(const std::string& folder) {
    std::error_code ec;
    for (int i = 0; i < 10 && fs::remove_all(folder, ec) == static_cast<std::uintmax_t>(-1); ++i) {
    }
}

constexpr const char* kNetworkText = "서버 연결이 원활치 않습니다.\n\n잠시후 다시 시도해 주십시오.";
constexpr const char* kDiskFullText = "디스크가 가득 찼습니다. 디스크를 정리 후 다운로드를 시도하세요.";

}  // namespace

TEST_F(DownloadRoadTest, DownloadPauseResumeAndTheFinalScreen) {
    // Slow enough to pause in the middle.
    server_.Fault("rate=400000@downloads");
    test::FrameHarness h([] { ShowUpdateScreen(); });
    DLG_CAR_INFO* screen = g_pUpdateScreen;
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetAppContext()->m_resp_update_id.empty(), false);
    h.Click(kStartX, kStartY);
    test::FinishListFetch(h.host);
    ASSERT_EQ(screen->GetUpdateState(), CURRENT_STATE_DOWNLOAD_START);
    ASSERT_TRUE(TickUntil(h, [&] { return screen->Machine().Progress().receivedBytes > 0; }));

    h.Click(kStartX, kStartY);
    EXPECT_EQ(screen->GetUpdateState(), CURRENT_STATE_DOWNLOAD_PAUSE);
    ASSERT_TRUE(TickUntil(h, [&] { return screen->m_actionCc.TestItemFlags(DLG_CAR_INFO::kStartButton, UI_ENABLED); }));
    EXPECT_EQ(screen->StartButtonLabel(), "이어받기");
    EXPECT_TRUE(finalShown.empty());

    h.Click(kStartX, kStartY);
    EXPECT_EQ(screen->GetUpdateState(), CURRENT_STATE_DOWNLOAD_RESUME);
    ASSERT_TRUE(TickUntil(h, [&] { return !finalShown.empty(); }, 120s));
    EXPECT_EQ(finalShown, std::vector<int>{0});
    ExpectServerFiles(server_.data());
}

TEST_F(DownloadRoadTest, AWrongCrcInTheListIsOfferedAgainThenReportedOnTheFinalScreen) {
    server_.Fault("crc");
    test::FrameHarness h([] { ShowUpdateScreen(); });
    int boxes = 0;
    h.host.SetIdleHandler([&] {
        const platform::WindowId top = h.host.TopWindow();
        if (top == 0 || top == h.Id()) return;
        ++boxes;
        platform::InputEvent e;
        e.kind = platform::InputKind::KeyDown;
        e.key = platform::VK_ESCAPE;  // no retry
        h.host.Inject(top, e);
    });
    h.Click(kStartX, kStartY);
    test::FinishListFetch(h.host);
    ASSERT_TRUE(TickUntil(h, [&] { return !finalShown.empty(); }, 120s));
    h.host.SetIdleHandler(nullptr);
    EXPECT_EQ(boxes, 1);
    ASSERT_EQ(finalShown.size(), 1u);
    EXPECT_EQ(finalShown[0], UpdateFiles().Count());
}

// A fault in the middle of the download ends in its designed state: paused with
// "이어받기" (and the message that goes with it), or the retry question for a file that
// went missing; the resume, or the retry, then completes with every file the server's.
TEST_F(DownloadRoadTest, AFaultInTheMiddleEndsPausedOrAskingAndTheResumeCompletes) {
    const auto [largest, largestSize] = LargestServedFile();
    ASSERT_GT(largestSize, 20000u);
    std::unique_ptr<FileSizeLimit> limit;
    struct Case {
        const char* name;
        std::string faults;                 // server faults for this run
        std::function<void()> before;       // before the start
        std::function<void()> during;       // once bytes arrived
        std::function<void()> beforeResume;
        std::vector<std::string> messages;  // the downloader's messages
        std::vector<std::string> boxes;     // titles of the screen's boxes
        bool retry;                         // the retry question instead of the pause
    } cases[] = {
        {"connection dropped", "drop=10000@" + largest + "*1", nullptr, nullptr, nullptr, {kNetworkText}, {}, false},
        {"404 page for one file", "page404@" + largest + "*1", nullptr, nullptr, nullptr, {}, {"노르베일"}, false},
        // A write past the limit fails like one on a full disk, with its message.
        {"download disk full", "", [&] { limit = std::make_unique<FileSizeLimit>(largestSize / 2); }, nullptr,
         [&] { limit.reset(); }, {kDiskFullText}, {}, false},
        {"download folder removed", "rate=150000@downloads", nullptr, [&] { RemoveWhileInUse(ModelFolder()); }, nullptr,
         {}, {"다운로드 실패"}, true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_.path() + "/Download");
        finalShown.clear();
        test::RunCommand("curl -s -o /dev/null -X POST http://" + server_.http() + "/_norvale/faults/clear");
        if (!c.faults.empty()) server_.Fault(c.faults);
        if (c.before) c.before();
        ServiceMessages messages;
        test::FrameHarness h([] { ShowUpdateScreen(); });
        BoxAnswers boxes(h);
        DLG_CAR_INFO* screen = g_pUpdateScreen;
        ASSERT_NE(screen, nullptr);
        if (c.during) {
            ASSERT_TRUE(StartAndWaitForBytes(h, screen));
            c.during();
        } else {
            h.Click(kStartX, kStartY);
            test::FinishListFetch(h.host);
        }
        if (!c.retry) {
            ASSERT_TRUE(TickUntil(h, [&] { return PausedWithResume(screen); }));
            EXPECT_TRUE(finalShown.empty());
            EXPECT_TRUE(test::WaitForDownloadJob(5000));
            if (c.beforeResume) c.beforeResume();
            h.Click(kStartX, kStartY);
            EXPECT_EQ(screen->GetUpdateState(), CURRENT_STATE_DOWNLOAD_RESUME);
        }
        ASSERT_TRUE(TickUntil(h, [&] { return !finalShown.empty(); }, 120s));
        limit.reset();
        EXPECT_EQ(finalShown, std::vector<int>{0});
        EXPECT_EQ(messages.texts, c.messages);
        EXPECT_EQ(boxes.titles, c.boxes);
        ExpectServerFiles(server_.data());
        test::WaitForDownloadJob(5000);
    }
}

// The server goes away in the middle of a file: the download pauses with "이어받기" and
// the network message; once a server (with the same token key) answers again, the resume
// completes.
TEST_F(DownloadRoadTest, TheServerStoppedInTheMiddlePausesAndTheResumeCompletesOnItsReturn) {
    const std::string key = dir_ / "token.key";
    test::WriteFile(key, std::string(48, 'k'));
    const test::ServerOptions keyed{{"--token-key-file", key}, false};
    auto first = std::make_unique<test::TestServer>(keyed);
    AppContext* c = GetAppContext();
    c->m_serverUrl = first->http();
    c->m_accessToken = ParseSessionToken(NAVI_SVAPI_SESSION_OPEN("road-test"));
    first->Fault("rate=150000@downloads");
    ServiceMessages messages;
    test::FrameHarness h([] { ShowUpdateScreen(); });
    BoxAnswers boxes(h);
    DLG_CAR_INFO* screen = g_pUpdateScreen;
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(StartAndWaitForBytes(h, screen));
    first->Stop();
    ASSERT_TRUE(TickUntil(h, [&] { return PausedWithResume(screen); }));
    EXPECT_EQ(messages.texts, std::vector<std::string>{kNetworkText});
    EXPECT_TRUE(test::WaitForDownloadJob(5000));

    test::TestServer second(keyed);
    c->m_serverUrl = second.http();
    h.Click(kStartX, kStartY);
    test::FinishListFetch(h.host);
    ASSERT_TRUE(TickUntil(h, [&] { return !finalShown.empty(); }, 120s));
    EXPECT_EQ(finalShown, std::vector<int>{0});
    EXPECT_TRUE(boxes.titles.empty());
    ExpectServerFiles(first->data());
}

namespace {

// The results of event 90 the worker sent, by local path.
std::vector<std::pair<std::string, int>> g_fileResults;
void NoteFileResult(int code, std::uint32_t a, std::uint32_t, const char* text) {
    if (code == kEventFileDone) g_fileResults.emplace_back(text ? text : "", static_cast<int>(a));
}

}  // namespace

// A symbolic link planted below the download folder (as the model folder, or as a folder
// inside it) fails the files below it: nothing is written or read through the link, and
// the other files still come. The download folder the user chose may itself be a link.
TEST_F(DownloadRoadTest, ALinkPlantedBelowTheDownloadFolderFailsItsFilesAndNothingPassesThrough) {
    struct Case {
        const char* name;
        const char* link;     // the planted link, below the download folder
        const char* failing;  // where files fail: a prefix of their path below the download folder
    };
    const Case cases[] = {
        {"model folder", "TB_M_brava_12V", "TB_M_brava_12V/"},
        {"map folder", "TB_M_brava_12V/NAVI", "TB_M_brava_12V/NAVI/"},
        {"none", nullptr, nullptr},
    };
    const std::string real = dir_ / "elsewhere";  // the disk the download folder really is on
    const std::string linkedRoot = dir_ / "Linked";
    fs::create_directories(real);
    fs::create_directory_symlink(real, linkedRoot);
    CopyText(GetAppContext()->m_downloadPath, linkedRoot);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(real);
        fs::create_directories(real);
        const std::string outside = dir_ / "outside";
        fs::remove_all(outside);
        fs::create_directories(outside + "/NAVI");
        ModelInfoOperations operations;
        ASSERT_EQ(operations.LoadVersionInfo(), 1);
        ASSERT_EQ(operations.GetModelInfo(), 1);
        // Planted once the lists are in (an older model folder's contents are cleared
        // when the list is fetched).
        if (c.link) {
            fs::remove_all(real + "/" + c.link);
            fs::create_directories(fs::path(real + "/" + c.link).parent_path());
            fs::create_directory_symlink(outside, real + "/" + c.link);
        }
        const DownloadWorkerParams params = WorkerParams(linkedRoot + "/TB_M_brava_12V");
        g_fileResults.clear();
        DownloadControl control;
        control.events = NoteFileResult;
        RunDownloadWorker(params, control);

        ASSERT_EQ(g_fileResults.size(), static_cast<size_t>(UpdateFiles().DownloadCount()));
        int failed = 0;
        for (const auto& [path, result] : g_fileResults) {
            const std::string below = path.substr(linkedRoot.size() + 1);
            const bool fails = c.failing && below.rfind(c.failing, 0) == 0;
            EXPECT_EQ(result, fails ? kFileSizeDiffers : kFileOk) << below;
            failed += fails ? 1 : 0;
        }
        if (c.failing) {
            EXPECT_GT(failed, 0);
        }
        if (c.link && std::string(c.link).find('/') != std::string::npos) {
            EXPECT_LT(failed, static_cast<int>(g_fileResults.size()));  // the files beside the link still come
        }
        EXPECT_TRUE(fs::is_empty(outside + "/NAVI"));
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
        if (c.link) {
            EXPECT_TRUE(fs::is_symlink(real + "/" + c.link));
        }
    }
}

namespace {

// The worker's file results and its end, in order; the model folder is removed (on the
// worker's thread) once `g_removeAfterGood` files were reported good.
struct WorkerEvent {
    int code;
    int result;
    std::string path;
};
std::vector<WorkerEvent> g_workerEvents;
int g_removeAfterGood = -1;
std::string g_folderToRemove;
void NoteAndRemove(int code, std::uint32_t a, std::uint32_t, const char* text) {
    if (code != kEventFileDone && code != kEventAllHandled) return;
    g_workerEvents.push_back({code, static_cast<int>(a), text ? text : ""});
    if (code != kEventFileDone || a != kFileOk) return;
    int good = 0;
    for (const WorkerEvent& e : g_workerEvents) good += e.code == kEventFileDone && e.result == kFileOk;
    if (good == g_removeAfterGood) fs::remove_all(g_folderToRemove);
}

}  // namespace

// The model folder removed between two files, after some were checked: the files that
// went with it are reported failed before the end of the list (so the screen offers the
// retry), and every file the worker last reported good is on disk with its size.
TEST_F(DownloadRoadTest, FilesRemovedAfterTheirCheckAreReportedFailedAtTheEnd) {
    ModelInfoOperations operations;
    ASSERT_EQ(operations.LoadVersionInfo(), 1);
    ASSERT_EQ(operations.GetModelInfo(), 1);
    ASSERT_GT(UpdateFiles().DownloadCount(), 4);
    const DownloadWorkerParams params = WorkerParams(ModelFolder());
    g_workerEvents.clear();
    g_removeAfterGood = 3;
    g_folderToRemove = ModelFolder();
    DownloadControl control;
    control.events = NoteAndRemove;
    RunDownloadWorker(params, control);

    ASSERT_FALSE(g_workerEvents.empty());
    EXPECT_EQ(g_workerEvents.back().code, kEventAllHandled);
    std::map<std::string, int> last;
    for (const WorkerEvent& e : g_workerEvents)
        if (e.code == kEventFileDone) last[e.path] = e.result;
    EXPECT_EQ(last.size(), static_cast<size_t>(UpdateFiles().DownloadCount()));
    int failed = 0;
    for (const UpdateFileEntry& e : UpdateFiles().m_fileList) {
        if (!e.needsDownload) continue;
        const std::string local = ModelFilePath(ModelFolder(), e.localPath);
        const bool onDisk = fs::is_regular_file(local) && fs::file_size(local) == e.size;
        EXPECT_EQ(last[local], onDisk ? kFileOk : kFileSizeDiffers) << e.localPath;
        failed += onDisk ? 0 : 1;
    }
    EXPECT_EQ(failed, 3);
}

// Every downloaded file is checked against the server's CRC from its data as it was
// written: fresh files and one resumed after its first block (which is read once, not
// through the CRC reader) pass, and the CRC reader reads nothing.
TEST_F(DownloadRoadTest, DownloadedFilesAreCheckedWithoutReadingThemAgain) {
    ModelInfoOperations operations;
    ASSERT_EQ(operations.LoadVersionInfo(), 1);
    ASSERT_EQ(operations.GetModelInfo(), 1);
    const auto [largest, size] = LargestServedFile();
    const std::size_t present = kDownloadBlockSize + 100;  // a whole block and a piece of the next
    ASSERT_GT(size, present);
    const std::string update = server_.data() + "/updates/" + GetAppContext()->m_resp_update_id;
    const std::string served = fs::exists(update + "/map/" + largest) ? update + "/map/" + largest
                                                                      : update + "/firmware/" + largest;
    for (UpdateFileEntry& e : UpdateFiles().m_fileList) {
        if (e.serverPath != largest) continue;
        // The start of the file is already there: the worker continues it.
        const std::string local = ModelFilePath(ModelFolder(), e.localPath);
        fs::create_directories(fs::path(local).parent_path());
        test::WriteFile(local, test::ReadFile(served).substr(0, present));
        ASSERT_NE(e.serverCrc, 0u);
    }
    const DownloadWorkerParams params = WorkerParams(ModelFolder());
    g_workerEvents.clear();
    g_removeAfterGood = -1;
    DownloadControl control;
    control.events = NoteAndRemove;
    const std::uint64_t readBefore = FileCrcBytesRead();
    EXPECT_EQ(RunDownloadWorker(params, control), DownloadWorkerEnd::Finished);
    EXPECT_EQ(FileCrcBytesRead(), readBefore);
    int good = 0;
    for (const WorkerEvent& e : g_workerEvents) {
        if (e.code != kEventFileDone) continue;
        EXPECT_EQ(e.result, kFileOk) << e.path;
        ++good;
    }
    EXPECT_EQ(good, UpdateFiles().DownloadCount());
    ExpectServerFiles(server_.data());
}
