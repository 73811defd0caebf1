/*
 * The Windows side of the format guard. System folders come from environment variables and are
 * read once per process. A volume is refused when it is not removable, or when
 * platform::VolumeContaining finds that it contains a system or keep folder. No device-level check
 * is made.
 */
#include "tools/format/FormatGuard.h"

#include <cstdlib>

#include "platform/VolumePaths.h"
#include "platform/Volumes.h"

namespace {

// A folder the environment names, with a fallback when it names none.
std::string Named(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // A variable that is unset or empty gives the fallback.
    return value && *value ? std::string(value) : std::string(fallback);
}

}  // namespace

// The system's own folders; whatever volume holds one of them is the system's.
const std::vector<std::string>& SystemFolders() {
    // Being static, the list keeps the environment as it was at the first call; later changes are
    // not seen.
    static const std::vector<std::string> folders = {
        Named("SystemDrive", "C:") + "\\",        Named("SystemRoot", "C:\\Windows"),
        Named("ProgramFiles", "C:\\Program Files"), Named("ProgramFiles(x86)", "C:\\Program Files (x86)"),
        Named("ProgramData", "C:\\ProgramData"),  Named("USERPROFILE", "C:\\Users")};
    return folders;
}

bool NamesRoot(const platform::Volume& volume, const std::string& root) {
    const std::string wanted = platform::ComparablePath(root);
    // An empty comparable form never matches, so a root that cannot be read names no volume.
    return !wanted.empty() && wanted == platform::ComparableRoot(volume);
}

std::string RefusalOf(const platform::Volume& volume, const std::vector<std::string>& keepFolders) {
    if (volume.type != platform::DriveType::Removable) return volume.root + " is not a removable volume";
    // With only this volume in the list, VolumeContaining answers just whether this volume holds
    // the folder.
    const std::vector<platform::Volume> only = {volume};
    for (const std::vector<std::string>* list : {&SystemFolders(), &keepFolders})
        for (const std::string& folder : *list)
            if (platform::VolumeContaining(only, folder)) return volume.root + " holds " + folder;
    return {};
}
