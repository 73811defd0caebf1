#include "frame/CTelvio_App.h"

#include <cstdio>
#include <cstdlib>

#include "frame/AppContext.h"
#include "frame/CMainWindow.h"
#include "frame/ExitReport.h"
#include "frame/FrameServices.h"
#include "frame/Log.h"
#include "frame/ProcessFlags.h"
#include "frame/StartupSettings.h"
#include "frame/Workers.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstance.h"
#include "platform/WindowHost.h"
#include "uikit/ImageLog.h"
#include "uikit/Paths.h"
#include "uikit/Surface.h"
#include "uikit/TextFit.h"
#include "uikit/XBMP.h"
#include "uikit/XDC.h"

void ShowStartupError(const char* text, const char* caption) { platform::ShowPlainMessage(caption, text); }

CTelvio_App::CTelvio_App(Services services) : services_(std::move(services)) {}

CTelvio_App::~CTelvio_App() {
    // No raise request may arrive while the window and the host go.
    instanceGuard_.reset();
    hostReady_ = false;
    window_.reset();
    if (platform::WindowHost::Current() == host_.get()) platform::WindowHost::SetCurrent(nullptr);
    host_.reset();
}

bool CTelvio_App::InitInstance() {
    // Without a display nothing of the program could be seen: say so and end before the
    // single-instance lock, so that an unseen instance can never hold it.
    std::string error;
    if (!OpenWindowHost(error)) return ReportNoDisplay(error);

    // One instance per user: a second start brings the first window forward and ends.
    instanceGuard_ = std::make_unique<platform::SingleInstance>(platform::SingleInstance::DefaultName("NORVALE"),
                                                                [this] { OnRaiseRequest(); });
    switch (instanceGuard_->Acquire()) {
        case platform::SingleInstance::Role::Secondary:
            std::fprintf(stderr, "Norvale is already running; its window was brought to the front.\n");
            std::exit(0);
        case platform::SingleInstance::Role::Failed:
            LOG_BOTH("single-instance guard unavailable, running anyway");
            break;
        case platform::SingleInstance::Role::Primary: break;
    }

    if (services_.initNetwork && !services_.initNetwork()) {
        ShowStartupError("Windows 소켓 초기화에 실패하였습니다.", "Norvale");
        return false;
    }

    if (!PrepareFoldersAndSkin()) return false;

    // The update question comes before the main window, in a window of its own, and
    // draws its texts too: the fonts load once the resource folder is known.
    InitFonts();
    // Without a server address no request may leave: the model list screen tells the
    // user what to set, and the check is skipped.
    if (services_.checkSelfUpdate && !GetAppContext()->m_serverUrl.empty()) {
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

// Diagnostics of the toolkit (image decoders, texts cut to fit) go to the debug log.
void LogImageProblem(const char* line) { DebugLog("%s", line); }

}  // namespace

bool CTelvio_App::LoadSkinAndSharedImages() {
    SetImageLogHook(LogImageProblem);
    SetTextFitLogHook(LogImageProblem);  // the full text of one cut to fit, once
    SetPackageHooks(AcquireSkinImage, ReleaseSkinImage);
    return GetAppContext()->LoadSkin() != 0;
}

bool CTelvio_App::OpenWindowHost(std::string& error) {
    if (host_) return true;
    host_ = platform::CreateWindowHost(error);
    if (!host_) return false;
    platform::WindowHost::SetCurrent(host_.get());
    // SIGTERM and SIGINT end the program from every state: an open message box answers
    // as cancelled and the exit goes on without a question.
    host_->SetTerminateHandler([this] {
        terminated_ = true;
        g_isQuitting = true;
        g_stopKeepAwake = true;
        LOG_BOTH("asked to terminate (SIGTERM or SIGINT)");
    });
    return true;
}

bool CTelvio_App::ReportNoDisplay(const std::string& error) {
    LOG_BOTH("no display: %s", error.c_str());
    std::fprintf(stderr, "Norvale: cannot open a window: %s\n", error.c_str());
    return false;
}

bool CTelvio_App::CreateMainWindow() {
    std::string error;
    if (!OpenWindowHost(error)) return ReportNoDisplay(error);
    window_ = std::make_unique<CMainWindow>(host_.get());
    GetAppContext()->m_pMainWnd = window_.get();
    if (!window_->Create()) {
        ShowStartupError("The window cannot be opened.", "Nor Vale");
        return false;
    }
    // A second start may have asked before the window existed.
    if (raiseRequested_) host_->Raise(window_->Id());
    hostReady_ = true;

    // Start the frame: fonts, one paint, and the frame timer.
    InitFonts();
    RedrawNow();
    InvalidateSurface(nullptr);
    UpdateSurfaceWindow();
    StartFrameTimer(0);
    return true;
}

int CTelvio_App::Run() {
    if (terminated_ || !host_ || !window_ || !window_->Exists()) return 0;
    return host_->Run();
}

int CTelvio_App::ExitInstance() {
    // The window is gone by now: a new start must get a window of its own at once, not
    // find this instance still holding the name while it sends its report.
    instanceGuard_.reset();
    // The result report and session end still go out (briefly waited for), while the
    // log is open.
    SendKeptExitReport();
    g_stopKeepAwake = true;
    CloseTraceLog();
    ReleaseFolderSettings();
    AppContext* context = GetAppContext();
    context->m_drives.Reset();
    StopAllWorkers();
    // The window object goes after its window; then the host.
    if (window_) window_->DestroyWindow();
    context->m_pMainWnd = nullptr;
    window_.reset();
    return 0;
}

void CTelvio_App::OnRaiseRequest() {
    raiseRequested_ = true;
    TraceLog("another start asked this window to come forward");
    // This runs on the guard's thread: the UI thread raises the window.
    if (!hostReady_) return;
    platform::WindowHost* host = host_.get();
    host->Post([host] {
        CMainWindow* window = GetFrameWindow();
        if (window && window->Exists()) host->Raise(window->Id());
    });
}
