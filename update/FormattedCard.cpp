/*
 * Finds the card again after a format and checks that it came back as FAT32.
 */
#include "update/FormattedCard.h"

std::optional<platform::Volume> FindFormattedCard(const std::vector<platform::Volume>& volumes,
                                                  const platform::Volume& before) {
    std::optional<platform::Volume> found;
    for (const platform::Volume& volume : volumes) {
        // A card without a device can only be matched by its root.
        const bool same = before.device.empty() ? volume.root == before.root : volume.device == before.device;
        if (!same) continue;
        // A device mounted twice: its old mount point is the one the user chose.
        if (!found || volume.root == before.root) found = volume;
    }
    return found;
}

std::string FormattedCardProblem(const std::optional<platform::Volume>& card) {
    if (!card) return "포맷 후 SD 카드를 찾지 못함.";
    if (card->fileSystem != "FAT32")
        return "포맷 후 SD 카드의 파일 시스템이 FAT32가 아님: " + (card->fileSystem.empty() ? "?" : card->fileSystem);
    return {};
}
