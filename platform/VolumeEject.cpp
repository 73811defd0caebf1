#include "platform/VolumeEject.h"

namespace platform {

bool EjectVolume(const Volume& volume) {
    if (volume.simulated) return true;
    return false;
}

}  // namespace platform
