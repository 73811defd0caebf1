#include "platform/VolumeEject.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/MountInfo.h"
#include "platform/SimulatedVolumes.h"
#include "platform/Udisks.h"
#include "platform/UniqueFd.h"
#include "platform/Volumes.h"

namespace platform {

bool EjectVolume(const Volume& volume) {
    // A simulated card leaves its list as an unmounted one leaves the mount table.
    if (volume.simulated) return RemoveSimulatedVolume(SimulatedVolumesFile(), volume.root);
    // Whatever is still cached for the card reaches it before it goes away.
    UniqueFd root(::open(volume.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.get() >= 0) ::syncfs(root.get());
    root.close();
    std::optional<BlockDevice> device = ResolveBlockDevice(volume.root, ReadMountInfo("/proc/self/mountinfo"), "/sys");
    if (!device) return false;
    UdisksClient udisks;
    const std::string block = UdisksBlockObject(device->name);
    if (!udisks.Unmount(block)) return false;
    // The card is safe to pull once it is unmounted; powering the reader off is a courtesy
    // some readers refuse.
    std::optional<std::string> drive = udisks.DriveOf(block);
    if (drive && *drive != "/" && udisks.CanPowerOff(*drive)) udisks.PowerOff(*drive);
    return true;
}

}  // namespace platform
