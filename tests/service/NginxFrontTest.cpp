// Two norvale-server instances behind Debian's nginx on 127.0.0.1, configured as
// docs/SERVER.md shows: the client opens its session, fetches the file list and
// downloads a whole update through nginx, which serves the bytes itself (the servers
// hand them over with X-Accel-Redirect); one file is resumed from a partial copy.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "frame/AppContext.h"
#include "frame/StartupSettings.h"
#include "service/DownloadEvents.h"
#include "service/ServerAnswers.h"
#include "service/ServerApi.h"
#include "service/ServiceMessage.h"
#include "service/UI_HTTP_Downloader.h"
#include "tests/service/NginxProcess.h"
#include "tests/service/RawConnection.h"
#include "tests/service/ServerFixture.h"

namespace {

// nginx runs in the foreground as a single process, with its pid file and temporary paths under
// dir so no system directory is needed. The upstream spreads requests over both servers. The
// internal files location is only reachable through a server's X-Accel-Redirect and maps onto the
// data directory.
std::string Config(const std::string& dir, int port, const std::string& a, const std::string& b, const std::string& data) {
    return "daemon off;\nmaster_process off;\npid " + dir + "/nginx.pid;\nevents { worker_connections 512; }\n"
           "http {\n"
           "  access_log off;\n"
           "  client_body_temp_path " + dir + "/body;\n  proxy_temp_path " + dir + "/proxy;\n"
           "  fastcgi_temp_path " + dir + "/fastcgi;\n  uwsgi_temp_path " + dir + "/uwsgi;\n  scgi_temp_path " + dir + "/scgi;\n"
           "  upstream norvale {\n    server 127.0.0.1:" + test::PortOf(a) + ";\n    server 127.0.0.1:" + test::PortOf(b) +
           ";\n    keepalive 32;\n  }\n"
           "  limit_conn_zone $binary_remote_addr zone=perclient:10m;\n"
           "  server {\n"
           "    listen 127.0.0.1:" + std::to_string(port) + ";\n"
           "    limit_conn perclient 64;\n    client_max_body_size 64k;\n"
           "    client_header_timeout 10s;\n    client_body_timeout 10s;\n    send_timeout 20s;\n    keepalive_timeout 5s;\n"
           "    location / {\n      proxy_pass http://norvale;\n      proxy_http_version 1.1;\n"
           "      proxy_set_header Connection \"\";\n      proxy_set_header Host $http_host;\n    }\n"
           "    location /norvale-files/ {\n      internal;\n      alias " + data + "/;\n"
           "      default_type application/octet-stream;\n    }\n"
           "  }\n}\n";
}

// Accepts every service message without showing it and returns 1.
int QuietMessage(const char*, const char*, unsigned) { return 1; }

TEST(NginxFrontTest, AWholeUpdateComesThroughNginxAndResumes) {
    std::string nginx = test::NginxBinary();
    // The test is skipped when the binary is missing or "-v" fails.
    if (nginx.empty() || test::RunCommand(nginx + " -v 2>&1").exitCode != 0)
        GTEST_SKIP() << "nginx cannot run on this machine (scripts/install-deps installs Debian's nginx)";
    test::TempDir keys("norvale-key");
    // Both servers read the same key file, so a token opened through one is accepted by the other
    // when the upstream switches between them.
    test::WriteFile(keys / "token.key", std::string(40, 'n'));
    test::TestServer a({{"--accel-redirect", "/norvale-files", "--max-client-connections", "0", "--token-key-file",
                         keys / "token.key"}});
    // b serves a's data directory, so either server can answer for any file.
    test::TestServer b({{"--data", a.data(), "--accel-redirect", "/norvale-files", "--max-client-connections", "0",
                         "--token-key-file", keys / "token.key"}});
    // The data path is resolved to an absolute path with symlinks removed before it goes into the
    // alias directive.
    std::string data = std::filesystem::canonical(a.data()).string();
    int port = test::FreePort();
    std::string front = "127.0.0.1:" + std::to_string(port);
    test::Nginx proxy(nginx, [&](const std::string& dir) { return Config(dir, port, a.http(), b.http(), data); });
    // On failure, nginx's error log is printed to show why it never became ready.
    ASSERT_TRUE(proxy.WaitReady(front)) << proxy.ErrorLog();

    // A server alone gives no bytes of a file, only the hand-over.
    std::string direct = test::RunCommand("curl -s -D - -H 'x-access-token: " +
                                          ParseSessionToken(test::RunCommand("curl -s -d '{\"uuid\":\"n\"}' http://" + a.http() +
                                                                             "/update/v1/server/session").output) +
                                          "' 'http://" + a.http() +
                                          "/update/v1/updates/236/map/files/downloads?path=NAVI/VX/DATA/KOR/map_version.set'")
                             .output;
    EXPECT_NE(direct.find("X-Accel-Redirect: /norvale-files/updates/236/map/NAVI/VX/DATA/KOR/map_version.set\r\n"),
              std::string::npos)
        << direct;
    // The server's answer has the hand-over header and an empty body, so the file bytes must come
    // from nginx.
    EXPECT_EQ(direct.substr(direct.find("\r\n\r\n") + 4), "");

    g_useSsl = 0;
    SetServiceMessageHook(QuietMessage);
    AppContext* c = GetAppContext();
    c->m_serverUrl = front;
    // The session is opened through the proxy, so the token comes from whichever server nginx
    // picked.
    c->m_accessToken = ParseSessionToken(NAVI_SVAPI_SESSION_OPEN("nginx-e2e"));
    ASSERT_TRUE(test::IsSessionToken(c->m_accessToken));
    std::vector<FileListEntry> files = ParseFileList(NAVI_SVAPI_FILE_LIST(1, "236", c->m_accessToken));
    ASSERT_GT(files.size(), 10u);
    test::TempDir local("norvale-nginx-dl");
    UI_HTTP_Downloader downloader;
    downloader.SetServer(front.c_str());
    downloader.SetSessionToken(c->m_accessToken);
    const FileListEntry* largest = &files[0];
    for (const FileListEntry& f : files)
        if (f.size > largest->size) largest = &f;
    // The largest file must be bigger than one block, so that the partial copy leaves something to
    // resume.
    ASSERT_GT(largest->size, 40000u);
    std::string original = test::ReadFile(data + "/updates/236/map/" + largest->path);
    // Only the largest file gets a partial copy. Every other file starts from nothing, even though
    // all are downloaded with resume set.
    test::WriteFile(local / largest->path, original.substr(0, kDownloadBlockSize));  // an interrupted download
    for (const FileListEntry& f : files) {
        std::string target = local / f.path;
        std::filesystem::create_directories(std::filesystem::path(target).parent_path());  // the worker's part
        ASSERT_EQ(downloader.Download(MakeFileDownloadPath("236", true, f.path).c_str(), target.c_str(),
                                      static_cast<std::uint32_t>(f.size), static_cast<std::uint32_t>(f.size >> 32), 0, 1),
                  kDownloadDone)
            << f.path;
        // Each local file must match the server's copy byte for byte, including the resumed one.
        EXPECT_EQ(test::ReadFile(target), test::ReadFile(data + "/updates/236/map/" + f.path)) << f.path;
    }
    // The resumed file was asked for from where the partial copy ended, and both servers
    // took requests behind the proxy.
    std::string resumed = "Range: bytes=" + std::to_string(kDownloadBlockSize) + "-";
    bool sawResume = false;
    // The resumed request may have gone to either server, so both logs are searched.
    for (const std::string& raw : a.Requests()) sawResume |= raw.find(resumed) != std::string::npos;
    for (const std::string& raw : b.Requests()) sawResume |= raw.find(resumed) != std::string::npos;
    EXPECT_TRUE(sawResume);
    EXPECT_FALSE(a.Requests().empty());
    EXPECT_FALSE(b.Requests().empty());
    SetServiceMessageHook(nullptr);
}

}  // namespace
