#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The kinds of drive the program tells apart; the numbers are fixed, since the logs and
// the tests name them.
enum class DriveType { Unknown = 0, NoRootDir = 1, Removable = 2, Fixed = 3, Remote = 4, CdRom = 5 };

// One mounted volume (or one simulated by NORVALE_VOLUMES).
struct Volume {
    std::string root;        // mount point with a trailing '/', e.g. "/media/alice/NAVI/"
    DriveType type = DriveType::Fixed;
    std::string label;       // volume label, may be empty
    std::string fileSystem;  // "FAT32", "FAT", "exFAT", "NTFS", else the kernel's type upper-cased
    std::string device;      // what is mounted: "/dev/sdb1", "//nas/share"; a simulated one may name one
    bool simulated = false;
    // Simulated volumes only: fixed sizes (else the root folder's own) and the command
    // that formats the volume, "{root}" standing for its root.
    std::optional<std::uint64_t> totalBytes;
    std::optional<std::uint64_t> freeBytes;
    std::vector<std::string> formatCommand;
};

// The raw numbers of statvfs for the file system that holds a folder.
struct FsStatistics {
    std::uint64_t blockSize = 0;  // fragment size
    std::uint64_t blocks = 0;
    std::uint64_t availableBlocks = 0;  // free blocks available to the caller
};

using FsStatisticsQuery = std::function<std::optional<FsStatistics>(const std::string& folder)>;

// statvfs of the folder; nothing when it cannot be queried.
std::optional<FsStatistics> StatFileSystem(const std::string& folder);

}  // namespace platform
