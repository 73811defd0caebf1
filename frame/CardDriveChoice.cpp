/*
 * Builds the drive dialog's list from the platform's volumes and checks the drive the user picks
 * in it, explaining refusals through the caller's message box.
 */
#include "frame/CardDriveChoice.h"

#include <algorithm>

#include "platform/Files.h"
#include "platform/Volumes.h"

namespace {
// The button code that refuses the fixed-drive question; any other answer, including the 0
// returned when no message box is given, accepts the drive.
constexpr int kNo = 7;
}

std::vector<CardDriveEntry> ListCardDriveEntries(bool allDrives) {
    std::vector<CardDriveEntry> entries;
    for (const platform::Volume& volume : platform::ListVolumes()) {
        // Removable volumes are always listed, fixed ones only with allDrives, and other drive
        // types never.
        const bool listed = volume.type == platform::DriveType::Removable ||
                            (allDrives && volume.type == platform::DriveType::Fixed);
        if (listed) entries.push_back({volume.root + " 드라이브에 설치", volume.root});
    }
    // Each text is the root plus the same suffix, so this orders by root; the stable sort keeps
    // volume order for equal texts.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CardDriveEntry& a, const CardDriveEntry& b) { return a.text < b.text; });
    return entries;
}

bool AcceptChosenDrive(const std::string& root, bool allDrives, const MessageBoxFunction& messageBox) {
    auto show = [&](const char* text, unsigned type) { return messageBox ? messageBox(text, kChooseDriveCaption, type) : 0; };
    const bool removable = platform::DriveTypeOf(root) == platform::DriveType::Removable;
    // With allDrives the path's existence is not checked: a drive that is not removable passes
    // unless the answer is No.
    if (allDrives) return removable || show(kFixedDriveQuestion, 4) != kNo;
    if (!platform::PathExists(root)) {
        show(kNoCardInDriveText, 0);
        return false;
    }
    if (removable) return true;
    show(kDriveNotRemovableText, 0);
    return false;
}
