// The reference server against clients that try to take it down or out of its folder.
#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "tests/service/RawConnection.h"
#include "tests/service/ServerFixture.h"

namespace {

namespace fs = std::filesystem;

std::string OpenSession(const std::string& hostPort) {
    std::string answer = test::RunCommand("curl -s -m 5 -X POST -d '{\"uuid\":\"defence\",\"version\":\"1\"}' http://" +
                                          hostPort + "/update/v1/server/session")
                             .output;
    Json::Value value;
    std::istringstream in(answer);
    Json::CharReaderBuilder builder;
    std::string errors;
    Json::parseFromStream(builder, in, &value, &errors);
    return value["x-access-token"].asString();
}

// The status of a GET (with a token when given); 0 when there was no answer within 5 s.
int StatusOfGet(const std::string& url, const std::string& token = {}) {
    std::string header = token.empty() ? std::string() : " -H 'x-access-token: " + token + "'";
    return std::atoi(test::RunCommand("curl -s -m 5 -o /dev/null -w '%{http_code}'" + header + " '" + url + "'").output.c_str());
}

std::string Get(const std::string& path, const std::string& extraHead = {}) {
    return "GET " + path + " HTTP/1.1\r\nHost: t\r\n" + extraHead + "\r\n";
}

long ResidentKiB(pid_t pid) {
    std::string status = test::ReadFile("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find("VmRSS:");
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6);
}

std::string BodyOf(const std::string& answer) { return answer.substr(answer.find("\r\n\r\n") + 4); }

TEST(ServerDefence, SlowAndIdleClientsDoNotStarveOthers) {
    test::TestServer server({{"--read-timeout", "2", "--keep-alive-timeout", "1", "--write-timeout", "2",
                              "--max-client-connections", "0"}});
    test::WriteFile(server.data() + "/images/big.png", std::string(16 << 20, 'b'));
    std::vector<std::unique_ptr<test::RawConnection>> dribblers, idle, tls, slowReaders;
    for (int i = 0; i < 30; ++i) {
        dribblers.push_back(std::make_unique<test::RawConnection>(server.http()));
        dribblers.back()->Send("GET /update/v1/model/list HTTP/1.1\r\nHo");
        idle.push_back(std::make_unique<test::RawConnection>(server.http()));
    }
    for (int i = 0; i < 10; ++i) {
        tls.push_back(std::make_unique<test::RawConnection>(server.https()));
        tls.back()->Send(std::string("\x16\x03\x01\x02\x00\x01", 6));  // the start of a ClientHello
    }
    for (int i = 0; i < 20; ++i) {
        slowReaders.push_back(std::make_unique<test::RawConnection>(server.http()));
        slowReaders.back()->Send(Get("/images/big.png"));
    }
    // Meanwhile everybody else is served as usual.
    for (int i = 0; i < 20; ++i) {
        std::string token = OpenSession(server.http());
        ASSERT_TRUE(test::IsSessionToken(token)) << i;
        EXPECT_EQ(StatusOfGet("http://" + server.http() + "/update/v1/model/list", token), 200);
    }
    EXPECT_EQ(test::RunCommand("curl -s -m 5 -o /dev/null -w '%{http_code}' --cacert " +
                               test::TestCertificates::Get().caFile + " https://" + server.https() + "/guide/update_car.html")
                  .output,
              "200");
    // And each of them is let go after its time-out.
    for (auto& c : dribblers) {
        std::string answer = c->Read(6000);
        EXPECT_TRUE(answer.empty() || test::StatusOf(answer) == 408) << answer;
        EXPECT_TRUE(c->ClosedByPeer(6000));
    }
    for (auto* group : {&idle, &tls}) {
        for (auto& c : *group) EXPECT_TRUE(c->ClosedByPeer(6000));
    }
    // A loopback receiver that reads nothing still takes a little now and then (the kernel
    // compacts its queue), which counts as progress; give every slow reader time to come
    // to a full stop and pass the write time-out before the first one is read.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    for (auto& c : slowReaders) {
        // Not reading for longer than the write time-out: the answer is cut short.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        std::string received = c->Read(3000, 64 << 20);
        EXPECT_LT(received.size(), 16u << 20);
        EXPECT_TRUE(c->ClosedByPeer(3000));
    }
}

