/*
 * Builds and sends the update server's requests: each call joins BaseUrl with its path, adds the
 * JSON content-type and language headers, and hands the body to HttpRequest. Calls that carry a
 * token go through SendWithSession, which renews a refused session once through RenewSession and
 * writes the new token back into the caller's variable for later calls. The result report reads
 * and writes the global context: MakeResultReportBody stamps the end time and fills an empty
 * update id before serializing, and SendResultReport tells whether the server accepted it.
 */
#include "service/ServerApi.h"

#include <json/json.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/AppContext.h"
#include "frame/Log.h"
#include "frame/StartupSettings.h"
#include "service/HttpRequest.h"
#include "service/SessionRenewal.h"
#include "service/TextHelpers.h"
#include "service/UrlHelpers.h"

namespace {

constexpr const char* kContentType = "Content-type: application/json; charset=utf-8\r\n";
constexpr const char* kLanguage = "Accept-Language: ko-KR,en-US,en;q=0.5\r\n";
constexpr const char* kUnknownVersion = "알 수 없음.";

std::string TokenLine(const std::string& token) { return "x-access-token: " + token + "\r\n"; }

// Sends a call that carries the session's token (after `headers`); when the server no
// longer knows the session, logs in again once and sends the call again with the new token.
// `status` receives the status of the last answer.
std::string SendWithSession(const std::string& url, const std::string& headers, const std::string& body, int verb,
                            std::string& token, long* status = nullptr) {
    // Only the first status is tested for renewal; when the call is repeated, `status` is
    // overwritten with the second answer's status, and a second refusal is returned without
    // another renewal.
    long first = 0;
    std::string answer = HttpRequest(url, "", headers + TokenLine(token), body, verb, &first);
    if (status) *status = first;
    if (!SessionWasRefused(first, token)) return answer;
    std::string renewed = RenewSession();
    // A failed renewal returns the first answer and leaves `token` unchanged.
    if (renewed.empty()) return answer;
    token = std::move(renewed);
    return HttpRequest(url, "", headers + TokenLine(token), body, verb, status);
}

// Read from the context and g_useSsl on each call, so a changed server or scheme takes effect on
// the next request.
std::string BaseUrl() { return std::string(ServerScheme()) + "://" + GetAppContext()->m_serverUrl; }

// JsonCpp's styled writer: sorted members, three-space indentation, a line feed at the end.
std::string StyledJson(const Json::Value& value) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::StyledWriter writer;
    return writer.write(value);
#pragma GCC diagnostic pop
}

std::string CurrentMode() {
    const AppContext* context = GetAppContext();
    // strnlen bounds the read by the array's size, so a mode filling m_mode without a terminating
    // zero is still read within the array.
    return std::string(context->m_mode, strnlen(context->m_mode, sizeof context->m_mode));
}

// The old version for the report: "알 수 없음." and empty become the given zero version.
std::string ReportedOldVersion(const char* value, const char* zero) {
    // Example: an empty old map version is reported as "0.0"; any other value is converted from
    // the local code page to UTF-8 and percent-encoded.
    bool unknown = value[0] == '\0' || std::strcmp(value, kUnknownVersion) == 0;
    return UrlEncode(AnsiToUtf8(unknown ? zero : value));
}

// Only a whole decimal number within int range is used: "12" gives 12, while "", "12a" or an
// out-of-range text give 0. errno is cleared first because strtol only sets it on failure.
int UpdateIdNumber(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || value < INT_MIN || value > INT_MAX) return 0;
    return static_cast<int>(value);
}

}  // namespace

const char* ServerScheme() { return g_useSsl ? "https" : "http"; }

std::string MakeModeBody(const std::string& mode) {
    std::string escaped;
    for (unsigned char c : mode) {
        if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += static_cast<char>(c);
        } else if (c < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            escaped += code;
        } else {
            escaped += static_cast<char>(c);
        }
    }
    char body[512];
    std::snprintf(body, sizeof body, "{\"mode\":\"%s\"}", escaped.c_str());
    return body;
}

