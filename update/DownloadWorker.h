#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "service/DownloadControl.h"

class CUpdateFileList;
class CCachedCRCChecker;

// What one run of the download worker works with, taken on the UI thread when it starts:
// the worker reads nothing of the global context and touches no screen. It watches the
// stop and the pause of the control it runs with and sends its events (and the
// downloader's) through that control's sink.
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
};

// How a run of the worker ended. A failed file's request (event 50) and the end of the
// list (event 20) are told by events; a pause between files only by this.
enum class DownloadWorkerEnd { Finished, PausedBetweenFiles, Failed, Stopped };

// The worker's thread body: brings every entry that needs downloading into the model
// directory, resuming partial files, checking size and CRC, setting the server's times
// and recording each new CRC in the cache (written after every tenth and at the end).
DownloadWorkerEnd RunDownloadWorker(const DownloadWorkerParams& params, const DownloadControl& control);

// Number of newly stored CRCs after which the cache file is written again.
inline constexpr int kCrcSaveEvery = 10;
