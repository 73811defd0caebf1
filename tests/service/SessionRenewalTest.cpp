#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "frame/AppContext.h"
#include "frame/StartupSettings.h"
#include "service/DownloadEvents.h"
#include "service/ServerAnswers.h"
#include "service/ServerApi.h"
#include "service/ServiceMessage.h"
#include "service/UI_HTTP_Downloader.h"
#include "tests/service/ServerFixture.h"

// A session the server ended (idle time-out, or a restart with another signing key) is
// opened again once, with the same client identifier, and the call goes on with it.
namespace {

constexpr const char* kUuid = "31-41-59-26";

// The requests that opened a session, with this client's identifier in their body.
int SessionOpenings(const test::TestServer& server) {
    int n = 0;
    for (const std::string& raw : server.Requests())
        if (raw.rfind("POST /update/v1/server/session HTTP/1.1", 0) == 0 && raw.find(kUuid) != std::string::npos) ++n;
    return n;
}

int g_messages = 0;
int CountMessage(const char*, const char*, unsigned) { return ++g_messages, 0; }

class SessionRenewalTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_useSsl = 0;
        g_messages = 0;
        SetServiceMessageHook(CountMessage);
        AppContext* c = GetAppContext();
        c->m_uuid = kUuid;
        c->m_mode[0] = '\0';
        UseServer(idle_);
        c->m_accessToken = ParseSessionToken(NAVI_SVAPI_SESSION_OPEN(kUuid));
        ASSERT_TRUE(test::IsSessionToken(c->m_accessToken));
        first_ = c->m_accessToken;
    }
    void TearDown() override { SetServiceMessageHook(nullptr); }
    static void UseServer(const test::TestServer& server) { GetAppContext()->m_serverUrl = server.http(); }
    // Past the one-second idle limit (the server counts whole seconds).
    static void Idle() { std::this_thread::sleep_for(std::chrono::milliseconds(2100)); }

    test::TestServer idle_{test::ServerOptions{{"--session-idle", "1"}}};
    std::string first_;
};

struct CallCase {
    const char* name;
    std::function<bool(std::string& token)> call;  // true when the answer is the one wanted
};

const CallCase kCalls[] = {
    {"model list", [](std::string& token) { return !ParseModelList(NAVI_SVAPI_MODEL_LIST(token)).empty(); }},
    {"latest version",
     [](std::string& token) {
         std::snprintf(GetAppContext()->m_modelCode, sizeof GetAppContext()->m_modelCode, "TB");
         std::snprintf(GetAppContext()->m_submodelCode, sizeof GetAppContext()->m_submodelCode, "STD_M12");
         return ParseLatestVersion(NAVI_SVAPI_VERSION_NEW("TB", "STD_M12", token), "").updateId == "244";
     }},
    {"map list", [](std::string& token) { return !ParseFileList(NAVI_SVAPI_FILE_LIST(1, "244", token)).empty(); }},
    {"firmware list", [](std::string& token) { return !ParseFileList(NAVI_SVAPI_FILE_LIST(0, "244", token)).empty(); }},
};

TEST_F(SessionRenewalTest, EveryCallLogsInAgainOnceAfterTheSessionIdledOut) {
    for (const CallCase& c : kCalls) {
        SCOPED_TRACE(c.name);
        Idle();
        std::string token = GetAppContext()->m_accessToken;
        const int before = SessionOpenings(idle_);
        EXPECT_TRUE(c.call(token));
        EXPECT_EQ(SessionOpenings(idle_), before + 1);
        EXPECT_TRUE(test::IsSessionToken(token));
        EXPECT_NE(token, GetAppContext()->m_accessToken) << "the caller's token is replaced";
        GetAppContext()->m_accessToken = token;
        // A session still in use is not opened again.
        EXPECT_TRUE(c.call(token));
        EXPECT_EQ(SessionOpenings(idle_), before + 1);
    }
    // The report takes the context's token and leaves the renewed one there.
    Idle();
    const std::string stale = GetAppContext()->m_accessToken;
    EXPECT_NE(NAVI_SVAPI_DOWNLOADED_RESULT(1, "I'm ok"), "");
    EXPECT_NE(GetAppContext()->m_accessToken, stale);
    EXPECT_EQ(g_messages, 0);
}

