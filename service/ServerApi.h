#pragma once
#include <string>

// The calls of the update server API under "/update/v1/". Each builds its request from
// its arguments and the global context, sends it with `HttpRequest` and returns the
// answer text (empty on failure). The access token is sent, never logged.
//
// A call that carries a token and hears that the server no longer knows the session
// logs in again once with the same client identifier (service/SessionRenewal.h) and
// repeats itself with the new token, which it leaves in `token` for the caller's next
// calls. When that log-in fails, the call fails as it would have.

std::string NAVI_SVAPI_SESSION_OPEN(const std::string& uuid);
std::string NAVI_SVAPI_MODEL_LIST(std::string& token);
// The URL takes the vehicle from the context; `model` and `submodel` are only logged.
std::string NAVI_SVAPI_VERSION_NEW(const std::string& model, const std::string& submodel, std::string& token);
// `type` 1 asks for the map files, 0 for the firmware files; another type sends nothing.
std::string NAVI_SVAPI_FILE_LIST(int type, const std::string& updateId, std::string& token);
// Sends the context's `m_accessToken`, renewed there when the session was gone.
// `untaken`, when given, receives the report's body when the server did not take it
// (empty when it did), so that it can be kept and sent later.
std::string NAVI_SVAPI_DOWNLOADED_RESULT(int result, const std::string& message, std::string* untaken = nullptr);
// The result report's body as made now (sets `m_updateEndTime`, and `m_resp_update_id`
// to "0" when it is empty).
std::string MakeResultReportBody(int result, const std::string& message);
// Sends a result report's body (made now or kept from an earlier run) with `token`;
// `taken` tells whether the server accepted it (status 200).
std::string SendResultReport(const std::string& body, std::string& token, bool& taken);
// A session the server no longer knows is gone already: nothing is renewed to end it.
std::string NAVI_SVAPI_SESSION_DELETE(const std::string& token);
std::string NAVI_SVAPI_DOWNLOADER_VERSION();

// "http" or "https" after `g_useSsl`.
const char* ServerScheme();

// {"mode":"..."} with the value escaped as a JSON string (ordinary values unchanged).
std::string MakeModeBody(const std::string& mode);

// The download path of one file of an update, for `UI_HTTP_Downloader::Download`:
// "update/v1/updates/<id>/<map|firmware>/files/downloads?path=" and the file's path,
// percent-escaped so that every byte of the path reaches the server as it is.
std::string MakeFileDownloadPath(const std::string& updateId, bool isMap, const std::string& serverPath);
