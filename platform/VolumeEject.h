#pragma once
#include "platform/Volume.h"

namespace platform {

// Flushes, unmounts and (where the reader allows) powers off the volume through udisks2,
// so the card can be pulled out. A simulated volume leaves its list (NORVALE_VOLUMES)
// until its description is written again.
bool EjectVolume(const Volume& volume);

}  // namespace platform
