#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "frame/AppContext.h"
#include "frame/CRegistry.h"
#include "frame/ProcessFlags.h"
#include "frame/StartupSettings.h"
#include "platform/Folders.h"
#include "platform/HeadlessWindowHost.h"
#include "platform/VirtualKeys.h"
#include "service/SelfUpdate.h"
#include "service/ServerApi.h"
#include "tests/service/PatchSigning.h"
#include "tests/service/ServerFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::int32_t kVersion = 24021401;

std::string UserFile(const std::string& name) { return platform::UserDataFolder() + "/" + name; }

// A patch that leaves `tag` in the user folder's "ran.txt" when it runs.
std::string PatchScript(const std::string& tag) {
    // Written aside and renamed, so a test that sees the file sees it whole.
    return "#!/bin/sh\nprintf '" + tag + "' >\"$XDG_DATA_HOME/Norvale/ran.tmp\" && mv \"$XDG_DATA_HOME/Norvale/ran.tmp\" \"$XDG_DATA_HOME/Norvale/ran.txt\"\n";
}

bool WaitForFile(const std::string& path, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(path) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
    return fs::exists(path);
}

int CountErrors() {
    const std::string log = test::ReadFile(UserFile("__DEBUG__.txt"));
    int n = 0;
    for (std::size_t at = log.find("[SELFUPDATE][ERR]"); at != std::string::npos; at = log.find("[SELFUPDATE][ERR]", at + 1))
        ++n;
    return n;
}

void SetSetting(const char* name, const char* value) {
    np_VX::CRegistry key;
    ASSERT_TRUE(key.OpenForWrite(np_VX::HKEY_CURRENT_USER_ROOT, kSettingsKey));
    key.WriteString(name, value);
}

class SelfUpdateTest : public test::SharedServerTest {
protected:
    void SetUp() override {
        if (test::DevSigningKey().empty()) GTEST_SKIP() << "built with a release key: no signing key for tests";
        AppContext* c = GetAppContext();
        g_useSsl = 0;
        c->m_serverUrl = server_->http();
        c->m_version = kVersion;
        c->m_selfUpdateMajor = 0;
        c->m_selfUpdateUrl.clear();
        SetReleaseKeyFileForTest(test::StagedReleaseKey());
        for (const char* name : {"Patch.exe", "Patch.exe.sig", "ran.txt", "@patch_test.txt"}) fs::remove(UserFile(name));
        SetSetting("PATCH_TEST_HOST", "");
    }
    void TearDown() override {
        // The update ends the program; the next test starts afresh.
        g_isQuitting = false;
        g_stopKeepAwake = false;
    }

    std::string Down(const std::string& name) const { return server_->data() + "/down/" + name; }
    // Serves the patch at down/NAME, signed with `key` (none: no signature file).
    void Serve(const std::string& name, const std::string& content, const std::string& key) const {
        test::WriteFile(Down(name), content);
        fs::remove(Down(name + ".sig"));
        if (!key.empty()) {
            ASSERT_TRUE(test::SignPatch(key, Down(name)));
        }
    }
    void SetDownloader(const Json::Value& downloader) const {
        const std::string file = server_->data() + "/channels/normal.json";
        Json::Value channel;
        std::istringstream(test::ReadFile(file)) >> channel;
        channel["downloader"] = downloader;
        test::WriteFile(file, channel.toStyledString());
    }
    static std::string Url(const std::string& host, const std::string& path) { return "http://" + host + "/" + path; }
};

