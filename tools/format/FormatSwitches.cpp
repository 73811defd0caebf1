#include "tools/format/FormatSwitches.h"

#include <cctype>

namespace {

// The switch's name in upper case and its value after ':', as the Windows tool reads them.
bool Split(const std::string& arg, std::string& name, std::string& value) {
    if (arg.size() < 2 || arg[0] != '/') return false;
    std::size_t colon = arg.find(':');
    name = arg.substr(1, colon == std::string::npos ? std::string::npos : colon - 1);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    value = colon == std::string::npos ? std::string() : arg.substr(colon + 1);
    return true;
}

// The volume's root as the system spells an absolute path: "/..." on Linux, a drive root
// such as "E:\\" on Windows.
bool IsRootPath(const std::string& arg) {
#ifdef _WIN32
    return arg.size() >= 3 && std::isalpha(static_cast<unsigned char>(arg[0])) && arg[1] == ':' &&
           (arg[2] == '\\' || arg[2] == '/');
#else
    return !arg.empty() && arg[0] == '/';
#endif
}

bool KnownFileSystem(const std::string& name) {
    return name == "FAT" || name == "FAT32" || name == "EXFAT" || name == "NTFS";
}

// Takes one switch into `switches`; false when it is unknown or malformed.
bool TakeSwitch(const std::string& arg, FormatSwitches& switches) {
    std::string name, value;
    if (!Split(arg, name, value)) return false;
    if (name == "FS" && KnownFileSystem(value) && switches.fileSystem.empty()) switches.fileSystem = value;
    else if (name == "V" && arg.find(':') != std::string::npos) switches.label = value;
    else if (name == "Y" && value.empty()) switches.confirmed = true;
    else if (name == "Q" && value.empty()) switches.quick = true;
    else if (name == "KEEP" && !value.empty()) switches.keepFolders.push_back(value);
    else return false;
    return true;
}

}  // namespace

std::optional<FormatSwitches> ParseFormatSwitches(const std::vector<std::string>& args, std::string& error) {
    FormatSwitches switches;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (!TakeSwitch(args[i], switches)) {
            error = "unknown switch: " + args[i];
            return std::nullopt;
        }
    }
    // The root comes last; an absolute path begins with '/' too, so a last argument that
    // reads as a switch means the root was left out.
    FormatSwitches probe;
    if (args.empty() || !IsRootPath(args.back()) || TakeSwitch(args.back(), probe)) {
        error = "the last argument must be the volume's root (an absolute path)";
        return std::nullopt;
    }
    switches.root = args.back();
    if (switches.fileSystem.empty()) {
        error = "/FS: must name FAT, FAT32, EXFAT or NTFS";
        return std::nullopt;
    }
    return switches;
}
