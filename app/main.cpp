#include "frame/AppContext.h"
#include "frame/CMainWindow.h"
#include "frame/CTelvio_App.h"
#include "frame/UI_SPLASH.h"
#include "service/CurlEasy.h"

int main() {
    // The global context exists before the application object starts.
    GetAppContext();
    CTelvio_App::Services services;
    services.initNetwork = [] { return InitNetwork(); };
    // The first screen: the drive choice with two or more removable drives.
    CMainWindow::SetFirstScreenHook(ShowFirstScreen);
    CTelvio_App app(services);
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 1;
    }
    int code = app.Run();
    int exitCode = app.ExitInstance();
    return code != 0 ? code : exitCode;
}