TEST_F(SelfUpdateTest, TakesOnlyWhatTheAnswerHoldsInRange) {
    struct Case {
        const char* what;
        const char* downloader;  // JSON; null: the answer is spoiled by a fault
        const char* fault;
        std::uint32_t major;
        const char* url;
    } cases[] = {
        {"newer", R"({"id":7,"major_version":24021402,"download_url":"http://h/p"})", nullptr, 24021402, "http://h/p"},
        {"largest", R"({"major_version":4294967295})", nullptr, 4294967295u, ""},
        {"not JSON", R"({"major_version":24021402,"download_url":"http://h/p"})", "json=html@downloader*1", 0, ""},
        {"cut JSON", R"({"major_version":24021402,"download_url":"http://h/p"})", "json=malformed@downloader*1", 0, ""},
        {"string", R"({"major_version":"24021402","download_url":"http://h/p"})", nullptr, 0, "http://h/p"},
        {"negative", R"({"major_version":-1})", nullptr, 0, ""},
        {"above 2^32", R"({"major_version":4294967296})", nullptr, 0, ""},
        {"far above", R"({"major_version":1e30})", nullptr, 0, ""},
        {"no url", R"({"major_version":24021402})", nullptr, 24021402, ""},
        {"null url", R"({"major_version":24021402,"download_url":null})", nullptr, 24021402, ""},
    };
    for (const Case& c : cases) {
        Json::Value downloader;
        std::istringstream(c.downloader) >> downloader;
        SetDownloader(downloader);
        if (c.fault) server_->Fault(c.fault);
        AppContext context;
        ReadDownloaderAnswer(NAVI_SVAPI_DOWNLOADER_VERSION(), context);
        EXPECT_EQ(context.m_selfUpdateMajor, c.major) << c.what;
        EXPECT_EQ(context.m_selfUpdateUrl, c.url) << c.what;
    }
}

// The check before the window waits about a second for a silent server and goes on as
// up to date; a newer version that answers in time is still offered (here: refused).
TEST_F(SelfUpdateTest, TheStartCheckDoesNotWaitForASilentServer) {
    Json::Value downloader;
    downloader["major_version"] = kVersion + 1;
    SetDownloader(downloader);
    server_->Fault("delay=20000@downloader*1");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CheckSelfUpdate(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "a bound, not a speed";
    EXPECT_EQ(GetAppContext()->m_selfUpdateMajor, 0u);
    ReadDownloaderAnswer(NAVI_SVAPI_DOWNLOADER_VERSION(), *GetAppContext());
    EXPECT_EQ(GetAppContext()->m_selfUpdateMajor, static_cast<std::uint32_t>(kVersion + 1));
}

TEST_F(SelfUpdateTest, ThePatchIsFetchedFromTheHostAndPortTheUrlNames) {
    struct Case {
        const char* url;
        const char* server;
        const char* path;
    } cases[] = {
        {"http://127.0.0.1:8080/down/patch.exe", "127.0.0.1:8080", "down/patch.exe"},
        {" https://updates.example.com/down/patch.exe?x=1#f ", "updates.example.com", "down/patch.exe"},
        {"https://updates.example.com:8443", "updates.example.com:8443", ""},
        {"updates.example.com:81/a/b", "updates.example.com:81", "a/b"},
        {"http://h:/p", "h", "p"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        PatchLocation location = PatchLocationOf(c.url);
        EXPECT_EQ(location.server, c.server) << c.url;
        EXPECT_EQ(location.path, c.path) << c.url;
    }
}

TEST_F(SelfUpdateTest, ASignedPatchRunsFromItsCheckedCopyAndNothingOnDiskIsExecutable) {
    Serve("patch.exe", PatchScript("signed"), test::DevSigningKey());
    // Another name for the same server is another host: the signature is what counts.
    GetAppContext()->m_selfUpdateUrl = Url("localhost:" + server_->http().substr(server_->http().find(':') + 1), "down/patch.exe");
    EXPECT_EQ(RunSelfUpdate(), PatchOutcome::Started);
    ASSERT_TRUE(WaitForFile(UserFile("ran.txt"), 10s));
    EXPECT_EQ(test::ReadFile(UserFile("ran.txt")), "signed");
    EXPECT_TRUE(g_isQuitting);
    struct stat st {};
    ASSERT_EQ(stat(UserFile("Patch.exe").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0177, 0u) << std::oct << st.st_mode;
    EXPECT_FALSE(fs::exists(UserFile("Patch.exe.sig")));
    // Both files were asked for from the start, never resumed.
    const auto requests = server_->Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_NE(requests[requests.size() - 2].find("GET /down/patch.exe HTTP/1.1"), std::string::npos);
    EXPECT_NE(requests.back().find("GET /down/patch.exe.sig HTTP/1.1"), std::string::npos);
    EXPECT_NE(requests.back().find("Range: bytes=0-"), std::string::npos);
}

// A patch that fails is deleted and never runs; the user is told and the program goes on
// in the version it has (it is not told to end).
TEST_F(SelfUpdateTest, APatchThatFailsIsDeletedAndNeverRuns) {
    const std::string patch = PatchScript("must not run");
    struct Case {
        const char* what;
        std::function<void()> serve;
        std::string url;
    } cases[] = {
        {"another key", [&] { Serve("patch.exe", patch, test::OtherKey()); }, Url(server_->http(), "down/patch.exe")},
        {"no signature", [&] { Serve("patch.exe", patch, ""); }, Url(server_->http(), "down/patch.exe")},
        {"truncated signature",
         [&] {
             Serve("patch.exe", patch, test::DevSigningKey());
             test::WriteFile(Down("patch.exe.sig"), test::ReadFile(Down("patch.exe.sig")).substr(0, 40));
         },
         Url(server_->http(), "down/patch.exe")},
        {"signature of other bytes",
         [&] {
             Serve("patch.exe", PatchScript("other"), test::DevSigningKey());
             test::WriteFile(Down("patch.exe"), patch);
         },
         Url(server_->http(), "down/patch.exe")},
        {"no patch", [&] { fs::remove(Down("patch.exe")); }, Url(server_->http(), "down/patch.exe")},
        {"unreachable host", [&] { Serve("patch.exe", patch, test::DevSigningKey()); }, Url("127.0.0.1:1", "down/patch.exe")},
        {"no download_url", [&] { Serve("patch.exe", patch, test::DevSigningKey()); }, ""},
    };
    for (const Case& c : cases) {
        c.serve();
        // A patch left from an earlier update must not pass for this one.
        test::WriteFile(UserFile("Patch.exe"), PatchScript("stale"));
        chmod(UserFile("Patch.exe").c_str(), 0755);
        GetAppContext()->m_selfUpdateUrl = c.url;
        const int errors = CountErrors();
        EXPECT_EQ(RunSelfUpdate(), PatchOutcome::Refused) << c.what;
        EXPECT_EQ(CountErrors(), errors + 2) << c.what;
        EXPECT_FALSE(fs::exists(UserFile("Patch.exe"))) << c.what;
        EXPECT_FALSE(fs::exists(UserFile("Patch.exe.sig"))) << c.what;
        EXPECT_FALSE(g_isQuitting) << c.what;
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(fs::exists(UserFile("ran.txt")));
}

// Pixels of the panel's bar fill (orange; the frame holds B, G, R) in a frame of the headless host.
int BarFillPixels(const std::vector<unsigned char>& frame) {
    int n = 0;
    for (std::size_t i = 0; i + 2 < frame.size(); i += 3) n += frame[i] == 0x50 && frame[i + 1] == 0xB4 && frame[i + 2] == 0xF0;
    return n;
}

// Once a window host runs, the patch comes on a worker while a panel of its own shows the
// bytes (its bar fills as they arrive, the loop painting it); Escape stops the download at
// once, deletes what came, asks for no signature, and the program ends as after "아니오".
TEST_F(SelfUpdateTest, ThePanelShowsTheDownloadAndEscapeStopsItPromptly) {
    Serve("patch.exe", std::string(4 << 20, 'p'), test::DevSigningKey());
    server_->Fault("rate=262144@patch.exe*1");  // 16 seconds for the whole
    GetAppContext()->m_selfUpdateUrl = Url(server_->http(), "down/patch.exe");
    platform::HeadlessWindowHost host;
    platform::WindowHost::SetCurrent(&host);
    std::string title;
    std::chrono::steady_clock::time_point stopped{};
    host.SetIdleHandler([&] {
        const platform::WindowId panel = host.TopWindow();
        if (panel == 0 || stopped != std::chrono::steady_clock::time_point{}) return;
        if (BarFillPixels(host.State(panel)->frame) == 0) return;
        title = host.State(panel)->options.title;
        stopped = std::chrono::steady_clock::now();
        platform::InputEvent e;
        e.kind = platform::InputKind::KeyDown;
        e.key = platform::VK_ESCAPE;
        host.Inject(panel, e);
    });
    const PatchOutcome outcome = RunSelfUpdate();
    const auto took = std::chrono::steady_clock::now() - stopped;
    host.SetIdleHandler(nullptr);
    platform::WindowHost::SetCurrent(nullptr);
    ASSERT_NE(stopped, std::chrono::steady_clock::time_point{}) << "the bar never filled";
    EXPECT_EQ(title, "프로그램 업데이트");
    EXPECT_EQ(outcome, PatchOutcome::Stopped);
    EXPECT_LT(took, 2s) << "a bound, not a speed";
    EXPECT_TRUE(g_isQuitting);
    EXPECT_FALSE(fs::exists(UserFile("Patch.exe")));
    EXPECT_FALSE(fs::exists(UserFile("Patch.exe.sig")));
    EXPECT_EQ(server_->LastRequest().find("patch.exe.sig"), std::string::npos);
}

TEST_F(SelfUpdateTest, APatchOverTheLimitIsStoppedAndDeleted) {
    // A sparse file on the server's side: no disk is spent there.
    Serve("huge.exe", "", "");
    fs::resize_file(Down("huge.exe"), kMaxPatchBytes + 1);
    GetAppContext()->m_selfUpdateUrl = Url(server_->http(), "down/huge.exe");
    EXPECT_EQ(RunSelfUpdate(), PatchOutcome::Refused);
    EXPECT_FALSE(fs::exists(UserFile("Patch.exe")));
    EXPECT_NE(test::ReadFile(UserFile("__DEBUG__.txt")).find("Patch.exe [-2]"), std::string::npos);
    // Only the patch was asked for; its signature never was.
    EXPECT_EQ(server_->LastRequest().find("patch.exe.sig"), std::string::npos);
}

TEST_F(SelfUpdateTest, TheTestMarkerTakesThePatchOverHttpFromTheTestHost) {
    test::WriteFile(UserFile("@patch_test.txt"), "");
    Serve("patch.exe", PatchScript("test endpoint"), test::DevSigningKey());
    GetAppContext()->m_selfUpdateUrl = Url("127.0.0.1:1", "elsewhere.exe");

    // Without a test host the download fails cleanly.
    RunSelfUpdate();
    EXPECT_FALSE(fs::exists(UserFile("Patch.exe")));
    g_isQuitting = false;

    SetSetting("PATCH_TEST_HOST", server_->http().c_str());
    g_useSsl = 1;
    RunSelfUpdate();
    EXPECT_EQ(g_useSsl, 0);
    ASSERT_TRUE(WaitForFile(UserFile("ran.txt"), 10s));
    EXPECT_EQ(test::ReadFile(UserFile("ran.txt")), "test endpoint");
}

}  // namespace
