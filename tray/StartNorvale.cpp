/*
 * Starts Norvale from the launcher's own folder, appending the platform's file name with its
 * separator, and writes the outcome to debug output.
 */
#include "tray/StartNorvale.h"

#include <string>

#include "platform/DebugOutput.h"
#include "platform/Folders.h"
#include "platform/Launch.h"

namespace tray {
namespace {

#ifdef _WIN32
constexpr const char* kProgram = "\\Norvale.exe";
#else
constexpr const char* kProgram = "/Norvale";
#endif

}  // namespace

bool StartNorvale() {
    const std::string program = platform::ExecutableFolder() + kProgram;
    const bool started = platform::LaunchDetached({program});
    // Both outcomes are logged with the full path, so a failed start can be traced.
    platform::DebugOutput(((started ? "Norvale_TrayApp: started " : "Norvale_TrayApp: could not start ") + program +
                           "\n")
                              .c_str());
    return started;
}

}  // namespace tray
