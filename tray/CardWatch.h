#pragma once
#include <set>
#include <string>
#include <vector>

#include "platform/MountTableWatch.h"
#include "platform/Volume.h"

namespace tray {

// The roots that are in `now` but were not in `before`: the volumes that arrived.
std::vector<std::string> ArrivedRoots(const std::set<std::string>& before, const std::set<std::string>& now);

// Notices volumes that appear after it was made (a card inserted) and tells which of
// them hold the card of a supported vehicle. Volumes present when it was made never
// count; one pulled and inserted again counts again. It sleeps on the mount table's
// descriptor, so an idle launcher asks nothing.
class CardWatch {
public:
    CardWatch();

    // The descriptor to wait on for the poll() events WakeEvents() names; -1 when none.
    int WakeDescriptor() const { return watch_.WakeDescriptor(); }
    short WakeEvents() const { return watch_.WakeEvents(); }

    // After the descriptor woke: the roots of the volumes that arrived with a supported
    // card (usually none or one).
    std::vector<std::string> SupportedCardsArrived();

private:
    platform::MountTableWatch watch_;  // made before the first list, so no change falls between
    std::set<std::string> present_;
};

}  // namespace tray
