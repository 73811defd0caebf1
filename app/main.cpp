#include "frame/AppContext.h"
#include "frame/CTelvio_App.h"
#include "service/CurlEasy.h"

int main() {
    // The global context exists before the application object starts.
    GetAppContext();
    CTelvio_App::Services services;
    services.initNetwork = [] { return InitNetwork(); };
    CTelvio_App app(services);
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 1;
    }
    int code = app.Run();
    int exitCode = app.ExitInstance();
    return code != 0 ? code : exitCode;
}
