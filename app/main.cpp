#include <cstdio>
#include <cstring>

#include "NorvaleVersion.h"
#include "frame/AppContext.h"
#include "frame/CMainWindow.h"
#include "frame/CTelvio_App.h"
#include "frame/FrameServices.h"
#include "frame/UI_SPLASH.h"
#include "selection/CardVersionFiles.h"
#include "selection/DLG_CAR_SELECT.h"
#include "selection/UI_FINI.h"
#include "selection/UI_MAIN.h"
#include "service/CurlEasy.h"
#include "service/SelfUpdate.h"
#include "service/ServerApi.h"
#include "update/UpdateScreenLinks.h"
#include "update/UpdateGlobals.h"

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
    // The global context exists before the application object starts.
    GetAppContext();
    CTelvio_App::Services services;
    services.initNetwork = [] { return InitNetwork(); };
    services.checkSelfUpdate = SelfUpdateAtStart;
    // The first screen: the drive choice with two or more removable drives, else the model list.
    SetModelListScreen(ShowModelListScreen);
    CMainWindow::SetFirstScreenHook(ShowFirstScreen);
    // The update screen leads on to the final screen, or back to the vehicle selection.
    SetUpdateScreenLinks({[](int failedFiles) { ShowFinalScreen(failedFiles); }, [] { ShowCarSelectScreen(true); },
                          [](const std::string& folder) { DeleteCardVersionFiles(folder); },
                          [](const std::string& folder) { WriteCardVersionFiles(folder); }});
    // Closing reports the result (when there is one) and ends the server session.
    ExitServices exit;
    exit.saveCrcCache = SaveCrcCacheIfChanged;
    exit.sendResult = [](int result, const std::string& message) { NAVI_SVAPI_DOWNLOADED_RESULT(result, message); };
    exit.closeSession = [](const std::string& token) { NAVI_SVAPI_SESSION_DELETE(token); };
    SetExitServices(std::move(exit));
    CTelvio_App app(services);
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 1;
    }
    int code = app.Run();
    int exitCode = app.ExitInstance();
    return code != 0 ? code : exitCode;
}
