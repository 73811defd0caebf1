#pragma once
#include <cstdint>

// One removable drive as the drive scan found it; copied by value into the drive list.
// `root` is the volume's mount point with a trailing '/', so it is sized for a path.
struct DriveInfo {
    char root[260];
    char label[260];
    char totalText[16];    // "%.2f GB"
    char freeText[16];     // "%.2f GB", space available to the user
    char displayText[296 + 256];  // "%s [%s] - %s / %s": root, label, free, total
    std::uint64_t totalBytes;
    std::uint64_t freeBytes;
};
