#pragma once
#include <optional>
#include <string>

#include "platform/Volume.h"
#include "tools/format/FormatSwitches.h"

// Formats a simulated volume with its own format command ("{root}" in it replaced by the
// root), arguments as a list. The root afterwards, or nothing with a message in `error`.
std::optional<std::string> FormatSimulatedVolume(const platform::Volume& volume, std::string& error);

// Formats a mounted block device through udisks2: unmount, format, mount again. The new
// root (the mount point may change), or nothing with a message in `error`.
std::optional<std::string> FormatMountedVolume(const platform::Volume& volume, const FormatSwitches& switches,
                                               std::string& error);
