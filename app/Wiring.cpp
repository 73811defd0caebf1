#include "app/Wiring.h"

#include "frame/AppContext.h"
#include "frame/CMainWindow.h"
#include "frame/CMessageBoxDlg.h"
#include "frame/FrameServices.h"
#include "frame/UI_SPLASH.h"
#include "selection/CardVersionFiles.h"
#include "selection/DLG_CAR_SELECT.h"
#include "update/final/UI_FINI.h"
#include "selection/UI_MAIN.h"
#include "service/CurlEasy.h"
#include "service/ReportOutbox.h"
#include "service/SelfUpdate.h"
#include "service/ServerApi.h"
#include "service/ServiceMessage.h"
#include "update/UpdateGlobals.h"
#include "update/UpdateScreenLinks.h"

CTelvio_App::Services InstallHooks() {
    // The first screen: the drive choice with two or more removable drives, else the model list.
    SetModelListScreen(ShowModelListScreen);
    CMainWindow::SetFirstScreenHook(ShowFirstScreen);
    // The update screen leads on to the final screen, or back to the vehicle selection
    // (both in selection/, above it).
    SetUpdateScreenLinks({[](const UpdateOutcome& outcome) { ShowFinalScreen(outcome); }, [] { ShowCarSelectScreen(true); },
                          [](const std::string& folder) { DeleteCardVersionFiles(folder); },
                          [](const std::string& folder) { WriteCardVersionFiles(folder); }});
    // The service's messages (network failure, full disk) in the skinned message box;
    // a worker's message is shown on the UI thread while the worker waits.
    SetServiceMessageHook([](const char* text, const char* caption, unsigned type) {
        return SkinMessageBox(text, caption ? caption : kMessageCaption, type);
    });
    // Closing reports the result (when there is one) and ends the server session.
    ExitServices exit;
    exit.saveCrcCache = SaveCrcCacheIfChanged;
    // A report the server did not take (it was silent, or the exit's wait ran out) is kept
    // and sent by the next start.
    exit.sendResult = [](int result, const std::string& message) {
        std::string untaken;
        NAVI_SVAPI_DOWNLOADED_RESULT(result, message, &untaken);
        if (!untaken.empty()) KeepUnsentReport(untaken);
    };
    // The session the report may have renewed is the one to end.
    exit.closeSession = [](const std::string& token) {
        const std::string& current = GetAppContext()->m_accessToken;
        NAVI_SVAPI_SESSION_DELETE(current.empty() ? token : current);
    };
    SetExitServices(std::move(exit));

    CTelvio_App::Services services;
    services.initNetwork = [] { return InitNetwork(); };
    services.checkSelfUpdate = SelfUpdateAtStart;
    return services;
}
