#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/Volume.h"

// The card just formatted, found again among the volumes listed after the format. The
// format can mount it again elsewhere (its label, and so its mount point, changes), so a
// card with a device is found by its device; one without (simulated) at its old root.
std::optional<platform::Volume> FindFormattedCard(const std::vector<platform::Volume>& volumes,
                                                  const platform::Volume& before);

// Why the card found after a format cannot take the update (empty when it can): it must
// be there and hold FAT32. An older udisks2 ignores the request for FAT32 and lets
// mkfs.fat choose, which gives FAT16 on a small card.
std::string FormattedCardProblem(const std::optional<platform::Volume>& card);