// Only the server path is converted and escaped; updateId is inserted as given.
std::string MakeFileDownloadPath(const std::string& updateId, bool isMap, const std::string& serverPath) {
    return "update/v1/updates/" + updateId + "/" + (isMap ? "map" : "firmware") +
           "/files/downloads?path=" + UrlEncode(AnsiToUtf8(serverPath));
}

// Opens the session without a token, so this call never renews; the client version number is sent
// as decimal text.
std::string NAVI_SVAPI_SESSION_OPEN(const std::string& uuid) {
    std::string url = BaseUrl() + "/update/v1/server/session";
    DebugLog("%s[%d]", url.c_str(), __LINE__);
    Json::Value body;
    body["uuid"] = uuid;
    body["version"] = std::to_string(GetAppContext()->m_version);
    std::string headers = std::string(kContentType) + kLanguage + "\r\n";
    return HttpRequest(url, "", headers, StyledJson(body), kVerbPost);
}

// token is taken by reference because SendWithSession may replace it with a renewed one.
std::string NAVI_SVAPI_MODEL_LIST(std::string& token) {
    DebugLog("=== NAVI_SVAPI_MODEL_LIST() START ====================, %d", __LINE__);
    std::string url = BaseUrl() + "/update/v1/model/list";
    DebugLog("%s[%d]", url.c_str(), __LINE__);
    std::string headers = std::string(kContentType) + kLanguage;
    std::string answer = SendWithSession(url, headers, MakeModeBody(CurrentMode()), kVerbGet, token);
    DebugLog("%s[%d]", answer.c_str(), __LINE__);
    DebugLog("=== NAVI_SVAPI_MODEL_LIST() END ====================, %d", __LINE__);
    return answer;
}

std::string NAVI_SVAPI_VERSION_NEW(const std::string& model, const std::string& submodel, std::string& token) {
    TraceLog("    NAVI_SVAPI_VERSION_NEW  model:%s, submodel:%s \n", model.c_str(), submodel.c_str());
    DebugLog("=== NAVI_SVAPI_VERSION_NEW() START ====================, %s,%s[%d]", model.c_str(), submodel.c_str(), __LINE__);
    const AppContext* context = GetAppContext();
    // The vehicle codes come from the context, not the arguments, converted to UTF-8 and
    // percent-encoded so each stays one path segment.
    std::string url = BaseUrl() + "/update/v1/model/" + UrlEncode(AnsiToUtf8(context->m_modelCode)) + "/" +
                      UrlEncode(AnsiToUtf8(context->m_submodelCode)) + "/latest";
    DebugLog("%s[%d]", url.c_str(), __LINE__);
    std::string headers = std::string(kContentType) + kLanguage;
    std::string answer = SendWithSession(url, headers, MakeModeBody(CurrentMode()), kVerbGet, token);
    DebugLog("%s[%d]", answer.c_str(), __LINE__);
    DebugLog("=== NAVI_SVAPI_VERSION_NEW() END ====================, %d", __LINE__);
    return answer;
}

std::string NAVI_SVAPI_FILE_LIST(int type, const std::string& updateId, std::string& token) {
    DebugLog("=== NAVI_SVAPI_FILE_LIST() START ====================, %d", __LINE__);
    // Any other type returns an empty answer without contacting the server, as a failed request
    // would.
    if (type != 0 && type != 1) {
        DebugLog("Error: The file type is unknown[%d]", __LINE__);
        DebugLog("=== NAVI_SVAPI_FILE_LIST() END ====================, %d", __LINE__);
        return {};
    }
    std::string url = BaseUrl() + "/update/v1/updates/" + updateId + (type == 1 ? "/map/files" : "/firmware/files");
    DebugLog("%s[%d]", url.c_str(), __LINE__);
    std::string headers = std::string(kContentType) + kLanguage;
    std::string answer = SendWithSession(url, headers, "", kVerbGet, token);
    DebugLog("%s[%d]", answer.c_str(), __LINE__);
    DebugLog("=== NAVI_SVAPI_FILE_LIST() END ====================, %d", __LINE__);
    return answer;
}

