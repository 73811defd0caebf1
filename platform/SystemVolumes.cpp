/*
 * Builds the list of mounted volumes from the mount table, sysfs and udev. Mount entries are taken
 * in table order: network types become Remote volumes named by their type, package images are
 * dropped, and block mounts are found in sysfs by device number, then classed as optical,
 * removable or fixed. The statistics query runs only for FAT volumes whose version udev does not
 * give. A map keyed by root lets a later mount replace an earlier one and sorts the result by
 * root.
 */
#include "platform/SystemVolumes.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>

#include "platform/MountInfo.h"
#include "platform/SysfsBlockDevice.h"
#include "platform/TrailingSlash.h"

namespace platform {
namespace {

constexpr std::array<std::string_view, 16> kNetworkTypes = {
    "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph",
    "glusterfs", "9p", "davfs", "fuse.sshfs", "fuse.rclone", "fuse.glusterfs", "fuse.s3fs", "fuse.davfs2"};

// Block-backed file systems that are never a drive of the user: package images.
constexpr std::array<std::string_view, 2> kImageTypes = {"squashfs", "erofs"};

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// An absent property and one with an empty value both give an empty string, so every test below
// treats them alike.
std::string Property(const DeviceProperties& properties, const char* name) {
    auto it = properties.find(name);
    return it == properties.end() ? std::string() : it->second;
}

std::string UpperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool IsRemovable(const SysfsBlockDevice& device, const DeviceProperties& udev) {
    return device.removableMedia || device.onUsbBus || device.onMmcBus || Property(udev, "ID_BUS") == "usb" ||
           Property(udev, "ID_DRIVE_FLASH_SD") == "1" || Property(udev, "ID_DRIVE_MEDIA_FLASH_SD") == "1";
}

bool IsOptical(const SysfsBlockDevice& device, const DeviceProperties& udev) {
    return device.disk.compare(0, 2, "sr") == 0 || Property(udev, "ID_CDROM") == "1";
}

std::string Label(const DeviceProperties& udev) {
    std::string encoded = Property(udev, "ID_FS_LABEL_ENC");
    return encoded.empty() ? Property(udev, "ID_FS_LABEL") : DecodeUdevEscapes(encoded);
}

bool IsFatType(const std::string& type) { return type == "vfat" || type == "msdos" || type == "fat"; }

// The family name of a type known by name; empty for other types.
std::string FamilyName(const std::string& type, const std::string& version,
                       const std::optional<FsStatistics>& statistics) {
    if (IsFatType(type)) {
        if (version == "FAT32") return "FAT32";
        if (version == "FAT12" || version == "FAT16") return "FAT";
        // Unknown FAT version: the blocks count decides, e.g. 70,000 gives "FAT32" and 40,000
        // gives "FAT"; without statistics the answer is "FAT".
        return statistics && statistics->blocks >= 65525 ? "FAT32" : "FAT";
    }
    if (type == "exfat") return "exFAT";
    if (type == "ntfs" || type == "ntfs3") return "NTFS";
    return {};
}

// Only a FAT volume of unknown version needs the file system's numbers.
bool NeedsClusterCount(const std::string& kernelType, const DeviceProperties& udev) {
    // When udev names a FAT type, only a missing version needs numbers; a udev type such as "ext4"
    // never does, and the kernel type counts only when udev has none.
    const std::string udevType = Property(udev, "ID_FS_TYPE");
    if (IsFatType(udevType)) return Property(udev, "ID_FS_VERSION").empty();
    return udevType.empty() && IsFatType(kernelType);
}

}  // namespace

std::string FileSystemName(const std::string& kernelType, const DeviceProperties& udev,
                           const std::optional<FsStatistics>& statistics) {
    std::string name = FamilyName(Property(udev, "ID_FS_TYPE"), Property(udev, "ID_FS_VERSION"), statistics);
    // The udev type wins; the kernel type is tried with no version, so a kernel FAT type is
    // decided by statistics alone. Nothing known about "ext4" gives "EXT4".
    if (name.empty()) name = FamilyName(kernelType, "", statistics);
    return name.empty() ? UpperCase(kernelType) : name;
}

std::vector<Volume> ListSystemVolumes(const SystemVolumeSources& sources) {
    // A later mount at the same point hides the earlier one, whatever it is.
    std::map<std::string, Volume> byRoot;
    for (const MountEntry& entry : ReadMountInfo(sources.mountInfoFile)) {
        const std::string root = WithTrailingSlash(entry.mountPoint);
        // Erased before any check below, so a later mount that is then skipped (an image, an
        // unknown device) still hides the one under it.
        byRoot.erase(root);
        Volume volume;
        volume.root = root;
        volume.device = entry.source;
        if (OneOf(kNetworkTypes, entry.fsType)) {
            volume.type = DriveType::Remote;
            volume.fileSystem = UpperCase(entry.fsType);
            byRoot[root] = volume;
            continue;
        }
        if (OneOf(kImageTypes, entry.fsType)) continue;
        unsigned major = entry.major, minor = entry.minor;
        // Btrfs and some others report an anonymous number; find the device by name.
        if (major == 0 && !FindSysfsDeviceNumber(sources.sysRoot, entry.source, major, minor)) continue;
        SysfsBlockDevice device = ReadSysfsBlockDevice(sources.sysRoot, major, minor);
        if (!device.found) continue;
        DeviceProperties udev = sources.udev ? sources.udev(major, minor) : DeviceProperties{};
        // Optical is tested first, so a USB optical drive is CdRom rather than Removable.
        volume.type = IsOptical(device, udev)    ? DriveType::CdRom
                      : IsRemovable(device, udev) ? DriveType::Removable
                                                  : DriveType::Fixed;
        volume.label = Label(udev);
        std::optional<FsStatistics> statistics;
        // The query gets the mount point as the table gives it, without the added slash.
        if (sources.statistics && NeedsClusterCount(entry.fsType, udev)) statistics = sources.statistics(entry.mountPoint);
        volume.fileSystem = FileSystemName(entry.fsType, udev, statistics);
        byRoot[root] = volume;
    }
    std::vector<Volume> volumes;
    volumes.reserve(byRoot.size());
    // The map is ordered by root text, so "/" comes before "/home/" and the list keeps that order.
    for (auto& [root, volume] : byRoot) volumes.push_back(std::move(volume));
    return volumes;
}

}  // namespace platform
