/*
 * Reports volumes that gained a medium and hold a supported card. The constructor records the
 * roots present at start; each SupportedCardsArrived call relists the roots, diffs them against
 * the stored set, stores the new set and keeps only the arrivals that pass IsSupportedCard.
 */
#include "tray/CardWatch.h"

#include <algorithm>
#include <iterator>

#include "platform/Volumes.h"
#include "tray/CardCheck.h"

namespace tray {
namespace {

// The roots of the volumes with a medium in them; a drive without one is not there yet.
std::set<std::string> PresentRoots() {
    std::set<std::string> roots;
    for (const platform::Volume& volume : platform::ListVolumes())
        if (platform::HasMedium(volume)) roots.insert(volume.root);
    return roots;
}

}  // namespace

std::vector<std::string> ArrivedRoots(const std::set<std::string>& before, const std::set<std::string>& now) {
    std::vector<std::string> arrived;
    // Both sets are sorted, as set_difference needs; with before {A} and now {A,B} the result is
    // {B}.
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(arrived));
    return arrived;
}

CardWatch::CardWatch() : present_(PresentRoots()) {}

std::vector<std::string> CardWatch::SupportedCardsArrived() {
    if (!watch_.ContentChanged()) return {};
    std::set<std::string> now = PresentRoots();
    std::vector<std::string> cards = ArrivedRoots(present_, now);
    // Stored before filtering, so an unsupported card is not reported again on the next change.
    present_ = std::move(now);
    cards.erase(std::remove_if(cards.begin(), cards.end(), [](const std::string& root) { return !IsSupportedCard(root); }),
                cards.end());
    return cards;
}

}  // namespace tray
