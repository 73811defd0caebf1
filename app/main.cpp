#include "frame/AppContext.h"
#include "frame/CTelvio_App.h"

int main() {
    // The global context exists before the application object starts.
    GetAppContext();
    CTelvio_App app;
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 1;
    }
    int code = app.Run();
    int exitCode = app.ExitInstance();
    return code != 0 ? code : exitCode;
}
