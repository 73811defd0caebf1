#pragma once
#include <string>
#include <vector>

#include "platform/MountInfo.h"
#include "platform/Volume.h"

// The folders whose volume is never formatted: the system's own.
const std::vector<std::string>& SystemFolders();

// Why this machine's volume must not be formatted, or empty when it may: FormatRefusal
// with the live mount table and sysfs on Linux; on Windows, a volume that is not
// removable or holds a system folder or one of `keepFolders`.
std::string RefusalOf(const platform::Volume& volume, const std::vector<std::string>& keepFolders);

// True when `root` names the volume's root, as the system spells paths.
bool NamesRoot(const platform::Volume& volume, const std::string& root);

#ifndef _WIN32

// Why the volume must not be formatted, or empty when it may: it is not removable; it is,
// or holds, the root file system, a system folder or one of `keepFolders` (absolute,
// normalised); or, for a mounted device, the same device is also mounted at a system folder
// or holds a keep folder. The mount table and the sysfs tree at `sysRoot` describe the
// machine.
std::string FormatRefusal(const platform::Volume& volume, const std::vector<platform::MountEntry>& mounts,
                          const std::string& sysRoot, const std::vector<std::string>& keepFolders);
#endif