TEST_F(SessionRenewalTest, ARestartedServerWithAnotherKeyGetsANewSession) {
    test::TestServer restarted;  // its own random signing key
    UseServer(restarted);
    std::string token = first_;
    EXPECT_TRUE(kCalls[0].call(token));
    EXPECT_EQ(SessionOpenings(restarted), 1);
    EXPECT_NE(token, first_);
}

TEST_F(SessionRenewalTest, AFailedLogInEndsTheCallAsItWouldHaveEndedAndTriesOnlyOnce) {
    Idle();
    idle_.Fault("status=503@/update/v1/server/session*1");
    std::string token = first_;
    const int before = SessionOpenings(idle_);
    EXPECT_EQ(NAVI_SVAPI_MODEL_LIST(token), "");
    EXPECT_EQ(SessionOpenings(idle_), before + 1);
    EXPECT_EQ(token, first_) << "a failed log-in leaves the token alone";
    // A call without a session never logs in: there was nothing to lose.
    std::string none;
    EXPECT_EQ(NAVI_SVAPI_MODEL_LIST(none), "");
    EXPECT_EQ(SessionOpenings(idle_), before + 1);
    EXPECT_TRUE(none.empty());
}

// The downloader logs in again for a file and goes on from where the file stood.
TEST_F(SessionRenewalTest, TheDownloaderResumesAfterLoggingInAgain) {
    // The largest map file, fetched whole while the session lives, is the reference.
    FileListEntry entry;
    for (const FileListEntry& e : ParseFileList(NAVI_SVAPI_FILE_LIST(1, "244", first_)))
        if (e.size > entry.size) entry = e;
    ASSERT_GT(entry.size, kDownloadBlockSize + 1000u);
    const std::string path = MakeFileDownloadPath("244", true, entry.path);
    test::TempDir dir("norvale-renew");
    const std::string whole = dir / "whole.bin", local = dir / "part.bin";
    UI_HTTP_Downloader downloader;
    downloader.SetServer(idle_.http().c_str());
    downloader.SetSessionToken(first_);
    ASSERT_EQ(downloader.Download(path.c_str(), whole.c_str(), static_cast<std::uint32_t>(entry.size), 0, 0, 1),
              kDownloadDone);
    const std::string content = test::ReadFile(whole);
    ASSERT_EQ(content.size(), entry.size);
    test::WriteFile(local, content.substr(0, kDownloadBlockSize + 100));

    std::string handed;
    downloader.SetSessionRenewedHandler([&handed](const std::string& token) { handed = token; });
    Idle();
    const int before = SessionOpenings(idle_);
    ASSERT_EQ(downloader.Download(path.c_str(), local.c_str(), static_cast<std::uint32_t>(content.size()), 0, 0, 1),
              kDownloadDone);
    EXPECT_TRUE(test::ReadFile(local) == content) << "byte-identical";
    EXPECT_EQ(SessionOpenings(idle_), before + 1);
    EXPECT_TRUE(test::IsSessionToken(handed));
    const std::string last = idle_.LastRequest();
    EXPECT_NE(last.find("Range: bytes=" + std::to_string(kDownloadBlockSize) + "-"), std::string::npos) << last;
    EXPECT_NE(last.find("x-access-token: " + handed), std::string::npos);
    EXPECT_EQ(g_messages, 0);

    // With the log-in refused the download fails as a network failure, file kept.
    test::WriteFile(local, content.substr(0, kDownloadBlockSize));
    Idle();
    idle_.Fault("status=503@/update/v1/server/session*1");
    EXPECT_EQ(downloader.Download(path.c_str(), local.c_str(), static_cast<std::uint32_t>(content.size()), 0, 0, 1),
              kDownloadNetworkError);
    EXPECT_EQ(test::ReadFile(local), content.substr(0, kDownloadBlockSize));
    EXPECT_EQ(g_messages, 1);
}

}  // namespace
