#pragma once
#include <cstdint>
#include <functional>
#include <string>

class CUpdateFileList;
class CCachedCRCChecker;

// What one run of the download worker works with, taken on the UI thread when it starts:
// the worker reads nothing of the global context and touches no screen. Its events go
// through `g_pfnDownloadEvent`; its early exits reach the screen through `leftEarly`.
struct DownloadWorkerParams {
    CUpdateFileList* list = nullptr;
    CCachedCRCChecker* cache = nullptr;
    std::string modelDirectory;  // the download folder's model folder
    std::string server;          // host[:port] of the update server
    std::string updateId;        // the server's update id for the file URLs
    std::string naviSubPath;     // the card's install sub-path, stripped from list paths
    std::string sessionToken;    // the server session the files are fetched in
    // Runs on the worker's thread when the downloader opened a new session (the server
    // had forgotten the old one), with its token.
    std::function<void(const std::string& token)> sessionRenewed;
    // The version markers in the model directory: removed at the start, written at the end.
    std::function<void(const std::string& folder)> deleteVersionMarkers;
    std::function<void(const std::string& folder)> writeVersionMarkers;
    // Runs on the UI thread after the events sent so far, when the worker left before the
    // end of the list: with the downloader's result, or 0 for a pause between files.
    std::function<void(int result)> leftEarly;
};

// The worker's thread body: brings every entry that needs downloading into the model
// directory, resuming partial files, checking size and CRC, setting the server's times
// and recording each new CRC in the cache (written after every tenth and at the end).
void RunDownloadWorker(const DownloadWorkerParams& params);

// Number of newly stored CRCs after which the cache file is written again.
inline constexpr int kCrcSaveEvery = 10;
