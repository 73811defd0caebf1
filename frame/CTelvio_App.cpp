#include "frame/CTelvio_App.h"

#include <cstdio>
#include <cstdlib>

#include "frame/AppContext.h"
#include "frame/Log.h"
#include "frame/ProcessFlags.h"
#include "frame/StartupSettings.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstance.h"
#include "uikit/ImageLog.h"
#include "uikit/Paths.h"
#include "uikit/XBMP.h"

void ShowStartupError(const char* text, const char* caption) { std::fprintf(stderr, "%s: %s\n", caption, text); }

CTelvio_App::CTelvio_App(Services services) : services_(std::move(services)) {}

CTelvio_App::~CTelvio_App() = default;

bool CTelvio_App::InitInstance() {
    // One instance per user: a second start brings the first window forward and ends.
    instanceGuard_ = std::make_unique<platform::SingleInstance>(platform::SingleInstance::DefaultName("NORVALE"),
                                                                [this] { OnRaiseRequest(); });
    switch (instanceGuard_->Acquire()) {
        case platform::SingleInstance::Role::Secondary: std::exit(0);
        case platform::SingleInstance::Role::Failed:
            TraceLog("single-instance guard unavailable, running anyway");
            DebugLog("single-instance guard unavailable, running anyway[%d]", __LINE__);
            break;
        case platform::SingleInstance::Role::Primary: break;
    }

    if (services_.initNetwork && !services_.initNetwork()) {
        ShowStartupError("Windows 소켓 초기화에 실패하였습니다.", "Norvale");
        return false;
    }

    if (!PrepareFoldersAndSkin()) return false;

    if (services_.checkSelfUpdate) {
        switch (services_.checkSelfUpdate()) {
            case SelfUpdateOutcome::UpToDate: break;
            case SelfUpdateOutcome::Accepted:
            case SelfUpdateOutcome::Declined: return false;
        }
    }
    return CreateMainWindow();
}

// Folders, skin, trace log and settings, in that order.
bool CTelvio_App::PrepareFoldersAndSkin() {
    // Read-only resources sit beside the executable; everything the program writes
    // goes to the user folder.
    const std::string userFolder = platform::UserDataFolder();
    const std::string resourceFolder = platform::ExecutableFolder() + "/KESTRA";
    SetProgramFolder(userFolder.c_str());
    SetResourceFolder(resourceFolder.c_str());
    SetImageSubfolder("\\IMAGE");
    SetSaveFolder((userFolder + "/Save").c_str());

    if (!LoadSkinAndSharedImages()) {
        ShowStartupError("Error in loading resource file!", "Resource Error");
        return false;
    }
    OpenTraceLog();
    ReadStartupSettings(*GetAppContext(), platform::SettingsStore::DefaultFile(), userFolder);
    return true;
}

namespace {

// Image number N of the toolkit is entry N - 1 of the skin package; 0 loads nothing.
bool AcquireSkinImage(int id, XBMP* bitmap) {
    if (id == 0 || !bitmap) return false;
    XIMAGE* image = GetAppContext()->m_skin.Acquire(id - 1, bitmap);
    if (!image) return false;
    bitmap->m_image = *image;
    return true;
}

void ReleaseSkinImage(int id, XBMP* bitmap) {
    if (id != 0) GetAppContext()->m_skin.Release(id - 1, bitmap);
}

void LogImageProblem(const char* line) { DebugLog("%s", line); }

}  // namespace

bool CTelvio_App::LoadSkinAndSharedImages() {
    SetImageLogHook(LogImageProblem);
    SetPackageHooks(AcquireSkinImage, ReleaseSkinImage);
    return GetAppContext()->LoadSkin() != 0;
}

bool CTelvio_App::CreateMainWindow() {
    // The window host comes with the window toolkit; until then start-up ends here.
    return true;
}

int CTelvio_App::Run() {
    TraceLog("no main window in this build");
    return 0;
}

int CTelvio_App::ExitInstance() {
    g_stopKeepAwake = true;
    CloseTraceLog();
    ReleaseFolderSettings();
    AppContext* context = GetAppContext();
    context->m_drives.Reset();
    // The model table and the workers are released by their owners' clean-up.
    return 0;
}

void CTelvio_App::OnRaiseRequest() {
    raiseRequested_ = true;
    TraceLog("another start asked this window to come forward");
}
