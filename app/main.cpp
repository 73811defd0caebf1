#include "frame/AppContext.h"
#include "frame/CMainWindow.h"
#include "frame/CTelvio_App.h"
#include "frame/FrameServices.h"
#include "frame/UI_SPLASH.h"
#include "selection/UI_MAIN.h"
#include "service/CurlEasy.h"
#include "service/ServerApi.h"

int main() {
    // The global context exists before the application object starts.
    GetAppContext();
    CTelvio_App::Services services;
    services.initNetwork = [] { return InitNetwork(); };
    // The first screen: the drive choice with two or more removable drives, else the model list.
    SetModelListScreen(ShowModelListScreen);
    CMainWindow::SetFirstScreenHook(ShowFirstScreen);
    // Closing reports the result (when there is one) and ends the server session.
    ExitServices exit;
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
