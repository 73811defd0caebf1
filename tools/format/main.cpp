// norvale-format: formats a card's volume for Norvale, taking the switches of the
// Windows format tool and the volume's root in place of a drive letter.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "NorvaleVersion.h"
#include "platform/Volumes.h"
#include "tools/format/FormatGuard.h"
#include "tools/format/FormatSwitches.h"
#include "tools/format/FormatVolume.h"

namespace {

// Exit codes: 0 formatted, 1 the format failed, 2 a usage error, 3 refused.
enum Exit { kFormatted = 0, kFailed = 1, kUsage = 2, kRefused = 3 };

// Takes the stream as a parameter, so --help prints to stdout and exits 0, while a usage error
// prints to stderr.
void PrintUsage(FILE* out) {
    std::fputs(
        "usage: norvale-format /FS:FAT32 /Y [/V:LABEL] [/Q] [/KEEP:FOLDER]... ROOT\n"
        "       norvale-format --help | --version\n"
        "\n"
        "Formats the removable volume mounted at ROOT (unmount, format through udisks2,\n"
        "mount again) and prints its new root. /FS: names the file system (FAT, FAT32,\n"
        "EXFAT or NTFS), /V: the label, /Q asks for a quick format, /Y confirms. A volume\n"
        "that is not removable, or holds the root file system, a system folder or a\n"
        "/KEEP: folder, is refused. A volume simulated through NORVALE_VOLUMES is formatted\n"
        "by its own format_command. On Windows ROOT is a drive (E:\\), formatted by the\n"
        "system's format.com, and a volume that holds a system folder is refused.\n"
        "Exit codes: 0 formatted, 1 failed, 2 usage error, 3 refused.\n",
        out);
}

// Returns the exit code it was given, so callers can write return Fail(...).
int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "norvale-format: %s\n", message.c_str());
    return code;
}

// Keep folders as the file system resolves them, so a link or "..", cannot hide one.
std::vector<std::string> Resolved(const std::vector<std::string>& folders) {
    std::vector<std::string> resolved;
    for (const std::string& folder : folders) {
        std::error_code ec;
        // absolute then weakly_canonical resolves links in the part of the path that exists. On
        // error the folder falls back to lexical normalisation, so "/media/card/../card/photos"
        // still becomes "/media/card/photos".
        std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec);
        resolved.push_back(ec ? std::filesystem::path(folder).lexically_normal().string() : path.string());
    }
    return resolved;
}

int Format(const FormatSwitches& switches) {
    std::optional<platform::Volume> volume;
    // If several volumes match, the last one wins.
    for (platform::Volume& candidate : platform::ListVolumes())
        if (NamesRoot(candidate, switches.root)) volume = std::move(candidate);
    if (!volume) return Fail(kRefused, switches.root + " is not the root of a mounted volume");
    // The refusal is checked before /Y, so a protected volume reports refused (3) even without
    // confirmation. A permitted volume without /Y is a usage error (2).
    std::string refusal = RefusalOf(*volume, Resolved(switches.keepFolders));
    if (!refusal.empty()) return Fail(kRefused, "refused: " + refusal);
    if (!switches.confirmed) return Fail(kUsage, "nothing formatted without /Y");
    std::string error;
    std::optional<std::string> root = volume->simulated ? FormatSimulatedVolume(*volume, error)
                                                        : FormatMountedVolume(*volume, switches, error);
    if (!root) return Fail(kFailed, error);
    // The root is printed to stdout because it may differ from the one given: the mount point can
    // change after a format.
    std::printf("%s\n", root->c_str());
    return kFormatted;
}

}  // namespace

int main(int argc, char** argv) {
    // The program name is dropped; ParseFormatSwitches expects only the switches and the root.
    std::vector<std::string> args(argv + 1, argv + argc);
    // --version and --help count only as the sole argument; anywhere else they are parsed as
    // switches and rejected.
    if (args.size() == 1 && args[0] == "--version") return PrintNorvaleVersion("norvale-format");
    if (args.size() == 1 && args[0] == "--help") {
        PrintUsage(stdout);
        return 0;
    }
    std::string error;
    std::optional<FormatSwitches> switches = ParseFormatSwitches(args, error);
    if (!switches) {
        PrintUsage(stderr);
        return Fail(kUsage, error);
    }
    return Format(*switches);
}
