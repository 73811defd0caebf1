/*
 * Runs the NAVI_SVAPI_* calls against the shared test server and checks the raw HTTP request
 * recorded for each one: request line, the headers the client adds and the body. The answers are
 * then parsed with ServerAnswers. SetUp points the global AppContext at the server over plain
 * HTTP, clears the mode and opens a session. Later calls send that token. Several calls read model
 * codes, versions and times from AppContext rather than from their arguments, so each test fills
 * those fields first.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "frame/AppContext.h"
#include "frame/StartupSettings.h"
#include "service/ServerAnswers.h"
#include "service/ServerApi.h"
#include "tests/service/ServerFixture.h"

namespace {

// The body is everything after the first blank line of the recorded request.
std::string BodyOf(const std::string& raw) { return raw.substr(raw.find("\r\n\r\n") + 4); }
// Keeps the last header line's CRLF, so OwnHeaders can return whole lines.
std::string HeadOf(const std::string& raw) { return raw.substr(0, raw.find("\r\n\r\n") + 2); }
std::string RequestLine(const std::string& raw) { return raw.substr(0, raw.find("\r\n")); }

// snprintf cuts the text to fit and always ends it with a NUL.
void SetText(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text); }
// sizeof works only on a char array member; a pointer would give the pointer's size.
#define SET(field, text) SetText(field, sizeof field, text)

// The header lines after the ones libcurl writes itself (Host, User-Agent).
std::string OwnHeaders(const std::string& raw) {
    std::string head = HeadOf(raw);
    size_t start = head.find("\r\nUser-Agent: UPDATE_CLIENT\r\n") + 2;
    start = head.find("\r\n", start) + 2;
    size_t length = head.find("Content-Length:");
    // Stops before Content-Length when a body is sent, otherwise at the end of the head.
    return head.substr(start, (length == std::string::npos ? head.size() : length) - start);
}

class ServerApiTest : public test::SharedServerTest {
protected:
    void SetUp() override {
        AppContext* c = GetAppContext();
        // HttpsAndTheModeBody turns SSL on, so each test starts again on plain HTTP.
        g_useSsl = 0;
        c->m_serverUrl = server_->http();
        c->m_uuid = "11-22-33-44";
        c->m_version = 24021401;
        SET(c->m_mode, "");
        // ASSERT stops the test here, because every later call sends this token.
        c->m_accessToken = ParseSessionToken(NAVI_SVAPI_SESSION_OPEN(c->m_uuid));
        ASSERT_TRUE(test::IsSessionToken(c->m_accessToken));
    }
};

TEST_F(ServerApiTest, SessionOpeningSendsTheStyledBody) {
    std::string raw = server_->LastRequest();
    EXPECT_EQ(RequestLine(raw), "POST /update/v1/server/session HTTP/1.1");
    EXPECT_EQ(OwnHeaders(raw), "Content-type: application/json; charset=utf-8\r\nAccept-Language: ko-KR,en-US,en;q=0.5\r\n");
    // The JSON is styled with a three-space indent and a trailing newline, and the version is sent
    // as a string. The body also carries the terminating NUL byte.
    EXPECT_EQ(BodyOf(raw), "{\n   \"uuid\" : \"11-22-33-44\",\n   \"version\" : \"24021401\"\n}\n" + std::string(1, '\0'));
}

TEST_F(ServerApiTest, ModelListFollowsTheModeChannel) {
    AppContext* c = GetAppContext();
    std::string answer = NAVI_SVAPI_MODEL_LIST(c->m_accessToken);
    std::string raw = server_->LastRequest();
    EXPECT_EQ(RequestLine(raw), "GET /update/v1/model/list HTTP/1.1");
    EXPECT_EQ(OwnHeaders(raw), "Content-type: application/json; charset=utf-8\r\nAccept-Language: ko-KR,en-US,en;q=0.5\r\n"
                               "x-access-token: " + c->m_accessToken + "\r\n");
    // Even this GET carries a mode body: 11 characters plus the NUL make 12.
    EXPECT_EQ(BodyOf(raw), std::string("{\"mode\":\"\"}\0", 12));
    std::vector<ModelAnswer> models = ParseModelList(answer);
    ASSERT_EQ(models.size(), 6u);
    EXPECT_EQ(models[0].name, "드라본");
    EXPECT_EQ(models[0].submodels[0].imageUrl, "http://" + server_->http() + "/images/TF_H_dravon_telewave.png");

    SET(c->m_modelCode, "TB");
    SET(c->m_submodelCode, "STD_M12");
    // The staging mode channel gets a different update (245 instead of 244) from the same codes.
    // Its body grows to 18 characters plus NUL, 19 bytes.
    LatestVersionAnswer normal = ParseLatestVersion(NAVI_SVAPI_VERSION_NEW("TB", "STD_M12", c->m_accessToken), "TB_M_brava_12V");
    SET(c->m_mode, "staging");
    LatestVersionAnswer staging = ParseLatestVersion(NAVI_SVAPI_VERSION_NEW("TB", "STD_M12", c->m_accessToken), "TB_M_brava_12V");
    EXPECT_EQ(BodyOf(server_->LastRequest()), std::string("{\"mode\":\"staging\"}\0", 19));
    EXPECT_EQ(normal.updateId, "244");
    EXPECT_EQ(normal.map.value_or(""), "24.02");
    EXPECT_EQ(staging.updateId, "245");
    EXPECT_EQ(staging.map.value_or(""), "24.03");
}

TEST_F(ServerApiTest, VersionUrlEscapesTheCodesTwice) {
    AppContext* c = GetAppContext();
    SET(c->m_modelCode, "TB");
    SET(c->m_submodelCode, "STD_M12");
    // The path is built from AppContext's m_modelCode and m_submodelCode; the arguments are not
    // used for it.
    NAVI_SVAPI_VERSION_NEW("ignored", "ignored", c->m_accessToken);
    EXPECT_EQ(RequestLine(server_->LastRequest()), "GET /update/v1/model/TB/STD_M12/latest HTTP/1.1");
    SET(c->m_modelCode, "T B");
    SET(c->m_submodelCode, "\xED\x95\x9C");
    // The server knows no such vehicle, so the call returns an empty string.
    EXPECT_EQ(NAVI_SVAPI_VERSION_NEW("T B", "x", c->m_accessToken), "");  // no such vehicle
    // Each code is percent-escaped and then escaped again: a space becomes %20 and then %2520.
    EXPECT_EQ(RequestLine(server_->LastRequest()), "GET /update/v1/model/T%2520B/%25ED%2595%259C/latest HTTP/1.1");
}

TEST_F(ServerApiTest, FileListsAndDownloaderVersion) {
    AppContext* c = GetAppContext();
    // Type 1 asks for the map list and 0 for firmware. The request sends only the NUL byte as its
    // body.
    std::vector<FileListEntry> map = ParseFileList(NAVI_SVAPI_FILE_LIST(1, "244", c->m_accessToken));
    EXPECT_EQ(RequestLine(server_->LastRequest()), "GET /update/v1/updates/244/map/files HTTP/1.1");
    EXPECT_EQ(BodyOf(server_->LastRequest()), std::string("\0", 1));
    std::vector<FileListEntry> firmware = ParseFileList(NAVI_SVAPI_FILE_LIST(0, "244", c->m_accessToken));
    EXPECT_EQ(RequestLine(server_->LastRequest()), "GET /update/v1/updates/244/firmware/files HTTP/1.1");
    EXPECT_GT(map.size(), 20u);
    EXPECT_GT(firmware.size(), 5u);
    size_t before = server_->Requests().size();
    EXPECT_EQ(NAVI_SVAPI_FILE_LIST(2, "244", c->m_accessToken), "");
    // An unknown type returns "" without a request being recorded.
    EXPECT_EQ(server_->Requests().size(), before);  // an unknown type sends nothing

    DownloaderVersionAnswer version = ParseDownloaderVersion(NAVI_SVAPI_DOWNLOADER_VERSION());
    std::string raw = server_->LastRequest();
    EXPECT_EQ(OwnHeaders(raw), "Content-type: application/json; charset=utf-8\r\nAccept-Language: ko-KR,en-US,en;q=0.5\r\n");
    // The server answers with a download URL on its own HTTP address.
    EXPECT_EQ(version.downloadUrl.value_or(""), "http://" + server_->http() + "/down/patch.exe");
    EXPECT_TRUE(version.majorVersion);
}

TEST_F(ServerApiTest, ResultReportAndSessionDeletion) {
    AppContext* c = GetAppContext();
    SET(c->m_newAppVersion, "1.4.6");
    SET(c->m_newFirmwareVersion, "TB.24.2.14.4.STD_M12");
    SET(c->m_newMapVersion, "24.02");
    SET(c->m_modelCode, "TB");
    SET(c->m_submodelCode, "STD_M12");
    SET(c->m_oldFirmwareVersion, "");
    SET(c->m_oldMapVersion, "알 수 없음.");
    c->m_updateStartTime = "2024-02-14 10:00:00";
    c->m_resp_update_id = "";
    EXPECT_NE(NAVI_SVAPI_DOWNLOADED_RESULT(1, "I'm ok"), "");
    // An empty m_resp_update_id is sent as 0 and written back as "0".
    EXPECT_EQ(c->m_resp_update_id, "0");
    std::string raw = server_->LastRequest();
    EXPECT_EQ(RequestLine(raw), "POST /update/v1/server/session/status HTTP/1.1");
    EXPECT_EQ(OwnHeaders(raw), "Content-type: application/json; charset=utf-8\r\nAccept-Language: ko-KR,en-US,en;q=0.5\r\n"
                               "X-HTTP-Method-Override:PUT\r\nx-access-token: " + c->m_accessToken + "\r\n");
    // m_updateEndTime is filled in by the report call itself. Keys come out sorted. An empty old
    // firmware becomes "0.0.0.0.0.0" and the non-numeric old map text becomes "0.0".
    std::string expected = "{\n   \"app\" : \"1.4.6\",\n   \"client_version\" : \"24021401\",\n   \"end\" : \"" +
                           c->m_updateEndTime +
                           "\",\n   \"firmware\" : \"TB.24.2.14.4.STD_M12\",\n   \"map\" : \"24.02\",\n"
                           "   \"message\" : \"I'm ok\",\n   \"model\" : \"TB\",\n   \"old_firmware\" : \"0.0.0.0.0.0\",\n"
                           "   \"old_map\" : \"0.0\",\n   \"result\" : 1,\n   \"start\" : \"2024-02-14 10:00:00\",\n"
                           "   \"submodel\" : \"STD_M12\",\n   \"update_id\" : 0,\n   \"uuid\" : \"11-22-33-44\"\n}\n";
    EXPECT_EQ(BodyOf(raw), expected + std::string(1, '\0'));
    // The server keeps the report where tests and operators can read it.
    std::string reports = test::ReadFile(server_->data() + "/reports.jsonl");
    EXPECT_NE(reports.find("\"message\":\"I'm ok\""), std::string::npos) << reports;

    SET(c->m_oldFirmwareVersion, "TB.1 2");
    c->m_resp_update_id = "244";
    NAVI_SVAPI_DOWNLOADED_RESULT(0, "The user canceled the download.");
    std::string body = BodyOf(server_->LastRequest());
    // The space in the old firmware text is sent percent-escaped inside the JSON string.
    EXPECT_NE(body.find("\"old_firmware\" : \"TB.1%202\""), std::string::npos);
    EXPECT_NE(body.find("\"update_id\" : 244"), std::string::npos);

    // The delete goes out with an X-HTTP-Method-Override: DELETE header, just as the report uses
    // PUT.
    EXPECT_NE(NAVI_SVAPI_SESSION_DELETE(c->m_accessToken), "");
    EXPECT_EQ(OwnHeaders(server_->LastRequest()), "Content-type: application/json; charset=utf-8\r\n"
                                                  "Accept-Language: ko-KR,en-US,en;q=0.5\r\n"
                                                  "X-HTTP-Method-Override:DELETE\r\nx-access-token: " + c->m_accessToken + "\r\n");
    // A deleted session is refused from then on: the next call logs in again, and the old
    // session cannot be ended twice.
    const std::string deleted = c->m_accessToken;
    EXPECT_NE(NAVI_SVAPI_MODEL_LIST(c->m_accessToken), "");
    // The deleted token is refused, so the call opens a new session and stores the new token in
    // AppContext.
    EXPECT_NE(c->m_accessToken, deleted);
    EXPECT_EQ(NAVI_SVAPI_SESSION_DELETE(deleted), "");
}

TEST_F(ServerApiTest, HttpsAndTheModeBody) {
    AppContext* c = GetAppContext();
    g_useSsl = 1;
    c->m_serverUrl = server_->https();
    c->m_accessToken = ParseSessionToken(NAVI_SVAPI_SESSION_OPEN(c->m_uuid));
    EXPECT_TRUE(test::IsSessionToken(c->m_accessToken));
    EXPECT_FALSE(ParseModelList(NAVI_SVAPI_MODEL_LIST(c->m_accessToken)).empty());
    // Over HTTPS the server's image URLs use the https scheme too.
    EXPECT_EQ(ParseModelList(NAVI_SVAPI_MODEL_LIST(c->m_accessToken))[0].submodels[0].imageUrl.rfind("https://", 0), 0u);
    g_useSsl = 0;
    EXPECT_EQ(MakeModeBody("staging"), "{\"mode\":\"staging\"}");
    EXPECT_EQ(MakeModeBody(""), "{\"mode\":\"\"}");
    EXPECT_EQ(MakeModeBody("a\"b\\c\n"), "{\"mode\":\"a\\\"b\\\\c\\u000a\"}");
    // In the query, space, #, & and % are escaped as %20, %23, %26 and %25, while the slash stays
    // as it is.
    EXPECT_EQ(MakeFileDownloadPath("244", true, "NAVI/a b#1&%.dat"),
              "update/v1/updates/244/map/files/downloads?path=NAVI/a%20b%231%26%25.dat");
    EXPECT_EQ(MakeFileDownloadPath("7", false, "x"), "update/v1/updates/7/firmware/files/downloads?path=x");
}

}  // namespace
