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

// The download events (code, value a, value b, text) of the download worker and the
// downloader. Values a and b form a 64-bit number (a low, b high) where noted.
enum DownloadEvent : int {
    kEventWorkerStarted = 10,
    kEventAllHandled = 20,
    kEventFileStart = 30,      // a: the entry's size; text: full local path
    kEventBytes = 40,          // a: bytes of one block (0 when a request starts), or bytes already on disk
    kEventFileProgress = 41,   // a, b: bytes of this file so far; text: file name
    kEventRequestFailed = 50,  // a: the downloader's result; text: relative path
    kEventQuitting = 60,       // the worker saw the program closing
    kEventPause = 70,          // also sent by the downloader after its network or disk-full message
    kEventResume = 80,
    kEventResumeOffset = 81,   // a, b: bytes already present: the request resumes there
    kEventFileDone = 90,       // a: one of the results below; text: full local path
};

// Results of event 90.
enum FileDoneResult : int {
    kFileOk = 0,
    kFileOkPaused = 31003,  // whole, but a pause or stop was asked for
    kFileCrcDiffers = 31200,
    kFileSizeDiffers = 31201,
};

// The download event callback; null drops the events. It is called on the sending
// (worker's) thread; the update screen installs DownloadEventRelay::Forward, which hands
// the events to the UI thread in order.
using DownloadEventFn = void (*)(int code, std::uint32_t a, std::uint32_t b, const char* text);
extern std::atomic<DownloadEventFn> g_pfnDownloadEvent;

void SendDownloadEvent(int code, std::uint32_t a, std::uint32_t b, const char* text);
