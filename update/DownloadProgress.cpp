/*
 * Keeps the update screen's download figures from the worker's events: bytes on disk, finished
 * files, the open file's bar and a speed text. MarkPause freezes the counts; after a resume,
 * OnBytes and OnFileDone skip what the resumed run repeats until it passes those counts. The speed
 * uses network bytes only and becomes text once a sample spans kSampleMs.
 */
#include "update/DownloadProgress.h"

#include <algorithm>

#include "update/ProgressText.h"
#include "update/UpdateState.h"

namespace {
// Span of one speed sample in milliseconds.
constexpr std::uint64_t kSampleMs = 3000;
}

std::uint64_t DownloadProgress::BytesDone() const {
    return receivedBytes != 0 ? receivedBytes + completeBytes : partialBytes + completeBytes;
}

void DownloadProgress::ResetCounters() {
    doneFiles = 0;
    pausedBytes = 0;
    pausedDoneFiles = 0;
    receivedBytes = 0;
    bytesSinceResume = 0;
    eventsSinceResume = 0;
}

void DownloadProgress::MarkPause() {
    pausedBytes = BytesDone();
    pausedDoneFiles = doneFiles;
    savedCurFileBytes = curFileBytes;
    bytesSinceResume = 0;
    eventsSinceResume = 0;
    RestartSpeed();
}

void DownloadProgress::MarkResume() {
    savedCurFileBytes = 0;
    RestartSpeed();
}

void DownloadProgress::RestartSpeed() {
    sampleCount = 0;
    speedText.clear();
}

DownloadProgress::FileFigures DownloadProgress::CurrentFile() const {
    if (!fileOpen) return {lastFileBytes, lastFileSize};
    return {curFileSize != 0 ? std::min(curFileBytes, curFileSize) : curFileBytes, curFileSize};
}

void DownloadProgress::ClearCurrentFile() {
    curFileSize = curFileBytes = lastFileBytes = lastFileSize = 0;
    fileOpen = false;
}

void DownloadProgress::OnFileStart(std::uint64_t size) {
    curFileSize = size;
    curFileBytes = 0;
    fileOpen = true;
}

void DownloadProgress::OnBytes(std::uint64_t bytes, std::uint64_t nowMs, bool foundOnDisk) {
    // After a resume the bytes arrive again from the start of the run: the total moves
    // on only once they pass what had been received before the pause.
    if (pausedBytes != 0) {
        bytesSinceResume += bytes;
        // E.g. 500 bytes received before the pause: resumed events of 200 and 300 reach 500, so
        // receivedBytes stays 500 and later bytes add to it again.
        if (bytesSinceResume >= receivedBytes) {
            receivedBytes = bytesSinceResume;
            pausedBytes = 0;
        }
    } else {
        receivedBytes += bytes;
    }
    // Bytes found on disk took no download time (a resumed run reports every file it
    // already has at once): the speed counts only what comes over the network.
    if (foundOnDisk) return;
    downloadedBytes += bytes;
    SampleSpeed(nowMs);
}

void DownloadProgress::SampleSpeed(std::uint64_t nowMs) {
    if (sampleCount == 0) {
        sampleStartTick = nowMs;
        sampleStartBytes = downloadedBytes;
        // The first point only opens the sample; no text yet.
        sampleLastTick = sampleLastBytes = 0;
        sampleCount = 1;
        return;
    }
    sampleLastTick = nowMs;
    sampleLastBytes = downloadedBytes;
    ++sampleCount;
    // E.g. a sample opened at tick 1000: points before 4000 only move it on, and one at 4000 or
    // later formats the bytes since its start over the elapsed time.
    if (nowMs - sampleStartTick < kSampleMs) return;
    const std::uint64_t done = BytesDone();
    speedText = FormatSpeedText(downloadedBytes - sampleStartBytes, nowMs - sampleStartTick,
                                totalBytes > done ? totalBytes - done : 0);
    sampleCount = 0;
}

void DownloadProgress::OnFileProgress(const char* name, std::uint64_t bytes) {
    curFileName = name ? name : "";
    curFileBytes = bytes;
}

std::string DownloadProgress::OnFileDone(std::uint32_t result, std::uint32_t high, const char* path) {
    const bool whole = high == 0 && (result == kFileOk || result == kFileOkPaused);
    lastFileSize = curFileSize;
    // A failed file keeps the bytes it reached, capped at its size, as the last bar.
    lastFileBytes = whole ? curFileSize : CurrentFile().bytes;
    curFileSize = curFileBytes = savedCurFileBytes = 0;
    fileOpen = false;
    // A nonzero high word counts nothing and gives no log line.
    if (high != 0) return {};
    const std::string local = path ? path : "";
    switch (result) {
        case kFileCrcDiffers:
            failedFiles.push_back(local);
            return local + " 파일의 Crc 값이 다릅니다.";
        case kFileSizeDiffers:
            failedFiles.push_back(local);
            return local + " 파일의 크기가 다릅니다.";
        case kFileOkPaused: ++doneFiles; return {};
        case kFileOk:
            // After a resume, the files already counted before the pause are not
            // counted again.
            if (pausedDoneFiles > 0) {
                // E.g. 3 files done before the pause: the first three kFileOk after it are skipped
                // and the fourth counts.
                if (eventsSinceResume >= pausedDoneFiles) ++doneFiles;
                ++eventsSinceResume;
            } else {
                ++doneFiles;
            }
            return {};
        default: return {};
    }
}
