#pragma once
#include <optional>
#include <string>
#include <vector>

namespace tray {

// The word that, as part of the last word of a launcher's command line, ends the
// launcher that is running instead of starting a new one.
inline constexpr const char* kCloseWord = "close";

// True when the last word of the arguments contains "close" ("close", "--close",
// "/some/path/close" alike). Words are what spaces separate, across the arguments as on
// a command line; the program's own path is not one of them, so a launcher installed
// under a folder whose name ends in "close" still starts.
bool AsksToClose(const std::vector<std::string>& arguments);

// The words answered without an icon: "--version" and "--help" print and end, a
// command line that asks to close ends the running launcher. The program's exit code
// then; nothing when the launcher is to run.
std::optional<int> AnswerWithoutIcon(const std::vector<std::string>& arguments);

}  // namespace tray
