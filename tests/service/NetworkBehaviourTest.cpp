/*
 * Checks how every kind of transfer reacts to a stop request, to time limits, to oversized
 * answers, to redirects, to an https-to-http redirect and to unusable ranged answers on a resume.
 * The fixture starts a ScriptedServer and points a UI_HTTP_Downloader at it with a session token.
 * It also gives each test a temporary target file and records every service message shown to the
 * user. Each test registers its own handlers on the server before making requests. TearDown
 * removes the message hook and restores default network limits, so no test leaks its settings into
 * the next.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "frame/AppContext.h"
#include "frame/StartupSettings.h"
#include "frame/StopCondition.h"
#include "platform/Files.h"
#include "service/CurlEasy.h"
#include "service/HttpRequest.h"
#include "service/ServiceMessage.h"
#include "service/UI_HTTP_Downloader.h"
#include "tests/TestSupport.h"
#include "tests/service/ScriptedServer.h"
#include "tests/service/ServerFixture.h"

using namespace std::chrono;

namespace {

// Elapsed whole milliseconds on the steady clock, so timings are not affected if the wall clock is
// changed.
long long MsSince(steady_clock::time_point start) { return duration_cast<milliseconds>(steady_clock::now() - start).count(); }

std::string Pattern(size_t size) {
    std::string data(size, '\0');
    // i * 7 % 23 groups as (i * 7) % 23, and the i / 977 term shifts the cycle. For example, i =
    // 977 gives 6839 % 23 = 8 plus 1, so 'j'. Every byte stays between 'a' and 'x', and a
    // misplaced block shows up in a comparison.
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>('a' + i * 7 % 23 + i / 977 % 3);
    return data;
}

// Serves `data` at `path`, honouring "Range: bytes=N-" with a 206.
void ServeFile(test::ScriptedServer& server, const std::string& path, const std::string& data) {
    server.server().Get(path, [data](const httplib::Request& req, httplib::Response& res) {
        unsigned long long from = 0;
        const std::string range = req.get_header_value("Range");
        // Only a start inside the data gets a 206. For 50000 bytes, "bytes=40960-" gives "bytes
        // 40960-49999/50000" and 9040 bytes. A start of 0, a start at or past the end, or no Range
        // header at all gives the whole file with status 200.
        if (std::sscanf(range.c_str(), "bytes=%llu-", &from) == 1 && from > 0 && from < data.size()) {
            res.status = 206;
            res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(data.size() - 1) +
                                                "/" + std::to_string(data.size()));
            res.set_content(data.substr(from), "application/octet-stream");
        } else {
            res.set_content(data, "application/octet-stream");
        }
    });
}

class NetworkBehaviourTest : public ::testing::Test {
public:
    // Plain http is forced, because one test switches g_useSsl to 1.
    void SetUp() override {
        g_useSsl = 0;
        messages_.clear();
        // The hook returns 1 and keeps only the text, so a test can count the messages a user
        // would have seen.
        SetServiceMessageHook([this](const char* text, const char*, unsigned) {
            messages_.push_back(text);
            return 1;
        });
        downloader_.SetServer(server_.address().c_str());
        // The token is stored both in the app context and on the downloader, so API calls and file
        // downloads carry the same value.
        GetAppContext()->m_accessToken = "secret-token";
        downloader_.SetSessionToken(GetAppContext()->m_accessToken);
    }
    void TearDown() override {
        SetServiceMessageHook(nullptr);
        // Limits are global, and tests that change them rely on this reset running even after an
        // assertion fails.
        SetNetworkLimits(NetworkLimits{});
    }
    std::string Url(const std::string& path) const { return "http://" + server_.address() + path; }
    // The 64-bit size is split into low and high 32-bit words. For example, 100000 gives 100000
    // and 0.
    int Download(const std::string& path, std::uint64_t size, int resume) {
        return downloader_.Download(path.c_str(), local_.c_str(), static_cast<std::uint32_t>(size),
                                    static_cast<std::uint32_t>(size >> 32), 0, resume);
    }

    test::ScriptedServer server_;
    UI_HTTP_Downloader downloader_;
    test::TempDir dir_{"norvale-net"};
    // Members are initialised in declaration order, so dir_ exists before its path is used here.
    std::string local_ = dir_.path() + "/file.bin";
    std::vector<std::string> messages_;
};

}  // namespace

// Every kind of transfer, made on a worker whose stop is then requested while the
// server stays silent, ends within a tenth of a second; the downloader then reports a
// stop, not a network failure.
TEST_F(NetworkBehaviourTest, AStopEndsEveryTransferWithinATenthOfASecond) {
    // Every GET and POST blocks in Hold, so no answer can arrive before the stop is requested.
    server_.server().Get(".*", [this](const httplib::Request&, httplib::Response& res) {
        server_.Hold();
        res.set_content("late", "text/plain");
    });
    server_.server().Post(".*", [this](const httplib::Request&, httplib::Response& res) {
        server_.Hold();
        res.set_content("late", "text/plain");
    });
    struct Case {
        const char* name;
        std::function<bool(NetworkBehaviourTest&)> run;  // true when it ended as stopped
    };
    const Case cases[] = {
        {"HttpRequest", [](NetworkBehaviourTest& t) { return HttpRequest(t.Url("/api"), "", "", "{}", kVerbPost).empty(); }},
        {"DownloadToMemory",
         [](NetworkBehaviourTest& t) {
             std::size_t count = 0;
             return DownloadToMemory(t.Url("/picture.png"), count) == nullptr;
         }},
        // The downloader watches the stop it is given, not its thread's.
        {"Download",
         [](NetworkBehaviourTest& t) {
             DownloadControl control;
             // Current() is read on the worker after ScopedThreadStop has installed the source's
             // condition, so the downloader gets the stop that this test requests.
             control.stop = StopCondition::Current();
             UI_HTTP_Downloader downloader(control);
             downloader.SetServer(t.server_.address().c_str());
             return downloader.Download("file.bin", t.local_.c_str(), 1000, 0, 0, 0) == kDownloadStoppedResult;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StopSource source;
        std::atomic<bool> stopped{false};
        std::thread worker([&] {
            // The source's condition is installed for the lambda's whole run, which is what
            // HttpRequest and DownloadToMemory watch.
            ScopedThreadStop scope(source.Condition());
            stopped = c.run(*this);
        });
        // The 300 ms wait lets the request reach the server and block before the stop is sent.
        std::this_thread::sleep_for(milliseconds(300));
        const auto stopAt = steady_clock::now();
        source.RequestStop();
        worker.join();
        const long long took = MsSince(stopAt);
        // The bound is multiplied by test::kTimeScale, so slower test setups get proportionally
        // more time.
        EXPECT_LT(took, 100 * test::kTimeScale) << "ended " << took << " ms after the stop";
        EXPECT_TRUE(stopped);
    }
    // Ending on a stop shows the user nothing, for all three kinds of transfer.
    EXPECT_TRUE(messages_.empty());
}

// An API call ends after its overall limit against a silent server; a file download
// that keeps receiving runs past it.
TEST_F(NetworkBehaviourTest, AnApiCallHasAnOverallTimeLimitAFileDownloadDoesNot) {
    NetworkLimits limits;
    // Only the API limit is shortened, and every other limit keeps its default.
    limits.apiSeconds = 1;
    SetNetworkLimits(limits);
    server_.server().Post("/api", [this](const httplib::Request&, httplib::Response& res) {
        server_.Hold();
        res.set_content("late", "text/plain");
    });
    // 30 chunks of 20480 bytes, each sent after a 100 ms sleep, take about 3 seconds, well past
    // the 1-second API limit.
    const std::string data = Pattern(30 * 20480);
    server_.server().Get("/slow.bin", [data](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(data.size(), "application/octet-stream",
                                 [data](size_t offset, size_t, httplib::DataSink& sink) {
                                     std::this_thread::sleep_for(milliseconds(100));
                                     const size_t n = std::min<size_t>(20480, data.size() - offset);
                                     return sink.write(data.data() + offset, n);
                                 });
    });
    auto start = steady_clock::now();
    EXPECT_EQ(HttpRequest(Url("/api"), "", "", "{}", kVerbPost), "");
    // The window of 900 to 2500 ms shows the call ended on its limit and did not run until the
    // server finished holding.
    EXPECT_GE(MsSince(start), 900);
    EXPECT_LT(MsSince(start), 2500);
    start = steady_clock::now();
    EXPECT_EQ(Download("slow.bin", data.size(), 0), kDownloadDone);
    // The download runs past 2 seconds without failing, because its bytes keep arriving.
    EXPECT_GE(MsSince(start), 2000);
    EXPECT_TRUE(test::ReadFile(local_) == data);
}

// An answer longer than the parser takes is cut off as it arrives instead of being held
// whole: the server gets to send little more than the limit.
TEST_F(NetworkBehaviourTest, AnApiAnswerIsCutOffOnceItPassesTheParserLimit) {
    std::atomic<size_t> sent{0};
    server_.server().Get("/models", [&sent](const httplib::Request&, httplib::Response& res) {
        // No length is given, so the answer is chunked, and each call writes 1 MiB of spaces until
        // 200 MiB have been sent.
        res.set_chunked_content_provider("application/json", [&sent](size_t, httplib::DataSink& sink) {
            static const std::string chunk(1 << 20, ' ');
            if (sent >= 200u << 20) {
                sink.done();
                return true;
            }
            sent += chunk.size();
            return sink.write(chunk.data(), chunk.size());
        });
    });
    EXPECT_EQ(HttpRequest(Url("/models"), "", "", "", kVerbGet), "");
    // Less than 40 MiB sent shows the client dropped the connection early and did not read all 200
    // MiB.
    EXPECT_LT(sent.load(), 40u << 20);
}

// Redirects are followed for API calls, pictures and files, at most five times, and the
// access token goes only to the host it was issued for.
TEST_F(NetworkBehaviourTest, RedirectsAreFollowedAndTheTokenStaysWithItsHost) {
    const std::string data = Pattern(50000);
    ServeFile(server_, "/files/new.bin", data);
    server_.server().Get("/api/new", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    server_.server().Get("/files/old.bin", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/files/new.bin"); });
    server_.server().Get("/api/old", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/api/new"); });
    // The same port under another host name counts as a different host, so the token must not
    // follow this redirect.
    const std::string otherHost = "http://localhost:" + std::to_string(server_.port()) + "/api/new";
    server_.server().Get("/api/away", [otherHost](const httplib::Request&, httplib::Response& res) { res.set_redirect(otherHost); });
    server_.server().Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });

    EXPECT_EQ(HttpRequest(Url("/api/old"), "", "x-access-token: secret-token\r\n", "", kVerbGet), "ok");
    std::size_t count = 0;
    auto picture = DownloadToMemory(Url("/files/old.bin"), count);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(std::string(reinterpret_cast<char*>(picture.get()), count) == data);
    EXPECT_EQ(Download("files/old.bin", data.size(), 0), kDownloadDone);
    EXPECT_TRUE(test::ReadFile(local_) == data);

    // Seen seems to return at most the given number of recorded requests. Here that is 6: each of
    // the three fetches above made one request that was redirected and one that was not.
    size_t before = server_.Seen(6).size();  // the three redirected requests above
    EXPECT_EQ(HttpRequest(Url("/api/away"), "", "x-access-token: secret-token\r\n", "", kVerbGet), "ok");
    // Asking for exactly two more requests waits for the away request and the moved one.
    auto seen = server_.Seen(before + 2);
    ASSERT_EQ(seen.size(), before + 2);
    // The two requests come on two connections, so the server may record them in either order.
    const bool awayFirst = seen[before].path == "/api/away";
    const httplib::Request& away = seen[awayFirst ? before : before + 1];
    const httplib::Request& moved = seen[awayFirst ? before + 1 : before];
    EXPECT_EQ(away.path, "/api/away");
    EXPECT_EQ(moved.path, "/api/new");
    EXPECT_EQ(away.get_header_value("x-access-token"), "secret-token");
    EXPECT_FALSE(moved.has_header("x-access-token"));

    before = seen.size();
    EXPECT_EQ(HttpRequest(Url("/loop"), "", "", "", kVerbGet), "");
    // With five redirects allowed, /loop is asked for six times. Asking Seen for one more than
    // that shows that no seventh request ever arrives.
    EXPECT_EQ(server_.Seen(before + 1 + kMaxRedirects + 1).size(), before + 1 + kMaxRedirects);
}

// A redirect from https to http is refused for API calls, pictures and files: the
// transfer fails and the plain URL is never asked for. Another https URL on the same
// server is still followed.
TEST_F(NetworkBehaviourTest, HttpsIsNeverDowngradedToHttpOnARedirect) {
    // A separate server that offers both http and https, needed because the redirect targets must
    // use both schemes.
    test::TestServer server;
    test::WriteFile(server.data() + "/guide/target.txt", "ok");
    g_useSsl = 1;
    // File downloads also start on https here, so each kind begins from the same scheme.
    downloader_.SetServer(server.https().c_str());
    struct Kind {
        const char* name;
        bool tellsTheUser;  // a failed file download shows the network message
        std::function<bool(NetworkBehaviourTest&, const std::string& url, const std::string& path)> fetch;  // true: got "ok"
    };
    const Kind kinds[] = {
        {"api", false, [](NetworkBehaviourTest&, const std::string& url, const std::string&) {
             return HttpRequest(url, "", "x-access-token: secret-token\r\n", "", kVerbGet) == "ok";
         }},
        {"picture", false, [](NetworkBehaviourTest&, const std::string& url, const std::string&) {
             std::size_t count = 0;
             auto data = DownloadToMemory(url, count);
             return data && std::string(reinterpret_cast<char*>(data.get()), count) == "ok";
         }},
        {"file", true, [](NetworkBehaviourTest& t, const std::string&, const std::string& path) {
             std::remove(t.local_.c_str());
             return t.Download(path, 2, 0) == kDownloadDone && test::ReadFile(t.local_) == "ok";
         }},
    };
    const struct {
        const char* scheme;
        const std::string& address;
        bool followed;
    } targets[] = {{"http", server.http(), false}, {"https", server.https(), true}};
    // Each marker ends in a space, so it only matches a request target that ends exactly there in
    // the request line.
    auto asked = [&server](const std::string& marker) {
        int n = 0;
        for (const std::string& request : server.Requests()) n += request.find(marker) != std::string::npos;
        return n;
    };
    for (const auto& target : targets) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(kind.name) + " to " + target.scheme);
            const std::string tag = std::string(target.scheme) + "-" + kind.name;
            const std::string path = "guide/moved-" + tag;
            // The fault redirects one request for this tag's path. For example, tag "http-file"
            // moves "/guide/moved-http-file" to the plain http target.
            server.Fault("redirect=" + std::string(target.scheme) + "://" + target.address + "/guide/target.txt?from=" + tag +
                         "@/" + path + "*1");
            messages_.clear();
            // Every fetch starts from an https URL, so only the target's scheme differs between
            // the two rounds.
            EXPECT_EQ(kind.fetch(*this, "https://" + server.https() + "/" + path, path), target.followed);
            EXPECT_EQ(asked("/" + path + " "), 1);
            EXPECT_EQ(asked("/guide/target.txt?from=" + tag + " "), target.followed ? 1 : 0);
            // Only a refused file download shows the network message, and API and picture failures
            // stay silent.
            EXPECT_EQ(messages_.size(), kind.tellsTheUser && !target.followed ? 1u : 0u);
        }
    }
}

// A resume answered with a range the downloader cannot use fails once and empties the
// partial file, so the next attempt asks for the whole file and completes; a server
// error or a refused login keeps the partial file, which the next attempt continues; a
// 206 that starts at 0 is the whole file at once.
TEST_F(NetworkBehaviourTest, AnUnusableRangedAnswerNeverBlocksTheNextAttempt) {
    const std::string data = Pattern(100000);
    const std::string size = std::to_string(data.size());
    // Builds a raw HTTP/1.1 answer with an exact Content-Length, and closes the connection so each
    // attempt needs a new one.
    auto answer = [](const std::string& status, const std::string& headers, const std::string& body) {
        return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n" + headers + "\r\n" + body;
    };
    enum Outcome { kEmptied, kKept, kCompletes };
    struct Case {
        const char* name;
        std::string firstAnswer;
        Outcome outcome;
    };
    // The partial copy holds 40960 bytes. Answers that do not continue from there empty the file,
    // and answers that are plain failures keep it.
    const Case cases[] = {
        {"206 at another offset",
         answer("206 Partial Content", "Content-Range: bytes 10-99999/" + size + "\r\n", data.substr(10)), kEmptied},
        {"206 without a range", answer("206 Partial Content", "", data.substr(40960)), kEmptied},
        {"416 for a file that is not complete", answer("416 Range Not Satisfiable", "Content-Range: bytes */" + size + "\r\n", ""),
         kEmptied},
        {"500", answer("500 Internal Server Error", "", "{}"), kKept},
        {"401", answer("401 Unauthorized", "", "{}"), kKept},
        {"206 from 0", answer("206 Partial Content", "Content-Range: bytes 0-99999/" + size + "\r\n", data), kCompletes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first answer is the case's; later ones serve the range asked for.
        std::atomic<int> requests{0};
        // The first request gets the case's answer. Later requests get 200 with the whole file
        // when there is no Range header, or 206 from the requested offset.
        test::RawServer server([&](const std::string& head) {
            if (requests++ == 0) return c.firstAnswer;
            unsigned long long from = 0;
            const size_t at = head.find("Range: bytes=");
            if (at != std::string::npos) std::sscanf(head.c_str() + at, "Range: bytes=%llu-", &from);
            if (from == 0) return answer("200 OK", "", data);
            return answer("206 Partial Content",
                          "Content-Range: bytes " + std::to_string(from) + "-99999/" + size + "\r\n", data.substr(from));
        });
        downloader_.SetServer(server.address().c_str());
        // The partial copy is rewritten for each case, because the previous case ended with the
        // whole file.
        test::WriteFile(local_, data.substr(0, 40960));  // two whole blocks
        messages_.clear();
        if (c.outcome == kCompletes) {
            EXPECT_EQ(Download("file.bin", data.size(), 1), kDownloadDone);
        } else {
            EXPECT_EQ(Download("file.bin", data.size(), 1), kDownloadNetworkError);
            EXPECT_EQ(messages_.size(), 1u);
            // value_or(1) turns a missing file into a size matching neither 0 nor 40960, so a
            // deleted file also fails the check.
            EXPECT_EQ(platform::FileSize(local_).value_or(1), c.outcome == kEmptied ? 0u : 40960u);
            // An emptied file sends no Range and gets 200. A kept one asks from 40960 and gets a
            // 206, and both must end complete.
            EXPECT_EQ(Download("file.bin", data.size(), 1), kDownloadDone);
        }
        EXPECT_TRUE(test::ReadFile(local_) == data);
    }
}
