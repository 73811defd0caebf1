#pragma once
#include <string>

// The calls of the update server API under "/update/v1/". Each builds its request from
// its arguments and the global context, sends it with `HttpRequest` and returns the
// answer text (empty on failure). The access token is sent, never logged.

std::string NAVI_SVAPI_SESSION_OPEN(const std::string& uuid);
std::string NAVI_SVAPI_MODEL_LIST(const std::string& token);
// The URL takes the vehicle from the context; `model` and `submodel` are only logged.
std::string NAVI_SVAPI_VERSION_NEW(const std::string& model, const std::string& submodel, const std::string& token);
// `type` 1 asks for the map files, 0 for the firmware files; another type sends nothing.
std::string NAVI_SVAPI_FILE_LIST(int type, const std::string& updateId, const std::string& token);
std::string NAVI_SVAPI_DOWNLOADED_RESULT(int result, const std::string& message);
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
