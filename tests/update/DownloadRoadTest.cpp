#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "frame/CopyText.h"
#include "frame/StartupSettings.h"
#include "frame/Workers.h"
#include "service/ServerAnswers.h"
#include "service/ServerApi.h"
#include "tests/TestSupport.h"
#include "tests/frame/FrameHarness.h"
#include "tests/service/ServerFixture.h"
#include "update/CUpdateFileList.h"
#include "update/DLG_CAR_INFO.h"
#include "update/ListPaths.h"
#include "update/UpdateGlobals.h"
#include "update/UpdateScreenLinks.h"

// The whole download road without a card through the real update screen, the real
// worker and norvale-server: list fetch, download with a pause and a resume, checks,
// file times, and the final screen.
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kStartX = 600 + 105, kStartY = 365 + 25;

bool TickUntil(test::FrameHarness& h, const std::function<bool()>& condition, std::chrono::seconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        h.host.Advance(250);
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

std::int64_t MtimeSeconds(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_mtim.tv_sec) : -1;
}

class DownloadRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(server_.http().empty());
        AppContext* c = GetAppContext();
        g_useSsl = 0;
        c->m_serverUrl = server_.http();
        c->m_accessToken = ParseSessionToken(NAVI_SVAPI_SESSION_OPEN("road-test"));
        ASSERT_FALSE(c->m_accessToken.empty());
        CopyText(c->m_modelCode, "TB");
        CopyText(c->m_submodelCode, "STD_M12");
        CopyText(c->m_modelName, "브라바");
        CopyText(c->m_submodelName, "브라바 12V");
        c->m_fileName = "TB_M_brava_12V";
        c->m_naviSubPath.clear();
        c->m_selectedDrive[0] = c->m_naviPath[0] = '\0';
        CopyText(c->m_downloadPath, dir_.path() + "/Download");
        test::WriteFile(dir_ / "none.json", "{ \"volumes\": [] }");
        setenv("NORVALE_VOLUMES", (dir_ / "none.json").c_str(), 1);
        SetUpdateScreenLinks({[this](int failed) { finalShown.push_back(failed); }, nullptr, nullptr, nullptr});
    }
    void TearDown() override {
        SetUpdateScreenLinks({});
        unsetenv("NORVALE_VOLUMES");
        g_hDownladThread.WaitFor(5000);
    }
    std::string ModelFolder() const { return dir_.path() + "/Download/TB_M_brava_12V"; }

    // Every listed file is the server's, byte for byte, with the server's time.
    void ExpectServerFiles() {
        const CUpdateFileList& list = UpdateFiles();
        ASSERT_GT(list.Count(), 0);
        const std::string update = server_.data() + "/updates/" + GetAppContext()->m_resp_update_id;
        for (const UpdateFileEntry& e : list.m_fileList) {
            const std::string local = ModelFilePath(ModelFolder(), e.localPath);
            const std::string served = update + (e.isMap ? "/map/" : "/firmware/") + e.serverPath;
            EXPECT_EQ(test::ReadFile(local), test::ReadFile(served)) << e.serverPath;
            EXPECT_EQ(MtimeSeconds(local), MtimeSeconds(served)) << e.serverPath;
        }
    }

    test::TestServer server_;
    test::TempDir dir_;
    std::vector<int> finalShown;
};

}  // namespace

TEST_F(DownloadRoadTest, DownloadPauseResumeAndTheFinalScreen) {
    // Slow enough to pause in the middle.
    server_.Fault("rate=400000@downloads");
    test::FrameHarness h([] { ShowUpdateScreen(); });
    DLG_CAR_INFO* screen = g_pUpdateScreen;
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetAppContext()->m_resp_update_id.empty(), false);
    h.Click(kStartX, kStartY);
    ASSERT_EQ(screen->GetUpdateState(), CURRENT_STATE_DOWNLOAD_START);
    ASSERT_TRUE(TickUntil(h, [&] { return screen->m_progress.receivedBytes > 0; }));

    h.Click(kStartX, kStartY);
    EXPECT_EQ(screen->GetUpdateState(), CURRENT_STATE_DOWNLOAD_PAUSE);
    ASSERT_TRUE(TickUntil(h, [&] { return screen->m_actionCc.TestItemFlags(DLG_CAR_INFO::kStartButton, UI_ENABLED); }));
    EXPECT_EQ(screen->StartButtonLabel(), "이어받기");
    EXPECT_TRUE(finalShown.empty());

    h.Click(kStartX, kStartY);
    EXPECT_EQ(screen->GetUpdateState(), CURRENT_STATE_DOWNLOAD_RESUME);
    ASSERT_TRUE(TickUntil(h, [&] { return !finalShown.empty(); }, 120s));
    EXPECT_EQ(finalShown, std::vector<int>{0});
    ExpectServerFiles();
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
    ASSERT_TRUE(TickUntil(h, [&] { return !finalShown.empty(); }, 120s));
    h.host.SetIdleHandler(nullptr);
    EXPECT_EQ(boxes, 1);
    ASSERT_EQ(finalShown.size(), 1u);
    EXPECT_EQ(finalShown[0], UpdateFiles().Count());
}
