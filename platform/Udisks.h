#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/MountInfo.h"

struct DBusMessage;
struct DBusConnection;

namespace platform {

// The block device that is mounted at a volume's root, as the kernel names it.
struct BlockDevice {
    std::string name;  // "sdb1"
    unsigned major = 0;
    unsigned minor = 0;
};

// Finds the device mounted at `root` (with or without its final '/') in the mount table
// (a later mount at the same point wins) and names it from the sysfs tree at `sysRoot`;
// nothing for a mount that is no block device.
std::optional<BlockDevice> ResolveBlockDevice(const std::string& root, const std::vector<MountEntry>& mounts,
                                              const std::string& sysRoot);

// udisks2's object for a block device: "/org/freedesktop/UDisks2/block_devices/sdb1", every
// byte other than a letter or digit written as "_" and two hex digits.
std::string UdisksBlockObject(const std::string& deviceName);

struct DBusMessageUnref {
    void operator()(DBusMessage* message) const;
};
using DBusMessagePtr = std::unique_ptr<DBusMessage, DBusMessageUnref>;

// The calls this program makes on udisks2, built for sending (and for the tests to read).
// Format: a FAT32 (or FAT16 for "FAT") quick format of type "vfat" with the label, the
// partition type updated and nothing erased; a slow format zeroes the device first.
DBusMessagePtr UdisksFormatCall(const std::string& blockObject, const std::string& fileSystem,
                                const std::string& label, bool quick);
DBusMessagePtr UdisksUnmountCall(const std::string& blockObject);
DBusMessagePtr UdisksMountCall(const std::string& blockObject);
DBusMessagePtr UdisksPowerOffCall(const std::string& driveObject);
DBusMessagePtr UdisksPropertyCall(const std::string& object, const char* interface, const char* property);

// A private connection to the system bus for udisks2; every call waits at most
// `timeoutMs` and answers false (with udisks2's message in `error`) on failure.
class UdisksClient {
public:
    UdisksClient();
    ~UdisksClient();
    UdisksClient(const UdisksClient&) = delete;
    UdisksClient& operator=(const UdisksClient&) = delete;
    bool Connected() const { return bus_ != nullptr; }
    const std::string& Error() const { return error_; }

    bool Unmount(const std::string& blockObject);
    bool Format(const std::string& blockObject, const std::string& fileSystem, const std::string& label, bool quick);
    // The new mount point, or nothing.
    std::optional<std::string> Mount(const std::string& blockObject);
    // The drive object that holds the block device ("/" when none).
    std::optional<std::string> DriveOf(const std::string& blockObject);
    bool CanPowerOff(const std::string& driveObject);
    bool PowerOff(const std::string& driveObject);

private:
    DBusMessagePtr Call(DBusMessagePtr call, int timeoutMs);
    DBusConnection* bus_ = nullptr;
    std::string error_;
};

}  // namespace platform
