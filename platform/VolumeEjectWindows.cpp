#include "platform/VolumeEject.h"

#include <windows.h>
#include <winioctl.h>

#include <cctype>

#include "platform/SimulatedVolumes.h"
#include "platform/UniqueHandle.h"
#include "platform/Volumes.h"
#include "platform/WideText.h"

// The safe removal the system's own "eject" does: everything cached reaches the card, the
// volume is locked (nobody else has a file open on it) and dismounted, then the reader is
// asked to let the medium go.
namespace platform {
namespace {

// Asks the volume device one control code without data; true when it answered yes.
bool Control(HANDLE device, DWORD code) {
    DWORD returned = 0;
    return DeviceIoControl(device, code, nullptr, 0, nullptr, 0, &returned, nullptr) != 0;
}

// A program that still closes its files on the card gets a moment to finish.
bool LockVolume(HANDLE device) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (Control(device, FSCTL_LOCK_VOLUME)) return true;
        Sleep(100);
    }
    return false;
}

bool LetGoOfMedium(HANDLE device) {
    PREVENT_MEDIA_REMOVAL allow{};
    allow.PreventMediaRemoval = FALSE;
    DWORD returned = 0;
    DeviceIoControl(device, IOCTL_STORAGE_MEDIA_REMOVAL, &allow, sizeof allow, nullptr, 0, &returned, nullptr);
    return Control(device, IOCTL_STORAGE_EJECT_MEDIA);
}

}  // namespace

std::string VolumeDevicePath(const std::string& root) {
    const bool driveRoot = root.size() == 3 && std::isalpha(static_cast<unsigned char>(root[0])) && root[1] == ':' &&
                           (root[2] == '\\' || root[2] == '/');
    return driveRoot ? std::string("\\\\.\\") + root.substr(0, 2) : std::string();
}

bool EjectVolume(const Volume& volume) {
    // A simulated card leaves its list as an ejected one leaves the drives.
    if (volume.simulated) return RemoveSimulatedVolume(SimulatedVolumesFile(), volume.root);
    // Only a card goes: a fixed disk or a share is never dismounted.
    const std::string device = VolumeDevicePath(volume.root);
    if (volume.type != DriveType::Removable || device.empty()) return false;
    UniqueHandle handle(CreateFileW(Widen(device).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
    if (!handle.valid()) return false;
    FlushFileBuffers(handle.get());
    if (!LockVolume(handle.get()) || !Control(handle.get(), FSCTL_DISMOUNT_VOLUME)) return false;
    // The card is safe to pull once it is dismounted; the eject itself is a courtesy some
    // readers refuse.
    LetGoOfMedium(handle.get());
    return true;
}

}  // namespace platform
