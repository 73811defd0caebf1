#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One line of a mount table in the form of /proc/<pid>/mountinfo.
struct MountEntry {
    unsigned major = 0;
    unsigned minor = 0;
    std::string mountRoot;   // the folder of the file system mounted here ("/" for a whole volume)
    std::string mountPoint;  // where it is mounted, escapes decoded
    std::string fsType;      // kernel type, e.g. "vfat", "ext4", "fuse.sshfs"
    std::string source;      // e.g. "/dev/sdb1", "//nas/share", "tmpfs"
};

// Parses the mount table text; malformed lines are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// Reads and parses a mount table file (normally "/proc/self/mountinfo"). Empty when
// the file cannot be read.
std::vector<MountEntry> ReadMountInfo(const std::string& file);

}  // namespace platform
