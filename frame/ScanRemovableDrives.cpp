/*
 * Builds drive records and refills the shared drive list. ScanRemovableDrives clears m_drives,
 * then keeps each removable volume whose space can be queried. It formats each one through
 * MakeDriveInfo and DriveSizeText, appends it and passes the stored copy to addRow. Afterwards it
 * fixes m_selectedDrive and clears the card's version texts when the drives run out or the
 * selection changed.
 */
#include "frame/ScanRemovableDrives.h"

#include <cstdio>
#include <string>

#include "frame/AppContext.h"
#include "frame/CopyText.h"
#include "platform/Volumes.h"

std::string DriveSizeText(std::uint64_t bytes) {
    // Shifting by 20 keeps whole mebibytes, cut to 32 bits; e.g. 8 GiB is 8192 MiB, shown as "8.00
    // GB", and any part of a mebibyte is dropped.
    const auto mebibytes = static_cast<std::uint32_t>(bytes >> 20);
    char text[16];
    std::snprintf(text, sizeof text, "%.2f GB", mebibytes / 1024.0);
    return text;
}

DriveInfo MakeDriveInfo(const std::string& root, const std::string& label, std::uint64_t totalBytes,
                        std::uint64_t freeBytes) {
    DriveInfo drive{};
    CopyText(drive.root, root);
    CopyText(drive.label, label);
    CopyText(drive.totalText, DriveSizeText(totalBytes));
    CopyText(drive.freeText, DriveSizeText(freeBytes));
    // The parts are read back from the record, so the display text uses the same cut-down copies
    // the record holds.
    const std::string display = std::string(drive.root) + " [" + drive.label + "] - " + drive.freeText + " / " +
                                drive.totalText;  // "%s [%s] - %s / %s"
    CopyText(drive.displayText, display);
    drive.totalBytes = totalBytes;
    drive.freeBytes = freeBytes;
    return drive;
}

int ScanRemovableDrives(const std::function<void(const DriveInfo&)>& addRow) {
    AppContext& context = *GetAppContext();
    context.m_drives.Reset();
    for (const platform::Volume& volume : platform::ListVolumes()) {
        if (volume.type != platform::DriveType::Removable) continue;
        // A drive without medium, or one pulled since the listing, does not count.
        std::optional<platform::VolumeSpace> space = platform::QueryVolumeSpace(volume);
        if (!space) continue;
        DriveInfo drive = MakeDriveInfo(volume.root, volume.label, space->totalBytes, space->freeBytes);
        // A record that cannot be appended also gets no row, so rows and m_drives stay in step.
        if (!context.m_drives.Append(&drive)) continue;
        // The callback receives the stored record, whose index is Count() - 1.
        if (addRow) addRow(*context.m_drives.Get<DriveInfo>(context.m_drives.Count() - 1));
    }
    const int count = context.m_drives.Count();
    // The previous selection is copied first so the comparison below sees whether the scan changed
    // it.
    const std::string before = context.m_selectedDrive;
    // With two or more drives the earlier selection stays as it was.
    if (count == 1) CopyText(context.m_selectedDrive, context.m_drives.Get<DriveInfo>(0)->root);
    if (count == 0) context.m_selectedDrive[0] = '\0';
    // Another card (or none): nothing read from the previous one may stay.
    if (count == 0 || before != context.m_selectedDrive) context.ClearCardVersions();
    return count;
}
