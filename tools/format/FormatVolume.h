#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/Volume.h"
#include "tools/format/FormatSwitches.h"

// Formats a simulated volume with its own format command ("{root}" in it replaced by the
// root), arguments as a list. The root afterwards, or nothing with a message in `error`.
std::optional<std::string> FormatSimulatedVolume(const platform::Volume& volume, std::string& error);

// Formats a mounted block device through udisks2: unmount, format, mount again (on
// Windows: the drive through the system's format.com). The new root (the mount point may
// change), or nothing with a message in `error`.
std::optional<std::string> FormatMountedVolume(const platform::Volume& volume, const FormatSwitches& switches,
                                               std::string& error);

#ifdef _WIN32
// The system's format command for the volume's drive, `program` in its place:
// {program, "/FS:FAT32", "/Y", "/V:", "/Q", "E:"}.
std::vector<std::string> FormatToolCommand(const std::string& program, const platform::Volume& volume,
                                           const FormatSwitches& switches);
// Runs that command without a window; the root when it ended with 0.
std::optional<std::string> FormatDrive(const platform::Volume& volume, const FormatSwitches& switches,
                                       const std::string& program, std::string& error);
#endif
