#include "tray/CommandLine.h"

namespace tray {

bool AsksToClose(const std::vector<std::string>& arguments) {
    std::string line;
    for (std::size_t i = 0; i < arguments.size(); ++i) line += (i > 0 ? " " : "") + arguments[i];
    const std::size_t space = line.rfind(' ');
    const std::string lastWord = space == std::string::npos ? line : line.substr(space + 1);
    return lastWord.find(kCloseWord) != std::string::npos;
}

}  // namespace tray
