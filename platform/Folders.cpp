/*
 * Works out the Linux folders for resources, user data and settings from the XDG base variables,
 * with HOME-based fallbacks; only the user data folder is created on disk when it is asked for.
 */
#include "platform/Folders.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Files.h"

namespace platform {
namespace {

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to /tmp, so every derived folder still has an absolute
    // base.
    return home && *home ? home : "/tmp";
}

// An XDG base folder: the variable when it names an absolute path, else HOME + fallback.
std::string XdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return value;
    return HomeFolder() + fallback;
}

}  // namespace

std::string ExecutableFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

std::string UserDataFolder() {
    std::string folder = XdgFolder("XDG_DATA_HOME", "/.local/share") + "/Norvale";
    CreateFolders(folder);
    return folder;
}

std::string ConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", "/.config") + "/Norvale"; }

}  // namespace platform
