/*
 * Formats a volume by running a separate helper program from a job thread. RunFormat checks the
 * file-system name and the volume root, finds the helper and logs the command line. It then starts
 * the helper with the argument list FormatArguments builds, passing the download folder as /KEEP;
 * only exit code 0 counts as success. FormatHelperPath and FormatTimeLimit take overrides from the
 * environment.
 */
#include "update/RunFormat.h"

#include <array>
#include <cstdlib>

#include "frame/AppContext.h"
#include "frame/Invariant.h"
#include "platform/ChildProcess.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Volumes.h"

namespace {

constexpr const char* kHelperName = "norvale-format";
constexpr std::array<const char*, 4> kFileSystems = {"FAT", "FAT32", "EXFAT", "NTFS"};

// The match is exact and case-sensitive, so "fat32" is refused.
bool KnownFileSystem(const std::string& name) {
    for (const char* known : kFileSystems)
        if (name == known) return true;
    return false;
}

std::string WithSlash(const std::string& root) { return !root.empty() && root.back() == '/' ? root : root + "/"; }

// The root must be absolute and, with a slash added, equal a listed volume's root; "/media/x"
// matches a volume listed as "/media/x/".
bool KnownVolumeRoot(const std::string& root) {
    if (root.empty() || root.front() != '/') return false;
    for (const platform::Volume& volume : platform::ListVolumes())
        if (volume.root == WithSlash(root)) return true;
    return false;
}

std::vector<std::string> Switches(const std::string& label, const std::string& fileSystem, bool quick) {
    // Always /FS, /Y and /V in that order, with /Q last when quick; an empty label yields a bare
    // "/V:".
    std::vector<std::string> switches = {"/FS:" + fileSystem, "/Y", "/V:" + label};
    if (quick) switches.push_back("/Q");
    return switches;
}

std::string DownloadFolder() {
    const AppContext* context = GetAppContext();
    // Without a context the folder is empty, and FormatArguments then adds no /KEEP switch.
    return context ? std::string(context->m_downloadPath) : std::string();
}

}  // namespace

std::string FormatCommandLine(const std::string& volumeRoot, const std::string& label, const std::string& fileSystem,
                              bool quick) {
    std::string text = kHelperName;
    for (const std::string& part : Switches(label, fileSystem, quick)) text += " " + part;
    return text + " " + volumeRoot;
}

std::vector<std::string> FormatArguments(const std::string& helper, const std::string& volumeRoot,
                                         const std::string& label, const std::string& fileSystem, bool quick,
                                         const std::string& keepFolder) {
    // The helper path is the first argument, and the volume root always comes last, after /KEEP.
    std::vector<std::string> argv = {helper};
    for (std::string& part : Switches(label, fileSystem, quick)) argv.push_back(std::move(part));
    if (!keepFolder.empty()) argv.push_back("/KEEP:" + keepFolder);
    argv.push_back(volumeRoot);
    return argv;
}

std::string FormatHelperPath() {
    // A non-empty variable is used as given, without checking that it exists; otherwise the folder
    // beside the executable is tried before ../bin.
    if (const char* named = std::getenv("NORVALE_FORMAT_HELPER"); named && *named) return named;
    const std::string folder = platform::ExecutableFolder();
    for (const std::string& candidate : {folder + "/" + kHelperName, folder + "/../bin/" + kHelperName})
        if (platform::PathExists(candidate)) return candidate;
    return {};
}

std::chrono::milliseconds FormatTimeLimit() {
    if (const char* text = std::getenv("NORVALE_FORMAT_TIMEOUT"); text && *text) {
        char* end = nullptr;
        long seconds = std::strtol(text, &end, 10);
        // The whole text must be a positive decimal number: "90" gives 90 seconds, while "90s" or
        // "0" falls back to 5 minutes.
        if (end && !*end && seconds > 0) return std::chrono::seconds(seconds);
    }
    return std::chrono::minutes(5);
}

bool RunFormat(const std::string& volumeRoot, const std::string& label, const std::string& fileSystem, bool quick) {
    // Minutes of work on the card: the UI thread would stand still meanwhile.
    AssertThread(ThreadRole::Job, __func__);
    // Both checks come before the helper lookup, so rejected arguments never start a process.
    if (!KnownFileSystem(fileSystem) || !KnownVolumeRoot(volumeRoot)) return false;
    const std::string helper = FormatHelperPath();
    if (helper.empty()) return false;
    platform::DebugOutput((FormatCommandLine(volumeRoot, label, fileSystem, quick) + "\n").c_str());
    // A helper that hangs is killed at the limit and the format counts as failed.
    std::optional<int> code = platform::RunChildProcess(
        FormatArguments(helper, volumeRoot, label, fileSystem, quick, DownloadFolder()), FormatTimeLimit());
    // No exit code (not started or killed at the limit) and any non-zero code both count as
    // failure.
    return code && *code == 0;
}
