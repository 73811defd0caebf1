#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What the update screen counts of a download: the list's totals, the bytes and files
// done since the download (re)started, the file in progress, the speed samples and the
// files that failed their checks. Lives on the UI thread; the worker's events reach it
// there in the order they were sent.
struct DownloadProgress {
    // The list's totals (taken when the download starts).
    int fileCount = 0;       // entries in the list
    int downloadCount = 0;   // entries that need downloading
    int completeCount = 0;   // entries already whole before the download
    std::uint64_t totalBytes = 0;
    std::uint64_t completeBytes = 0;
    std::uint64_t partialBytes = 0;

    int doneFiles = 0;
    std::uint64_t receivedBytes = 0;
    std::uint64_t pausedBytes = 0;
    int pausedDoneFiles = 0;
    std::uint64_t bytesSinceResume = 0;
    int eventsSinceResume = 0;
    std::uint64_t curFileSize = 0;
    std::uint64_t curFileBytes = 0;
    std::uint64_t savedCurFileBytes = 0;
    std::string curFileName;
    // A file has started (event 30) and not yet finished (event 90).
    bool fileOpen = false;
    // The last finished file's figures: its bar stays until the next file starts.
    std::uint64_t lastFileBytes = 0, lastFileSize = 0;

    // Bytes that came over the network since the screen opened: the speed's measure.
    std::uint64_t downloadedBytes = 0;
    int sampleCount = 0;
    std::uint64_t sampleStartTick = 0, sampleStartBytes = 0, sampleLastTick = 0, sampleLastBytes = 0;
    std::string speedText;

    std::vector<std::string> failedFiles;

    // Bytes on disk of the whole list: received plus complete, or before anything was
    // received, partial plus complete.
    std::uint64_t BytesDone() const;
    int FailedCount() const { return static_cast<int>(failedFiles.size()); }

    // Zeroes what a (re)start counts: finished files, paused and received bytes, and the
    // counts since a resume.
    void ResetCounters();
    // A pause was asked for: remember where the download stood. The speed of the run
    // that stops is no longer true, so its text goes.
    void MarkPause();
    // The download goes on: the speed is measured anew from the resumed run's own bytes.
    void MarkResume();

    // What the current-file bar shows: the open file's own bytes (never beyond its size)
    // against its size, or, between files, the last finished file's figures.
    struct FileFigures {
        std::uint64_t bytes = 0, size = 0;
    };
    FileFigures CurrentFile() const;
    // The download ended: no file's figures remain.
    void ClearCurrentFile();

    // Event 30: the file about to be handled; its bytes count from 0.
    void OnFileStart(std::uint64_t size);
    // Event 40: bytes received, or found on disk (the worker's report, which names its
    // file), at `nowMs`. Both count towards the total; only received bytes count towards
    // the speed, whose text is updated once a sample of three seconds is complete.
    void OnBytes(std::uint64_t bytes, std::uint64_t nowMs, bool foundOnDisk = false);
    // Event 41 and 81: progress within the file.
    void OnFileProgress(const char* name, std::uint64_t bytes);
    void OnResumeOffset(std::uint64_t bytes) { curFileBytes = bytes; }
    // Event 90: one entry finished with `result`; a failure keeps its local path.
    // Returns the log line for a failure (empty otherwise).
    std::string OnFileDone(std::uint32_t result, std::uint32_t high, const char* path);

   private:
    // Forgets the speed sample and its text.
    void RestartSpeed();
    // Adds a sample point of the received bytes at `nowMs`.
    void SampleSpeed(std::uint64_t nowMs);
};
