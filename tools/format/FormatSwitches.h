#pragma once
#include <optional>
#include <string>
#include <vector>

// What norvale-format was asked to do, from the switches of the Windows format tool:
//   /FS:<FAT|FAT32|EXFAT|NTFS> /Y /V:<label> /Q /KEEP:<folder> <volume root>
struct FormatSwitches {
    std::string fileSystem;
    std::string label;
    bool confirmed = false;  // /Y: format without asking
    bool quick = false;
    std::vector<std::string> keepFolders;  // /KEEP: folders the format must not destroy
    std::string root;
};

// The switches of the command line (without the program name); nothing with a message
// in `error` when a switch is unknown, repeated where it cannot be, or the root is missing.
std::optional<FormatSwitches> ParseFormatSwitches(const std::vector<std::string>& args, std::string& error);
