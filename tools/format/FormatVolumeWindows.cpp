/*
 * Formats a drive on Windows by building a format.com command line from the switches and running
 * it without a time limit of its own. FormatMountedVolume passes the fixed tool name; FormatDrive
 * takes the program as a parameter, so another program can be named.
 */
#include "tools/format/FormatVolume.h"

#include <chrono>

#include "platform/ChildProcess.h"

namespace {

constexpr const char* kFormatTool = "format.com";

}  // namespace

std::vector<std::string> FormatToolCommand(const std::string& program, const platform::Volume& volume,
                                           const FormatSwitches& switches) {
    // The label switch is always present; an empty label gives a bare "/V:".
    std::vector<std::string> argv = {program, "/FS:" + switches.fileSystem, "/Y", "/V:" + switches.label};
    if (switches.quick) argv.push_back("/Q");
    // Takes the first two characters, so a root of "E:\\" gives the drive "E:".
    argv.push_back(volume.root.substr(0, 2));  // the drive: "E:"
    return argv;
}

std::optional<std::string> FormatDrive(const platform::Volume& volume, const FormatSwitches& switches,
                                       const std::string& program, std::string& error) {
    const std::vector<std::string> argv = FormatToolCommand(program, volume, switches);
    // The program that started us keeps the time limit; this wait only needs an end.
    std::optional<int> code = platform::RunChildProcess(argv, std::chrono::hours(24));
    if (code == 0) return volume.root;
    // argv.back() is the drive, so the message reads, for example, "format.com E: ended with 1".
    error = program + " " + argv.back() + (code ? " ended with " + std::to_string(*code) : " could not be started");
    return std::nullopt;
}

std::optional<std::string> FormatMountedVolume(const platform::Volume& volume, const FormatSwitches& switches,
                                               std::string& error) {
    return FormatDrive(volume, switches, kFormatTool, error);
}
