#pragma once
#include <string>

namespace platform {

// Folder of the running executable: where the read-only resources (skin, fonts) live.
std::string ExecutableFolder();

// $XDG_DATA_HOME/Norvale (default ~/.local/share/Norvale): every file the program
// writes for itself (logs, downloads, Save, patch). Created on first use.
std::string UserDataFolder();

// $XDG_CONFIG_HOME/Norvale (default ~/.config/Norvale): the settings file.
std::string ConfigFolder();

}  // namespace platform
