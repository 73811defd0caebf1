#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/Volume.h"

namespace platform {

// The machine's volumes as the program sees them: the mounted volumes in the order of
// their mount points or, when the environment variable NORVALE_VOLUMES names a file,
// the simulated volumes of that file (read again at every call, so a test can insert
// or pull a card by rewriting it).
std::vector<Volume> ListVolumes();

// The file NORVALE_VOLUMES names, or empty.
std::string SimulatedVolumesFile();

// Total size and the space available to the user. Nothing when the volume has no
// medium: its root folder is gone or cannot be queried.
struct VolumeSpace {
    std::uint64_t totalBytes = 0;
    std::uint64_t freeBytes = 0;
};
std::optional<VolumeSpace> QueryVolumeSpace(const Volume& volume);

// True when the volume's root is an existing folder (a medium is in the drive).
bool HasMedium(const Volume& volume);

// The volume whose root contains the path (the longest matching root); null when none.
// Relative paths are taken from the current folder; symbolic links are followed.
const Volume* VolumeContaining(const std::vector<Volume>& volumes, const std::string& path);

// The same against ListVolumes().
std::optional<Volume> VolumeOfPath(const std::string& path);

// The type of the volume that contains the path; NoRootDir when no volume does.
DriveType DriveTypeOf(const std::string& path);

}  // namespace platform
