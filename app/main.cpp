#include <cstdio>
#include <cstring>

#include "NorvaleVersion.h"
#include "app/Wiring.h"
#include "frame/AppContext.h"
#include "frame/CTelvio_App.h"
#include "platform/ProcessSignals.h"

namespace {

const char kUsage[] =
    "Usage: norvale [--help | --version]\n"
    "\n"
    "Norvale brings the navigation SD card of a vehicle up to date from the update server.\n"
    "Insert the card into a card reader and start Norvale; it shows one window and takes\n"
    "no other arguments. Set the update server with norvale-settings (see norvale(1)).\n";

}  // namespace

int main(int argc, char** argv) {
    // Norvale takes no command line; only these two are answered, before anything needs
    // a display or touches the user's folders.
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) return std::fputs(kUsage, stdout) < 0;
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) return PrintNorvaleVersion("Norvale");
    platform::IgnoreFileSizeSignal();
    // The global context exists before the application object starts.
    GetAppContext();
    CTelvio_App app(InstallHooks());
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 1;
    }
    int code = app.Run();
    int exitCode = app.ExitInstance();
    return code != 0 ? code : exitCode;
}
