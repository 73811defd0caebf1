/*
 * Reads block-device facts from a sysfs tree rooted at any folder, so a recorded tree works like
 * /sys. ReadSysfsBlockDevice goes from a device number to its folder, its whole disk and its bus.
 * FindSysfsDeviceNumber goes from a /dev name back to the number through <root>/class/block.
 * Attribute files are read by their first line only, and a missing file reads as an empty string.
 */
#include "platform/SysfsBlockDevice.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/Files.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

std::string FirstLine(const fs::path& file) {
    std::optional<std::string> text = ReadWholeFile(file.string());
    if (!text) return {};
    std::size_t end = text->find('\n');
    return end == std::string::npos ? *text : text->substr(0, end);
}

bool ParseNumber(const std::string& text, unsigned& major, unsigned& minor) {
    char tail = 0;
    // sscanf returns 3 when anything follows the minor number, so "8:17" passes while "8:17x" and
    // "8" fail; a failed parse may still have written major.
    return std::sscanf(text.c_str(), "%u:%u%c", &major, &minor, &tail) == 2;
}

// Resolves the link <sys>/dev/block/M:m by text, so that a recorded tree with relative
// links behaves like the live one.
fs::path DeviceFolder(const fs::path& link) {
    std::error_code ec;
    fs::path target = fs::read_symlink(link, ec);
    // Not a link: the path itself is used if it is a folder, else the empty path tells the caller
    // nothing was found.
    if (ec) return fs::is_directory(link, ec) ? link : fs::path();
    // Example: a link <sys>/dev/block/8:17 pointing to ../../devices/x/block/sdb/sdb1 becomes
    // <sys>/devices/x/block/sdb/sdb1 once normalized.
    if (target.is_relative()) target = link.parent_path() / target;
    return target.lexically_normal();
}

bool HasComponent(const fs::path& path, bool (*test)(const std::string&)) {
    for (const fs::path& part : path)
        if (test(part.string())) return true;
    return false;
}

// "usb1", "usb2", ... are the root hubs; everything below them is on the USB bus.
bool IsUsbComponent(const std::string& part) { return part.size() > 3 && part.compare(0, 3, "usb") == 0; }
bool IsMmcComponent(const std::string& part) { return part.compare(0, 8, "mmc_host") == 0; }

}  // namespace

SysfsBlockDevice ReadSysfsBlockDevice(const std::string& sysRoot, unsigned major, unsigned minor) {
    SysfsBlockDevice device;
    char number[32];
    std::snprintf(number, sizeof number, "%u:%u", major, minor);
    fs::path folder = DeviceFolder(fs::path(sysRoot) / "dev" / "block" / number);
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return device;

    device.found = true;
    device.name = folder.filename().string();
    // A partition folder holds a "partition" file and sits inside its disk's folder, so sdb1's
    // parent gives the disk "sdb"; a whole disk is its own disk.
    fs::path diskFolder = fs::exists(folder / "partition", ec) ? folder.parent_path() : folder;
    device.disk = diskFolder.filename().string();
    fs::path devicesRoot = fs::path(sysRoot) / "devices";
    // The path is relative to <sys>/devices, so the bus tests below look only at folders under it.
    device.devicePath = folder.lexically_relative(devicesRoot.lexically_normal()).string();
    device.removableMedia = FirstLine(diskFolder / "removable") == "1";
    device.onUsbBus = HasComponent(fs::path(device.devicePath), IsUsbComponent);
    device.onMmcBus = HasComponent(fs::path(device.devicePath), IsMmcComponent) ||
                      device.disk.compare(0, 6, "mmcblk") == 0;
    return device;
}

bool FindSysfsDeviceNumber(const std::string& sysRoot, const std::string& devName, unsigned& major, unsigned& minor) {
    const std::string prefix = "/dev/";
    if (devName.compare(0, prefix.size(), prefix) != 0) return false;
    const fs::path classFolder = fs::path(sysRoot) / "class" / "block";
    std::error_code ec;
    const std::string mapperPrefix = "/dev/mapper/";
    if (devName.compare(0, mapperPrefix.size(), mapperPrefix) == 0) {
        // Device-mapper volumes are named in <dev>/dm/name.
        const std::string wanted = devName.substr(mapperPrefix.size());
        for (const fs::directory_entry& entry : fs::directory_iterator(classFolder, ec)) {
            // The first volume whose dm/name matches decides; if its dev file does not parse, the
            // search ends with false.
            if (FirstLine(entry.path() / "dm" / "name") == wanted)
                return ParseNumber(FirstLine(entry.path() / "dev"), major, minor);
        }
        return false;
    }
    const std::string name = fs::path(devName).filename().string();
    // A name such as "/dev/" has an empty file name and finds nothing.
    if (name.empty()) return false;
    return ParseNumber(FirstLine(classFolder / name / "dev"), major, minor);
}

}  // namespace platform
