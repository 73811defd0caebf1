#pragma once
#include <chrono>
#include <string>
#include <vector>

// Formats the volume whose root is `volumeRoot` through our format helper (started with
// posix_spawn, arguments as a list, waited for with a limit of several minutes). The argument
// checks keep the rule: the file-system name exactly one of "FAT", "FAT32", "EXFAT", "NTFS", the
// root an absolute path of a known volume; otherwise false without starting anything.
// True when the helper ended with exit code 0.
bool RunFormat(const std::string& volumeRoot, const std::string& label, const std::string& fileSystem, bool quick);

// The helper's command line as one text, for the log and the tests, e.g.
// "norvale-format /FS:FAT32 /Y /V: /Q /media/alice/NAVI/" (the switches of the Windows tool,
// the volume root in place of the drive).
std::string FormatCommandLine(const std::string& volumeRoot, const std::string& label, const std::string& fileSystem, bool quick);

// What RunFormat starts: the helper, the switches of FormatCommandLine and, before the
// root, "/KEEP:" with the download folder, which the helper refuses to format away.
std::vector<std::string> FormatArguments(const std::string& helper, const std::string& volumeRoot,
                                         const std::string& label, const std::string& fileSystem, bool quick,
                                         const std::string& keepFolder);

// The helper program: NORVALE_FORMAT_HELPER when set, else "norvale-format" beside the
// running program or in the build's bin/ folder beside its tests/ folder; empty when none.
std::string FormatHelperPath();

// How long the helper may run: NORVALE_FORMAT_TIMEOUT seconds when set, else 5 minutes.
std::chrono::milliseconds FormatTimeLimit();
