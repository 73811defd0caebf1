/*
 * Answers the POSIX side of the volume queries. ComparablePath and Contains reduce paths to
 * strings that a plain prefix test can compare, statvfs supplies the space figures, and the list
 * of volumes comes from the simulated file whenever NORVALE_VOLUMES names one.
 */
#include "platform/Volumes.h"

#include <sys/statvfs.h>

#include <filesystem>

#include "platform/SimulatedVolumes.h"
#include "platform/SystemVolumes.h"
#include "platform/VolumePaths.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// A lone "/" is kept, so the root of the whole tree stays "/", while "/media/x//" becomes
// "/media/x".
std::string WithoutTrailingSeparator(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

std::string ComparablePath(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::path(path), ec);
    if (ec) return {};
    // weakly_canonical resolves links only in the existing part of the path; when it fails, the
    // absolute path is still normalized lexically.
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    return WithoutTrailingSeparator((ec ? absolute.lexically_normal() : resolved.lexically_normal()).string());
}

// Mount points are already absolute and free of links; a simulated root may be reached
// through a link (/tmp on some systems).
std::string ComparableRoot(const Volume& volume) {
    return volume.simulated ? ComparablePath(volume.root) : WithoutTrailingSeparator(volume.root);
}

bool Contains(const std::string& root, const std::string& path) {
    // Every absolute path lies below "/", but the general test would demand a second '/' right
    // after it.
    if (root == "/") return !path.empty() && path[0] == '/';
    // Checking the character after the prefix keeps "/media/ab" from matching the root "/media/a".
    return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}

std::optional<FsStatistics> StatFileSystem(const std::string& folder) {
    struct statvfs st {};
    if (::statvfs(folder.c_str(), &st) != 0) return std::nullopt;
    FsStatistics statistics;
    // f_frsize is the unit of f_blocks; when a file system reports it as zero, f_bsize is used
    // instead.
    statistics.blockSize = st.f_frsize ? st.f_frsize : st.f_bsize;
    statistics.blocks = st.f_blocks;
    statistics.availableBlocks = st.f_bavail;
    return statistics;
}

std::vector<Volume> ListVolumes() {
    const std::string simulated = SimulatedVolumesFile();
    if (!simulated.empty()) return ReadSimulatedVolumes(simulated);
    return ListSystemVolumes(SystemVolumeSources{});
}

bool HasMedium(const Volume& volume) {
    std::error_code ec;
    return fs::is_directory(volume.root, ec);
}

}  // namespace platform
