#pragma once
#include <cstdint>

// The download events (code, value a, value b, text) of the download worker and the
// downloader. Values a and b form a 64-bit number (a low, b high) where noted.
enum DownloadEvent : int {
    kEventWorkerStarted = 10,
    kEventAllHandled = 20,
    kEventFileStart = 30,      // a: the entry's size; text: full local path
    kEventBytes = 40,          // a: bytes of one block (0 when a request starts), or bytes already on disk
    kEventFileProgress = 41,   // a, b: bytes of this file so far; text: file name
    kEventRequestFailed = 50,  // a: the downloader's result; text: relative path
    kEventQuitting = 60,       // the worker saw its stop (the program closing, or the update stopping it)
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
