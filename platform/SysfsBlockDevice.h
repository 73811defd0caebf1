#pragma once
#include <string>

namespace platform {

// What the kernel's device tree (sysfs) tells about one block device.
struct SysfsBlockDevice {
    bool found = false;
    std::string name;          // "sdb1", "mmcblk0p1", "nvme0n1p2"
    std::string disk;          // the whole disk: "sdb", "mmcblk0", "nvme0n1"
    std::string devicePath;    // the device's folder below <sys>/devices
    bool removableMedia = false;  // the disk's "removable" attribute is 1
    bool onUsbBus = false;        // the disk hangs below a USB port
    bool onMmcBus = false;        // the disk is an MMC/SD card (card slot)
};

// Reads the block device with the given number from a sysfs tree rooted at `sysRoot`
// (normally "/sys"): <sysRoot>/dev/block/<major>:<minor> links to its folder.
SysfsBlockDevice ReadSysfsBlockDevice(const std::string& sysRoot, unsigned major, unsigned minor);

// Finds the number of a block device from its /dev name ("/dev/sdb1",
// "/dev/mapper/vg-home"); false when the tree has no such device.
bool FindSysfsDeviceNumber(const std::string& sysRoot, const std::string& devName, unsigned& major, unsigned& minor);

}  // namespace platform
