#pragma once
#include <atomic>
#include <cstdint>

// The download state the update screen and the downloader share: 0 idle, 1 running,
// 2 stop requested, 3 stopped, 4 pause requested.
enum DownloadStateValue : int {
    kDownloadIdle = 0,
    kDownloadRunning = 1,
    kDownloadStopRequested = 2,
    kDownloadStopped = 3,
    kDownloadPauseRequested = 4,
};
extern std::atomic<int> g_downloadState;

// The download event callback (code, value a, value b, text); null drops the events.
// Events are sent synchronously on the downloading thread.
using DownloadEventFn = void (*)(int code, std::uint32_t a, std::uint32_t b, const char* text);
extern std::atomic<DownloadEventFn> g_pfnDownloadEvent;

void SendDownloadEvent(int code, std::uint32_t a, std::uint32_t b, const char* text);