std::string MakeResultReportBody(int result, const std::string& message) {
    AppContext* context = GetAppContext();
    // The context is written before the body is built: the end time is taken now without
    // milliseconds, and an empty update id is stored as "0" so the report carries a number.
    context->m_updateEndTime = GetTimeString(false);
    if (context->m_resp_update_id.empty()) context->m_resp_update_id = "0";
    Json::Value body;
    body["app"] = context->m_newAppVersion;
    body["client_version"] = std::to_string(context->m_version);
    body["end"] = context->m_updateEndTime;
    body["firmware"] = context->m_newFirmwareVersion;
    body["map"] = context->m_newMapVersion;
    body["message"] = message;
    body["model"] = context->m_modelCode;
    body["old_firmware"] = ReportedOldVersion(context->m_oldFirmwareVersion, "0.0.0.0.0.0");
    body["old_map"] = ReportedOldVersion(context->m_oldMapVersion, "0.0");
    body["result"] = result;
    body["start"] = context->m_updateStartTime;
    body["submodel"] = context->m_submodelCode;
    // A non-numeric id is sent as 0 rather than as text.
    body["update_id"] = UpdateIdNumber(context->m_resp_update_id);
    body["uuid"] = context->m_uuid;
    return StyledJson(body);
}

std::string SendResultReport(const std::string& body, std::string& token, bool& taken) {
    DebugLog("=== NAVI_SVAPI_DOWNLOADED_RESULT() START ====================, %d", __LINE__);
    std::string url = BaseUrl() + "/update/v1/server/session/status";
    DebugLog("%s[%d]", url.c_str(), __LINE__);
    // The report goes out as POST with a method-override header naming PUT.
    std::string headers = std::string(kContentType) + kLanguage + "X-HTTP-Method-Override:PUT\r\n";
    long status = 0;
    std::string answer = SendWithSession(url, headers, body, kVerbPost, token, &status);
    // Any status other than 200, including a failed send, counts as not taken.
    taken = status == 200;
    DebugLog("%s[%d]", answer.c_str(), __LINE__);
    DebugLog("=== NAVI_SVAPI_DOWNLOADED_RESULT() END ====================, %d", __LINE__);
    return answer;
}

std::string NAVI_SVAPI_DOWNLOADED_RESULT(int result, const std::string& message, std::string* untaken) {
    const std::string body = MakeResultReportBody(result, message);
    bool taken = false;
    // The context's token is passed by reference, so a renewal updates m_accessToken for later
    // calls.
    std::string answer = SendResultReport(body, GetAppContext()->m_accessToken, taken);
    // untaken receives the exact body sent, so a later SendResultReport repeats the same report
    // with its original end time.
    if (untaken) *untaken = taken ? std::string() : body;
    return answer;
}

std::string NAVI_SVAPI_SESSION_DELETE(const std::string& token) {
    DebugLog("=== NAVI_SVAPI_SESSION_DELETE() START ====================, %d", __LINE__);
    std::string url = BaseUrl() + "/update/v1/server/session";
    DebugLog("%s[%d]", url.c_str(), __LINE__);
    std::string headers = std::string(kContentType) + kLanguage + "X-HTTP-Method-Override:DELETE\r\n" + TokenLine(token);
    // Sent directly rather than through SendWithSession: a refused session is already gone, so
    // nothing is renewed.
    std::string answer = HttpRequest(url, "", headers, "", kVerbPost);
    DebugLog("%s[%d]", answer.c_str(), __LINE__);
    DebugLog("=== NAVI_SVAPI_SESSION_DELETE() END ====================, %d", __LINE__);
    return answer;
}

std::string NAVI_SVAPI_DOWNLOADER_VERSION() {
    DebugLog("=== NAVI_SVAPI_DOWNLOADER_VERSION() START ====================, %d", __LINE__);
    std::string url = BaseUrl() + "/update/v1/downloader/latest";
    DebugLog("%s[%d]", url.c_str(), __LINE__);
    std::string body = MakeModeBody(CurrentMode());
    DebugLog("%s[%d]", body.c_str(), __LINE__);
    std::string headers = std::string(kContentType) + kLanguage;
    // Sent without a token, so a 401 here never triggers renewal.
    std::string answer = HttpRequest(url, "", headers, body, kVerbGet);
    DebugLog("%s[%d]", answer.c_str(), __LINE__);
    DebugLog("=== NAVI_SVAPI_DOWNLOADER_VERSION() END ====================, %d", __LINE__);
    return answer;
}
