/*
 * Checks HttpRequest and DownloadToMemory against the shared test server, often by reading back
 * the raw bytes that server last received through LastRequest. The tests cover the request line,
 * header order, the trailing zero byte added to every body, URL escaping, empty text for any
 * status but 200, line joining and charset conversion, TLS checking, time limits and the size cap
 * on memory downloads. Fault arms a failure on the server, and the status test shows it is used up
 * after one request.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "service/CurlEasy.h"
#include "service/HttpRequest.h"
#include "tests/service/ServerFixture.h"

namespace {

class HttpRequestTest : public test::SharedServerTest {
protected:
    // The path is appended as given, so any escaping seen on the wire is done by HttpRequest
    // itself.
    static std::string Url(const std::string& path) { return "http://" + server_->http() + path; }
};

TEST_F(HttpRequestTest, SendsTheBodyWithAZeroByteAndTheHeadersInOrder) {
    // The header block is CRLF-separated lines, here ending in a blank line, and the body is 18
    // characters that should arrive as 19 bytes.
    std::string answer = HttpRequest(Url("/update/v1/server/session"), "",
                                     "Content-type: application/json; charset=utf-8\r\nAccept-Language: ko\r\n\r\n",
                                     "{\"uuid\":\"1-2-3-4\"}", kVerbPost);
    EXPECT_NE(answer.find("\"x-access-token\" :"), std::string::npos) << answer;
    EXPECT_EQ(answer.find('\n'), std::string::npos);  // the lines of the answer are joined
    std::string raw = server_->LastRequest();
    // The head keeps its closing blank line (the +4), so the body is exactly what follows it.
    std::string head = raw.substr(0, raw.find("\r\n\r\n") + 4);
    std::string body = raw.substr(head.size());
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "POST /update/v1/server/session HTTP/1.1");
    EXPECT_NE(head.find("\r\nUser-Agent: UPDATE_CLIENT\r\n"), std::string::npos);
    size_t type = head.find("\r\nContent-type: application/json; charset=utf-8\r\n");
    size_t language = head.find("\r\nAccept-Language: ko\r\n");
    ASSERT_NE(type, std::string::npos);
    EXPECT_LT(type, language);
    // 19 is the 18 JSON characters plus the appended zero byte.
    EXPECT_NE(head.find("\r\nContent-Length: 19\r\n"), std::string::npos);
    // Neither a default Accept header nor an Expect handshake may be sent.
    EXPECT_EQ(head.find("Accept: "), std::string::npos);
    EXPECT_EQ(head.find("Expect:"), std::string::npos);
    // The length argument is needed, because a plain literal would stop at the embedded zero byte.
    EXPECT_EQ(body, std::string("{\"uuid\":\"1-2-3-4\"}\0", 19));
}

TEST_F(HttpRequestTest, EmptyBodyIsOneZeroByteAndGetCarriesIt) {
    // GET still sends a body, and an empty one becomes a single zero byte.
    HttpRequest(Url("/update/v1/downloader/latest"), "", "X-Empty: \r\n", "", kVerbGet);
    std::string raw = server_->LastRequest();
    EXPECT_EQ(raw.substr(0, raw.find("\r\n")), "GET /update/v1/downloader/latest HTTP/1.1");
    EXPECT_NE(raw.find("\r\nX-Empty:\r\n"), std::string::npos);  // an empty value still goes out
    EXPECT_EQ(raw.substr(raw.find("\r\n\r\n") + 4), std::string("\0", 1));
    // "{}" with its zero byte gives 3 body bytes on a GET.
    HttpRequest(Url("/update/v1/downloader/latest"), "", "", "{}", kVerbGet);
    raw = server_->LastRequest();
    EXPECT_EQ(raw.substr(raw.find("\r\n\r\n") + 4), std::string("{}\0", 3));
}

TEST_F(HttpRequestTest, EscapesTheUrl) {
    HttpRequest(Url("/guide/a b?x=1&y=#\xED\x95\x9C"), "", "", "", kVerbGet);
    std::string raw = server_->LastRequest();
    // Every reserved character is percent-encoded, including ?, = and #, so the query arrives as
    // part of the path, while slashes stay as they are.
    EXPECT_EQ(raw.substr(0, raw.find("\r\n")), "GET /guide/a%20b%3Fx%3D1%26y%3D%23%ED%95%9C HTTP/1.1");
}

TEST_F(HttpRequestTest, StatusOtherThan200GivesEmptyText) {
    EXPECT_EQ(HttpRequest(Url("/guide/missing.html"), "", "", "", kVerbGet), "");  // 404 with a page
    // The next downloader request gets a 500, and the call after it shows the fault lasted for one
    // request only.
    server_->Fault("status=500@downloader*1");
    EXPECT_EQ(HttpRequest(Url("/update/v1/downloader/latest"), "", "", "", kVerbGet), "");
    EXPECT_NE(HttpRequest(Url("/update/v1/downloader/latest"), "", "", "", kVerbGet), "");
    // Without a session the model list is refused.
    EXPECT_EQ(HttpRequest(Url("/update/v1/model/list"), "", "x-access-token: nope\r\n", "", kVerbGet), "");
}

TEST_F(HttpRequestTest, JoinsLinesAndConvertsOnlyWithLowerCaseCharset) {
    // Lines end in CRLF and a bare LF, and the answer must come back with all of them removed.
    test::WriteFile(server_->data() + "/guide/lines.html", "{\r\n\"a\": 1\r\n}\n");
    test::WriteFile(server_->data() + "/guide/bytes.html", "x\xFFy");
    test::WriteFile(server_->data() + "/guide/bytes.txt", "x\xFFy\r\nz");  // charset=UTF-8 in capitals
    EXPECT_EQ(HttpRequest(Url("/guide/lines.html"), "", "", "", kVerbGet), "{\"a\": 1}");
    // The invalid byte is turned into '?' when the charset is given in lower case.
    EXPECT_EQ(HttpRequest(Url("/guide/bytes.html"), "", "", "", kVerbGet), "x?y");
    // With the capitalised charset the byte passes through unchanged, but CRLF is still joined
    // away.
    EXPECT_EQ(HttpRequest(Url("/guide/bytes.txt"), "", "", "", kVerbGet), "x\xFFyz");
}

TEST_F(HttpRequestTest, HttpsIsVerified) {
    EXPECT_NE(HttpRequest("https://" + server_->https() + "/update/v1/downloader/latest", "", "", "", kVerbGet), "");
    // A second server whose certificate the client does not accept gives empty text instead of its
    // answer.
    test::TestServer stranger({{}, true});
    EXPECT_EQ(HttpRequest("https://" + stranger.https() + "/update/v1/downloader/latest", "", "", "", kVerbGet), "");
    // The scheme decides: a plain URL to the TLS port fails as well.
    EXPECT_EQ(HttpRequest("http://" + server_->https() + "/update/v1/downloader/latest", "", "", "", kVerbGet), "");
}

TEST_F(HttpRequestTest, DeadServersEndTheRequest) {
    // The limits are process-wide, so they are saved here and restored at the end, which still
    // runs after a failed EXPECT.
    NetworkLimits saved = GetNetworkLimits();
    SetNetworkLimits({2, 1});
    auto start = std::chrono::steady_clock::now();
    server_->Fault("delay=5000@downloader*1");
    EXPECT_EQ(HttpRequest(Url("/update/v1/downloader/latest"), "", "", "", kVerbGet), "");
    server_->Fault("drop=10@downloader*1");
    EXPECT_EQ(HttpRequest(Url("/update/v1/downloader/latest"), "", "", "", kVerbGet), "");
    // Nothing is expected to listen on port 1 of the loopback address, so this tests a refused
    // connection.
    EXPECT_EQ(HttpRequest("http://127.0.0.1:1/x", "", "", "", kVerbGet), "");
    // All three dead-server cases together must end within 8 seconds, which they can only do if
    // the limits cut each one short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    SetNetworkLimits(saved);
}

TEST_F(HttpRequestTest, DownloadToMemory) {
    // 99 is a marker value, so the test can tell whether count is overwritten on success and on
    // failure.
    std::size_t count = 99;
    auto picture = DownloadToMemory(Url("/images/TB_M_brava_12V.png"), count);
    ASSERT_TRUE(picture);
    EXPECT_EQ(count, test::ReadFile(server_->data() + "/images/TB_M_brava_12V.png").size());
    // Bytes 1 to 3 of a PNG signature spell "PNG".
    EXPECT_EQ(std::string(reinterpret_cast<char*>(picture.get()) + 1, 3), "PNG");
    count = 99;
    EXPECT_FALSE(DownloadToMemory(Url("/images/none.png"), count));
    // A failed download resets count to 0.
    EXPECT_EQ(count, 0u);
    test::WriteFile(server_->data() + "/images/huge.png", std::string(kMemoryDownloadSize, 'p'));
    // The cap is exclusive, so a file of exactly kMemoryDownloadSize bytes is refused and one byte
    // less is accepted.
    EXPECT_FALSE(DownloadToMemory(Url("/images/huge.png"), count));
    test::WriteFile(server_->data() + "/images/fits.png", std::string(kMemoryDownloadSize - 1, 'p'));
    EXPECT_TRUE(DownloadToMemory(Url("/images/fits.png"), count));
    EXPECT_EQ(count, kMemoryDownloadSize - 1);
}

}  // namespace
