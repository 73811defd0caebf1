#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frame/StopCondition.h"
#include "update/UpdateFileEntry.h"

// What one run of the copy worker works with, taken on the UI thread when it starts: the
// worker reads nothing of the global context and touches no screen. Its events
// (update/CopyEvents.h) go through `send`.
struct CopyWorkerParams {
    std::vector<UpdateFileEntry> files;
    std::string sourceFolder;     // the model directory in the download folder
    std::string destinationRoot;  // the card root, with a trailing '/'
    std::string naviSubPath;      // left out of the list paths in the source folder only
    std::function<void(int type, std::uint32_t a, std::uint32_t b, const std::string& text)> send;
    // The copy's job was stopped (the program closing): the copy stops and leaves no markers.
    StopCondition stop = StopCondition::Never();
    // The card's version markers below a root: removed before the first file, written
    // after a copy in which every file was copied, sized and read back correctly.
    std::function<void(const std::string& root)> deleteMarkers;
    std::function<void(const std::string& root)> writeMarkers;
    // Unmounts the card after a good copy so that it can be pulled out; true when done.
    std::function<bool(const std::string& root)> eject;
    // A pause before each file (0: none), so that a test can close the program while the
    // copy runs (NORVALE_COPY_FILE_DELAY_MS).
    int fileDelayMs = 0;
};

// The pause before each file that NORVALE_COPY_FILE_DELAY_MS asks for (0 to 10,000 ms).
int CopyFileDelayFromEnvironment();

struct CopyWorkerResult {
    bool stopped = false;      // the program is closing: nothing more happens
    bool rootMissing = false;  // the card was gone during the copy
    int copied = 0;            // files copied with the right size
    int failed = 0;            // files that failed the copy, the size or the read-back
    bool markersWritten = false;
    bool ejected = false;
    // Every file is on the card and checked, and the markers say so.
    bool Good() const { return !stopped && !rootMissing && failed == 0 && markersWritten; }
};

// The worker's thread body: removes the card's markers, copies every entry from the
// source folder onto the card (file times from the source, each file and every folder it
// created flushed), reads every copied file back from the card and compares its CRC,
// then writes the markers and unmounts the card only when all of it went well.
CopyWorkerResult RunCopyWorker(const CopyWorkerParams& params);

// FAT keeps file write times to two seconds: two times (FILETIME units) that differ by
// less than that are the same time on the card.
bool SameCardTime(std::uint64_t fileTimeA, std::uint64_t fileTimeB);
