#pragma once
#include <string>

#include "platform/Volume.h"

namespace platform {

// Flushes, unmounts and (where the reader allows) powers off the volume through udisks2,
// so the card can be pulled out. A simulated volume leaves its list (NORVALE_VOLUMES)
// until its description is written again. On Windows: flush, lock, dismount and eject the
// removable drive, as the system's safe removal does; any other drive is refused.
bool EjectVolume(const Volume& volume);

#ifdef _WIN32
// The device of a drive root ("E:\" -> "\\.\E:"); empty for anything else.
std::string VolumeDevicePath(const std::string& root);
#endif

}  // namespace platform
