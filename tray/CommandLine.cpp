/*
 * Decides from the arguments whether the launcher answers and exits without an icon. It prints the
 * version or help, or sends a close request to the running launcher; otherwise the caller goes on
 * to show the tray.
 */
#include "tray/CommandLine.h"

#include <cstdio>

#include "NorvaleVersion.h"
#include "tray/LauncherInstance.h"

namespace tray {
namespace {

constexpr const char* kUsage =
    "Usage: Norvale_TrayApp [close | --help | --version]\n"
    "Shows Norvale's icon in the notification area and starts Norvale when asked, or by\n"
    "itself when the card of a supported vehicle is inserted.\n"
    "  (nothing)  end a launcher of this user that is running and take its place\n"
    "  close      end the running launcher and start nothing\n"
    "  --help, --version   this text, or the version\n";

}  // namespace

bool AsksToClose(const std::vector<std::string>& arguments) {
    std::string line;
    // The arguments are joined with spaces, so a space inside one argument also splits words: {"a
    // b/close"} gives the last word "b/close".
    for (std::size_t i = 0; i < arguments.size(); ++i) line += (i > 0 ? " " : "") + arguments[i];
    const std::size_t space = line.rfind(' ');
    const std::string lastWord = space == std::string::npos ? line : line.substr(space + 1);
    // This is a substring match, so "--close" or "unclose" also count. No arguments give an empty
    // word and false.
    return lastWord.find(kCloseWord) != std::string::npos;
}

std::optional<int> AnswerWithoutIcon(const std::vector<std::string>& arguments) {
    if (arguments.size() == 1 && arguments[0] == "--version") return PrintNorvaleVersion("Norvale_TrayApp");
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        // A failed write to stdout gives exit code 1.
        return std::fputs(kUsage, stdout) < 0 ? 1 : 0;
    }
    if (AsksToClose(arguments)) {
        LauncherInstance::CloseRunning(LauncherInstance::DefaultName());
        return 0;
    }
    return std::nullopt;
}

}  // namespace tray
