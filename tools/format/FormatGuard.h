#pragma once
#include <string>
#include <vector>

#include "platform/MountInfo.h"
#include "platform/Volume.h"

// The folders whose volume is never formatted: the system's own.
const std::vector<std::string>& SystemFolders();

// Why the volume must not be formatted, or empty when it may: it is not removable; it is,
// or holds, the root file system, a system folder or one of `keepFolders` (absolute,
// normalised); or, for a mounted device, the same device is also mounted at a system folder
// or holds a keep folder. The mount table and the sysfs tree at `sysRoot` describe the
// machine.
std::string FormatRefusal(const platform::Volume& volume, const std::vector<platform::MountEntry>& mounts,
                          const std::string& sysRoot, const std::vector<std::string>& keepFolders);
