/*
 * Decides on Linux whether a volume may be formatted, giving an empty string when it may and
 * otherwise a sentence with the reason. FormatRefusal checks three things in order. First, the
 * volume must be removable. Second, by path alone, no system or keep folder may lie at or below
 * its root. Third, unless the volume is simulated, its block device must not also be mounted at a
 * system folder or hold a keep folder. RefusalOf supplies the live mount table from
 * /proc/self/mountinfo and the sysfs tree at /sys. All path comparisons add a trailing slash
 * first, so "/media/a" never matches "/media/ab".
 */
#include "tools/format/FormatGuard.h"

#include <optional>
#include <utility>

#include "platform/SysfsBlockDevice.h"
#include "platform/Udisks.h"

namespace {

using DeviceNumber = std::pair<unsigned, unsigned>;

// An empty path becomes "/".
std::string WithSlash(const std::string& path) { return !path.empty() && path.back() == '/' ? path : path + "/"; }

// True when `path` is `folder` or lies below it.
bool AtOrBelow(const std::string& path, const std::string& folder) {
    const std::string base = WithSlash(folder);
    // A prefix test on the slashed forms: path "/media/card" and folder "/media" give
    // "/media/card/" starting with "/media/", so true; "/mediax" gives "/mediax/", so false.
    return WithSlash(path).compare(0, base.size(), base) == 0;
}

// A mount entry with major 0 has no usable number of its own, so its source is looked up in sysfs.
// If that fails the result is nullopt, which never compares equal to a real device number.
std::optional<DeviceNumber> DeviceOf(const platform::MountEntry& entry, const std::string& sysRoot) {
    DeviceNumber number{entry.major, entry.minor};
    if (number.first == 0 && !platform::FindSysfsDeviceNumber(sysRoot, entry.source, number.first, number.second))
        return std::nullopt;
    return number;
}

// The mount that holds a folder: the longest mount point above it (a later mount wins).
const platform::MountEntry* MountHolding(const std::vector<platform::MountEntry>& mounts, const std::string& folder) {
    // Null when no mount point lies above the folder; DeviceRefusal then skips that keep folder.
    const platform::MountEntry* best = nullptr;
    for (const platform::MountEntry& entry : mounts)
        if (AtOrBelow(folder, entry.mountPoint) && (!best || entry.mountPoint.size() >= best->mountPoint.size()))
            best = &entry;
    return best;
}

std::string DeviceRefusal(const platform::Volume& volume, const std::vector<platform::MountEntry>& mounts,
                          const std::string& sysRoot, const std::vector<std::string>& keepFolders) {
    // The path checks in FormatRefusal cannot see the same device mounted a second time elsewhere,
    // such as a bind mount at /home. Comparing major:minor numbers catches that case.
    std::optional<platform::BlockDevice> device = platform::ResolveBlockDevice(volume.root, mounts, sysRoot);
    if (!device) return "no block device is mounted at " + volume.root;
    const DeviceNumber number{device->major, device->minor};
    // System folders must be exact mount points of the device. Keep folders below are matched
    // through the mount that holds them, since they are usually subfolders.
    for (const std::string& folder : SystemFolders())
        for (const platform::MountEntry& entry : mounts)
            if (WithSlash(entry.mountPoint) == WithSlash(folder) && DeviceOf(entry, sysRoot) == number)
                return device->name + " is also mounted at the system folder " + folder;
    for (const std::string& folder : keepFolders)
        if (const platform::MountEntry* entry = MountHolding(mounts, folder); entry && DeviceOf(*entry, sysRoot) == number)
            return device->name + " holds " + folder;
    return {};
}

}  // namespace

const std::vector<std::string>& SystemFolders() {
    static const std::vector<std::string> folders = {"/",     "/boot", "/boot/efi", "/etc", "/home", "/opt",
                                                     "/root", "/srv",  "/usr",      "/var", "/usr/local"};
    return folders;
}

// The root may be given with or without its trailing slash: "/media/card" and "/media/card/" both
// match a volume root of "/media/card/".
bool NamesRoot(const platform::Volume& volume, const std::string& root) { return volume.root == WithSlash(root); }

std::string RefusalOf(const platform::Volume& volume, const std::vector<std::string>& keepFolders) {
    return FormatRefusal(volume, platform::ReadMountInfo("/proc/self/mountinfo"), "/sys", keepFolders);
}

std::string FormatRefusal(const platform::Volume& volume, const std::vector<platform::MountEntry>& mounts,
                          const std::string& sysRoot, const std::vector<std::string>& keepFolders) {
    // Checked first, so a fixed disk is refused before any folder or device lookup.
    if (volume.type != platform::DriveType::Removable) return volume.root + " is not a removable volume";
    for (const std::vector<std::string>* list : {&SystemFolders(), &keepFolders})
        for (const std::string& folder : *list)
            if (AtOrBelow(folder, volume.root)) return volume.root + " holds " + folder;
    // A simulated volume has no block device, so only the path checks apply to it.
    return volume.simulated ? std::string() : DeviceRefusal(volume, mounts, sysRoot, keepFolders);
}
