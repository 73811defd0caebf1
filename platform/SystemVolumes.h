#pragma once
#include <string>
#include <vector>

#include "platform/UdevProperties.h"
#include "platform/Volume.h"

namespace platform {

// Where the machine's volumes are read from. The defaults are the live system; tests
// point them at a recorded mount table, sysfs tree and udev database.
struct SystemVolumeSources {
    std::string mountInfoFile = "/proc/self/mountinfo";
    std::string sysRoot = "/sys";
    UdevLookup udev = LibudevLookup();
    FsStatisticsQuery statistics = StatFileSystem;
};

// The mounted volumes in the order of their mount points: local block devices and
// network shares. Pseudo file systems, read-only package images and mounts hidden by
// a later mount at the same point are left out.
std::vector<Volume> ListSystemVolumes(const SystemVolumeSources& sources);

// "FAT32", "FAT" (FAT12/16), "exFAT", "NTFS" from the udev type and version, else the
// kernel type upper-cased. A FAT volume whose version udev does not know is told by
// its cluster count (FAT32 has at least 65,525 clusters).
std::string FileSystemName(const std::string& kernelType, const DeviceProperties& udev,
                           const std::optional<FsStatistics>& statistics);

}  // namespace platform