TEST(ServerDefence, OneClientHoldsAtMostItsShareOfConnections) {
    test::TestServer server({{"--max-client-connections", "3"}});
    std::vector<std::unique_ptr<test::RawConnection>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<test::RawConnection>(server.http()));
        ASSERT_TRUE(held.back()->Send(Get("/guide/update_car.html")));
        EXPECT_EQ(test::StatusOf(held.back()->ReadAnswer()), 200);
    }
    test::RawConnection fourth(server.http());
    fourth.Send(Get("/guide/update_car.html"));
    EXPECT_EQ(test::StatusOf(fourth.ReadAnswer()), 503);
    EXPECT_TRUE(fourth.ClosedByPeer());
    held.pop_back();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    test::RawConnection again(server.http());
    again.Send(Get("/guide/update_car.html"));
    EXPECT_EQ(test::StatusOf(again.ReadAnswer()), 200);
}

TEST(ServerDefence, OversizedRequestsAreRefusedWithoutBufferingThem) {
    test::TestServer server;
    std::string token = OpenSession(server.http());
    std::string report = "{\"message\":\"" + std::string(60 << 10, 'm') + "\"}";
    std::string hugeReport = "{\"message\":\"" + std::string(100 << 10, 'm') + "\"}";
    auto post = [&](const std::string& path, const std::string& body) {
        return "POST " + path + " HTTP/1.1\r\nHost: t\r\nx-access-token: " + token + "\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    std::string manyFields;
    for (int i = 0; i < 200; ++i) manyFields += "X-Filler-" + std::to_string(i) + ": " + std::string(80, 'f') + "\r\n";
    std::string chunks = "POST /nowhere HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 512; ++i) chunks += "1000\r\n" + std::string(4096, 'c') + "\r\n";
    struct Case {
        const char* name;
        std::string request;
        int status;
    } cases[] = {
        {"1.5 GB session body", "POST /update/v1/server/session HTTP/1.1\r\nHost: t\r\nContent-Length: 1500000000\r\n\r\n" +
                                    std::string(1 << 20, 'x'),
         413},
        {"2 MiB chunked to an unknown path", chunks, 413},
        {"200 header fields", Get("/guide/update_car.html", manyFields), 431},
        {"a 40 KiB header field", Get("/guide/update_car.html", "X-Big: " + std::string(40 << 10, 'h') + "\r\n"), 431},
        {"a 10 KiB request line", Get("/guide/" + std::string(10 << 10, 'p')), 414},
        {"a 100 KiB report", post("/update/v1/server/session/status", hugeReport), 413},
        {"a GET body of 1 MiB", "GET /update/v1/downloader/latest HTTP/1.1\r\nHost: t\r\nContent-Length: 1048576\r\n\r\n",
         413},
        {"a 60 KiB report", post("/update/v1/server/session/status", report), 200},
    };
    for (const Case& c : cases) {
        test::RawConnection connection(server.http());
        connection.Send(c.request, 1000);  // the server may stop taking it
        std::string answer = connection.ReadAnswer();
        EXPECT_EQ(test::StatusOf(answer), c.status) << c.name << ": " << answer.substr(0, 200);
        if (c.status != 200) {
            EXPECT_TRUE(connection.ClosedByPeer()) << c.name;
        }
    }
    EXPECT_LT(ResidentKiB(server.pid()), 256 * 1024);
}

TEST(ServerDefence, RangesFollowTheStandard) {
    test::TestServer server;
    std::string content;
    for (int i = 0; i < 1000; ++i) content += static_cast<char>('a' + i % 26);
    test::WriteFile(server.data() + "/images/r.bin", content);
    struct Case {
        const char* range;
        int status;
        std::string contentRange;
        size_t first, size;
    } cases[] = {
        {"bytes=5-9", 206, "bytes 5-9/1000", 5, 5},
        {"bytes=990-5000", 206, "bytes 990-999/1000", 990, 10},  // an end past the file is cut
        {"bytes=-10", 206, "bytes 990-999/1000", 990, 10},       // the last ten bytes
        {"bytes=-5000", 206, "bytes 0-999/1000", 0, 1000},
        {"bytes=10-5", 200, "", 0, 1000},  // reversed: ignored
        {"bytes=abc", 200, "", 0, 1000},   // unreadable: ignored
        {"bytes=0-1,5-6", 200, "", 0, 1000},
        {"bytes=1000-", 416, "bytes */1000", 0, 0},
        {"bytes=-0", 416, "bytes */1000", 0, 0},
    };
    for (const Case& c : cases) {
        test::RawConnection connection(server.http());
        connection.Send(Get("/images/r.bin", std::string("Range: ") + c.range + "\r\n"));
        std::string answer = connection.ReadAnswer();
        EXPECT_EQ(test::StatusOf(answer), c.status) << c.range;
        if (!c.contentRange.empty()) {
            EXPECT_NE(answer.find("Content-Range: " + c.contentRange + "\r\n"), std::string::npos) << c.range;
        }
        EXPECT_EQ(BodyOf(answer), content.substr(c.first, c.size)) << c.range;
    }
    // The body of a GET with an unreadable Range is read as its body, not as the next request.
    std::string smuggled = Get("/guide/update_car.html");
    test::RawConnection connection(server.http());
    connection.Send("GET /images/r.bin HTTP/1.1\r\nHost: t\r\nRange: bytes=x\r\nContent-Length: " +
                    std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled + Get("/images/none.png"));
    std::string first = connection.ReadAnswer();
    EXPECT_EQ(test::StatusOf(first), 200);
    EXPECT_EQ(BodyOf(first), content);
    EXPECT_EQ(test::StatusOf(connection.ReadAnswer()), 404);
}

TEST(ServerDefence, TheDataFolderIsAJail) {
    test::TestServer server;
    const std::string data = server.data();
    const std::string map = data + "/updates/236/map";
    fs::create_symlink("/etc/passwd", data + "/images/passwd.png");
    fs::create_symlink("/etc/passwd", map + "/leak.dat");
    fs::create_directory_symlink("/etc", map + "/etc");
    fs::create_directory_symlink(".", map + "/loop");
    std::string shared(5000, 's');
    test::WriteFile(data + "/shared/part_1.dat", shared);
    fs::create_symlink("../../../../shared/part_1.dat", map + "/NAVI/part_1.dat");
    ASSERT_TRUE(fs::is_regular_file(map + "/NAVI/part_1.dat"));

    std::string base = "http://" + server.http();
    EXPECT_EQ(StatusOfGet(base + "/images/passwd.png"), 404);
    std::string token = OpenSession(server.http());
    std::string list = test::RunCommand("curl -s -m 5 -H 'x-access-token: " + token + "' " + base +
                                        "/update/v1/updates/236/map/files")
                           .output;
    EXPECT_EQ(list.find("leak.dat"), std::string::npos);
    EXPECT_EQ(list.find("etc/"), std::string::npos);
    EXPECT_EQ(list.find("loop/"), std::string::npos);
    EXPECT_EQ(list.find(".."), std::string::npos);
    EXPECT_NE(list.find("\"path\" : \"NAVI/part_1.dat\""), std::string::npos) << list.substr(0, 400);
    std::string download = base + "/update/v1/updates/236/map/files/downloads?path=";
    EXPECT_EQ(StatusOfGet(download + "leak.dat", token), 404);
    EXPECT_EQ(StatusOfGet(download + "etc/passwd", token), 404);
    EXPECT_EQ(test::RunCommand("curl -s -m 5 -H 'x-access-token: " + token + "' '" + download + "NAVI/part_1.dat'").output,
              shared);
}

TEST(ServerDefence, SessionsExpireAndTokensAreVerifiedByEveryInstance) {
    test::TempDir keys("norvale-key");
    test::WriteFile(keys / "token.key", std::string(48, 'k'));
    test::WriteFile(keys / "other.key", std::string(48, 'o'));
    std::vector<std::string> shared = {"--token-key-file", keys / "token.key", "--session-idle", "3"};
    test::TestServer a({shared}), b({shared});
    test::TestServer stranger({{"--token-key-file", keys / "other.key"}});
    test::TestServer shortLived({{"--session-lifetime", "2"}});
    auto models = [](const test::TestServer& s, const std::string& token) {
        return StatusOfGet("http://" + s.http() + "/update/v1/model/list", token);
    };
    std::string token = OpenSession(a.http());
    EXPECT_EQ(models(a, token), 200);
    EXPECT_EQ(models(b, token), 200);  // no shared memory needed
    EXPECT_EQ(models(stranger, token), 401);
    std::string forged = token;
    forged.back() = forged.back() == '0' ? '1' : '0';
    EXPECT_EQ(models(a, forged), 401);
    std::string extended = token;
    extended[41] = '9';  // a later expiry, same signature
    EXPECT_EQ(models(a, extended), 401);

    // `token` is used again after every step or two: a loaded machine can take a second
    // or more per curl run, and the session must not idle out between its uses.
    std::string lasting = OpenSession(shortLived.http());
    EXPECT_EQ(models(a, token), 200);
    std::string idle = OpenSession(a.http());
    auto idleSince = std::chrono::steady_clock::now();
    EXPECT_EQ(models(a, token), 200);
    std::string deleted = OpenSession(a.http());
    EXPECT_EQ(test::RunCommand("curl -s -m 5 -o /dev/null -w '%{http_code}' -X POST -H 'X-HTTP-Method-Override:DELETE' "
                               "-H 'x-access-token: " + deleted + "' http://" + a.http() + "/update/v1/server/session")
                  .output,
              "200");
    EXPECT_EQ(models(a, token), 200);
    EXPECT_EQ(models(a, deleted), 401);
    // In use (at most a second apart): stays open past the idle time. Times are counted
    // in whole seconds, hence the margins.
    while (std::chrono::steady_clock::now() - idleSince < std::chrono::milliseconds(6200)) {
        EXPECT_EQ(models(a, token), 200);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    EXPECT_EQ(models(a, idle), 401);              // unused for more than 6 s
    EXPECT_EQ(models(shortLived, lasting), 401);  // past its lifetime
}

// Anyone may open sessions: one client address keeps at most its share, all of them
// together a bounded number, and past a bound the least recently used session ends.
TEST(ServerDefence, SessionsAreBoundedPerClientAndInAll) {
    test::TestServer server({{"--max-client-sessions", "3", "--max-sessions", "5"}});
    // A second client address on the loopback network.
    const std::string other = "--interface 127.0.0.2 ";
    auto open = [&](const std::string& from) {
        std::string answer = test::RunCommand("curl -s -m 5 " + from + "-X POST -d '{\"uuid\":\"many\"}' http://" +
                                              server.http() + "/update/v1/server/session")
                                 .output;
        size_t at = answer.find("\"x-access-token\" : \"");
        return at == std::string::npos ? std::string() : answer.substr(at + 20, answer.find('"', at + 20) - at - 20);
    };
    auto models = [&](const std::string& token) {
        return StatusOfGet("http://" + server.http() + "/update/v1/model/list", token);
    };
    std::string a1 = open(""), a2 = open(""), a3 = open("");
    ASSERT_FALSE(a3.empty());
    EXPECT_EQ(models(a1), 200);  // a2 is now this client's least recently used
    std::string a4 = open("");
    struct Case {
        const char* name;
        const std::string& token;
        int status;
    };
    for (const Case& c : {Case{"a2 (ended for a4)", a2, 401}, Case{"a1", a1, 200}, Case{"a3", a3, 200},
                          Case{"a4", a4, 200}})
        EXPECT_EQ(models(c.token), c.status) << c.name;

    // In use now, least recently first: a1, a3, a4. Two sessions of another client
    // fill the server; a third ends a1, whoever it belongs to.
    std::string b1 = open(other), b2 = open(other), b3 = open(other);
    ASSERT_FALSE(b3.empty());
    for (const Case& c : {Case{"a1 (ended for b3)", a1, 401}, Case{"a3", a3, 200}, Case{"a4", a4, 200},
                          Case{"b1", b1, 200}, Case{"b2", b2, 200}, Case{"b3", b3, 200}})
        EXPECT_EQ(models(c.token), c.status) << c.name;
}

// Posts the result report in `file` and returns the HTTP status.
std::string PostReport(const test::TestServer& server, const std::string& token, const std::string& file) {
    return test::RunCommand("curl -s -m 5 -o /dev/null -w '%{http_code}' -X POST -H 'x-access-token: " + token +
                            "' -H 'Content-Type: application/json' --data-binary @" + file + " http://" + server.http() +
                            "/update/v1/server/session/status")
        .output;
}

TEST(ServerDefence, ReportsAreWholeLinesRotatedBySize) {
    test::TestServer server({{"--report-max-size", "1", "--report-keep", "2"}});
    std::string token = OpenSession(server.http());
    test::TempDir dir("norvale-report");
    for (int i = 0; i < 40; ++i) {
        test::WriteFile(dir / "r.json", "{\"result\":" + std::to_string(i) + ",\"message\":\"" + std::string(50000, 'r') + "\"}");
        ASSERT_EQ(PostReport(server, token, dir / "r.json"), "200");
    }
    std::vector<int> results;
    for (const char* name : {"/reports.jsonl.2", "/reports.jsonl.1", "/reports.jsonl"}) {
        std::string path = server.data() + name;
        ASSERT_TRUE(fs::exists(path)) << name;
        EXPECT_LE(fs::file_size(path), 1u << 20);
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            Json::Value value;
            std::istringstream text(line);
            Json::CharReaderBuilder builder;
            std::string errors;
            ASSERT_TRUE(Json::parseFromStream(builder, text, &value, &errors)) << name;
            results.push_back(value["report"]["result"].asInt());
        }
    }
    EXPECT_FALSE(fs::exists(server.data() + "/reports.jsonl.3"));
    // The newest reports, in order; the oldest went with the dropped file.
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.back(), 39);
    for (size_t i = 1; i < results.size(); ++i) EXPECT_EQ(results[i], results[i - 1] + 1);
}

