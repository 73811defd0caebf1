#include "platform/Volumes.h"

#include <cstdlib>

#include "platform/VolumePaths.h"

// The volume queries that every system answers the same way, from its own list of
// volumes, its file-system statistics and its medium check.
namespace platform {

std::string SimulatedVolumesFile() {
    const char* file = std::getenv("NORVALE_VOLUMES");
    return file ? file : "";
}

std::optional<VolumeSpace> QueryVolumeSpace(const Volume& volume) {
    if (!HasMedium(volume)) return std::nullopt;
    std::optional<FsStatistics> statistics = StatFileSystem(volume.root);
    if (!statistics) return std::nullopt;
    VolumeSpace space;
    space.totalBytes = volume.totalBytes.value_or(statistics->blocks * statistics->blockSize);
    space.freeBytes = volume.freeBytes.value_or(statistics->availableBlocks * statistics->blockSize);
    return space;
}

const Volume* VolumeContaining(const std::vector<Volume>& volumes, const std::string& path) {
    if (path.empty()) return nullptr;
    const std::string wanted = ComparablePath(path);
    if (wanted.empty()) return nullptr;
    const Volume* best = nullptr;
    std::size_t bestLength = 0;
    for (const Volume& volume : volumes) {
        const std::string root = ComparableRoot(volume);
        // The longest root wins: a card mounted inside another volume's tree.
        if (!root.empty() && Contains(root, wanted) && (!best || root.size() > bestLength)) {
            best = &volume;
            bestLength = root.size();
        }
    }
    return best;
}

std::optional<Volume> VolumeOfPath(const std::string& path) {
    std::vector<Volume> volumes = ListVolumes();
    const Volume* volume = VolumeContaining(volumes, path);
    if (!volume) return std::nullopt;
    return *volume;
}

DriveType DriveTypeOf(const std::string& path) {
    std::optional<Volume> volume = VolumeOfPath(path);
    return volume ? volume->type : DriveType::NoRootDir;
}

}  // namespace platform
