#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "frame/DriveInfo.h"

namespace platform {
struct Volume;
}

// A size as the drive list shows it: whole mebibytes (kept as 32 bits) / 1024, "%.2f GB".
std::string DriveSizeText(std::uint64_t bytes);

// Fills a drive record: root, label, both size texts and the display text
// "%s [%s] - %s / %s" (root, label, free, total).
DriveInfo MakeDriveInfo(const std::string& root, const std::string& label, std::uint64_t totalBytes,
                        std::uint64_t freeBytes);

// Scans the removable drives that hold a medium into the global context's m_drives, in
// the order of their roots, and hands each new record to `addRow` (the drive-choice
// screen's list). With exactly one drive it becomes m_selectedDrive; with none,
// m_selectedDrive and the card's version texts are cleared; with several,
// m_selectedDrive keeps its value. Returns the number of drives.
int ScanRemovableDrives(const std::function<void(const DriveInfo&)>& addRow = {});