// A service keeps its reports outside the data folder, which it then only reads.
TEST(ServerDefence, ReportsGoToTheirOwnFolderWhenOneIsNamed) {
    test::TempDir reports("norvale-reports");
    test::TestServer server({{"--reports", reports.path(), "--report-max-size", "1", "--report-keep", "1"}});
    std::string token = OpenSession(server.http());
    test::WriteFile(reports / "r.json", "{\"result\":1,\"message\":\"" + std::string(50000, 'r') + "\"}");
    for (int i = 0; i < 12; ++i) ASSERT_EQ(PostReport(server, token, reports / "r.json"), "200");
    EXPECT_TRUE(fs::exists(reports / "reports.jsonl"));
    EXPECT_TRUE(fs::exists(reports / "reports.jsonl.1"));  // rotated beside it
    EXPECT_FALSE(fs::exists(server.data() + "/reports.jsonl"));

    // A folder that is not there stops the start, rather than every report later.
    test::CommandResult missing = test::RunCommand(test::ServerBinary() + " --data " + server.data() +
                                                   " --port 0 --reports " + (reports / "none") + " 2>&1");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.output.find("no report folder"), std::string::npos) << missing.output;
}

TEST(ServerDefence, KeptAliveConnectionsServeRequestAfterRequest) {
    test::TestServer server;
    test::RawConnection connection(server.http());
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(connection.Send(Get("/guide/update_car.html"))) << i;
        ASSERT_EQ(test::StatusOf(connection.ReadAnswer()), 200) << i;
    }
}

}  // namespace
