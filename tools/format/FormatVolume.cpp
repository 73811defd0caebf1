/*
 * Formats a real device on Linux. It resolves the block device mounted at the root, then asks
 * udisks2 to unmount, format and mount it again. The new mount point is returned with a trailing
 * slash.
 */
#include "tools/format/FormatVolume.h"

#include "platform/MountInfo.h"
#include "platform/Udisks.h"

std::optional<std::string> FormatMountedVolume(const platform::Volume& volume, const FormatSwitches& switches,
                                               std::string& error) {
    std::optional<platform::BlockDevice> device =
        platform::ResolveBlockDevice(volume.root, platform::ReadMountInfo("/proc/self/mountinfo"), "/sys");
    if (!device) {
        error = "no block device is mounted at " + volume.root;
        return std::nullopt;
    }
    platform::UdisksClient udisks;
    const std::string block = platform::UdisksBlockObject(device->name);
    std::optional<std::string> root;
    // Each step runs only if the previous one succeeded. A failure anywhere leaves root empty and
    // gives one message carrying udisks.Error().
    if (udisks.Connected() && udisks.Unmount(block) &&
        udisks.Format(block, switches.fileSystem, switches.label, switches.quick))
        root = udisks.Mount(block);
    if (!root) {
        error = "udisks2 could not format " + device->name + ": " + udisks.Error();
        return std::nullopt;
    }
    // The slash makes the result read like the volume roots that NamesRoot compares against.
    return *root + "/";
}
