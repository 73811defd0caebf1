#include "selection/UI_MAIN.h"

#include <cstdio>

#include "frame/AppContext.h"
#include "frame/BackgroundTask.h"
#include "frame/CMainWindow.h"
#include "frame/CMessageBoxDlg.h"
#include "frame/DLG_WAIT_PROGRESS.h"
#include "frame/FrameServices.h"
#include "frame/HeaderTexts.h"
#include "frame/Log.h"
#include "frame/ModelTable.h"
#include "frame/MouseRouting.h"
#include "frame/ProcessFlags.h"
#include "frame/ScreenBackground.h"
#include "frame/TitleBarButtons.h"
#include "frame/StartupSettings.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"
#include "platform/WindowHost.h"
#include "selection/CardCheck.h"
#include "selection/UnfinishedCardNotice.h"
#include "selection/DLG_CAR_SELECT.h"
#include "selection/ModelListWorker.h"
#include "selection/NextButton.h"
#include "selection/SelectionFlags.h"
#include "selection/VehiclePreselection.h"
#include "uikit/Surface.h"
#include "uikit/XDC.h"
#include "update/DLG_CAR_INFO.h"

namespace {

UI_MAIN* g_modelListScreen = nullptr;
// A message box runs a nested loop in which the frame keeps ticking; a tick that
// arrives while one is still running is skipped.
bool g_inTick = false;

constexpr int kSpinnerImage = 12;
constexpr int kSpinnerCell = 50;
constexpr int kSpinnerX = 178, kSpinnerY = 223;
constexpr int kNextDelayMs = 5000;

void DrawLine(XDC* dc, int size, std::uint32_t color, const XRECT& rect, const char* text) {
    dc->SetFontSize(size);
    dc->SetTextColor(color);
    dc->DrawText(text, -1, rect, XDC_TEXT_VCENTER, 0);
}

}  // namespace

void ShowModelListScreen() {
    if (!g_modelListScreen) g_modelListScreen = new UI_MAIN();
    g_modelListScreen->Open(nullptr);
    g_modelListScreen->Activate(nullptr);
}

UI_MAIN* GetModelListScreen() { return g_modelListScreen; }

UI_MAIN::UI_MAIN() : DLG_BASE(UI_MAIN_ID) {}

UI_MAIN::~UI_MAIN() {
    StopWorker();
    if (g_modelListScreen == this) g_modelListScreen = nullptr;
}

int UI_MAIN::OnCreate() {
    DLG_BASE::OnCreate();
    TraceLog(" %s : %d", "PrivateBuild", GetAppContext()->m_version);
    m_nextCc.Setup(this, 1);
    // The focus goes with the release: "다 음" keeps no focused look after a click.
    m_nextCc.SetExclusiveFocus(false);
    m_titleCc.Setup(this, 2);
    m_titleCc.SetExclusiveFocus(false);

    AddNextButton(m_nextCc, m_nextImage, kNextButton, 346, 378);
    m_nextCc.SetVisible(false);
    m_nextCc.EnableAll(false);

    AddTitleBarButtons(m_titleCc, m_titleImages, {kHomeButton, kMinimizeButton, kCloseButton});
    m_titleCc.SetVisible(true);
    m_titleCc.EnableAll(true);
    // Tab: "다 음" (once shown), then the title bar; Enter presses "다 음".
    m_keys.AddButtons(&m_nextCc);
    m_keys.AddButtons(&m_titleCc);
    m_keys.SetDefault(&m_nextCc, kNextButton);

    m_spinner.SetSource(kSpinnerImage, kSpinnerCell, kSpinnerCell, 0);
    m_spinner.Load();
    m_spinnerFrames = m_spinner.Width() / kSpinnerCell;
    g_noCardNoticePending = 1;
    return 1;
}

void UI_MAIN::UnloadImages() {
    m_nextImage.Unload();
    for (XBMP& image : m_titleImages) image.Unload();
    m_spinner.Unload();
}

void UI_MAIN::OnDestroy() {
    UnloadImages();
    m_nextCc.DeleteAll();
    m_titleCc.DeleteAll();
}

void UI_MAIN::StopWorker() {
    // The task asks its worker to stop and waits a moment; a worker still running after
    // that keeps its own state, and nothing it posts reaches the context any more.
    delete m_pWorker;
    m_pWorker = nullptr;
}

void UI_MAIN::Draw() {
    XDC* dc = GetSurfaceXDC();
    DrawScreenBackground(dc, 12, UpdateStep::Start);
    m_nextCc.PaintAll(dc);
    m_titleCc.PaintAll(dc);
    // The notice reaches to the right edge of the content; narrower, this font cut it short.
    DrawLine(dc, 13, 0xFFFFFFFF, XRECT{50, 500, 850, 510},
             "* 상용차 전용맵이 적용되지 않은 일반 드라본 차종은 해당 업데이트 대상이 아닙니다.");
    DrawVersionAndMode(dc);
    if (!m_nextShown && m_spinnerFrames > 0) {
        if (m_spinnerFrame >= m_spinnerFrames) m_spinnerFrame = 0;
        m_spinner.Draw(dc, kSpinnerX, kSpinnerY, m_spinnerFrame, 0, 0);
        ++m_spinnerFrame;
    }
}

int UI_MAIN::OnMouseDown(int x, int y, unsigned) {
    return RoutePress({&m_nextCc, &m_titleCc}, x, y) ? 1 : 0;
}

int UI_MAIN::OnMouseUp(int x, int y, unsigned) {
    // A click may have closed the program, and this screen with it.
    if (RouteRelease({&m_nextCc, &m_titleCc}, x, y)) return 1;
    RedrawNow();
    return 0;
}

int UI_MAIN::OnKeyDown(int key) {
    if (m_keys.KeyDown(key)) return 1;  // this screen may be gone now
    return DLG_BASE::OnKeyDown(key);
}

int UI_MAIN::OnCommand(int id, int code, std::intptr_t) {
    if (code != UI_NOTIFY_CLICKED) return 0;
    switch (id) {
        case kNextButton:
            UnloadImages();
            ShowCarSelectScreen(false);
            break;
        case kMinimizeButton:
            if (CMainWindow* window = GetFrameWindow()) window->Host()->Minimize(window->Id());
            return 1;
        case kCloseButton:
            if (ConfirmExitWithReport(ExitRequest{-1, kCancelMessage, GetAppContext()->m_accessToken})) return 1;
            break;
        case kHomeButton: break;
        default: return 0;
    }
    RedrawNow();
    return 1;
}

int UI_MAIN::ReadCardVersions() {
    bool autoSelected = false;
    const int read = m_cardReader.ReadCardVersions(&autoSelected);
    if (autoSelected) m_autoSelected = true;
    return read;
}

void UI_MAIN::OnTick() {
    if (g_quitRequested || g_serverFailShown || g_inTick) return;
    g_inTick = true;
    if (m_pWorker || GetAppContext()->m_models.Count() == 0) {
        TickWorker();
    } else {
        TickLoaded();
    }
    g_inTick = false;
}

// Without a server address no request may leave the program: the user is told which
// setting is missing and how to set it, and may try again once it is set.
bool UI_MAIN::ServerAddressSet() {
    AppContext& context = *GetAppContext();
    if (!context.m_serverUrl.empty()) return true;
    LOG_BOTH("UPDATE_SERVER_URL is not set: no request is sent");
    g_serverFailShown = 1;
    switch (SkinMessageBox(kNoServerMessage, kMessageCaption, MB_ICONERROR | MB_RETRYBUTTON)) {
        case IDOK:
            g_quitRequested = true;
            ConfirmExit(false);  // closes this screen too
            break;
        default:
            // "재시도", and Escape too: nothing else on this screen could go on, so Escape
            // must not leave it empty; the box shows again while the address is missing.
            ReadServerSettings(context, platform::SettingsStore::DefaultFile());
            g_serverFailShown = 0;  // the next tick starts the worker, or asks again
            break;
    }
    return false;
}

void UI_MAIN::TickWorker() {
    if (!m_pWorker) {
        if (!ServerAddressSet()) return;
        ShowWaitOverlay();
        SetWaitTexts(kLoadingTitle, kLoadingDetail, 0);
        m_pWorker = new BackgroundTask();
        m_pWorker->Start(ModelListWorker, this);
        return;
    }
    if (m_pWorker->IsFinished()) {
        CloseWaitOverlay();
        delete m_pWorker;
        m_pWorker = nullptr;
        if (!g_serverFailShown && GetAppContext()->m_models.Count() == 0) {
            g_serverFailShown = 1;
            // "재시도" reads the server settings again and loads the list without a restart
            // (the next tick starts a worker).
            switch (SkinMessageBox(kServerFailMessage, kMessageCaption, MB_ICONERROR | MB_RETRYBUTTON)) {
                case IDOK:
                    g_quitRequested = true;
                    ConfirmExit(false);  // closes this screen too
                    break;
                case IDRETRY:
                    // The user may have fixed the address or the SSL switch meanwhile.
                    ReadServerSettings(*GetAppContext(), platform::SettingsStore::DefaultFile());
                    g_serverFailShown = 0;
                    break;
                default: break;
            }
            return;
        }
    } else if (m_pWorker->GetResult() == kModelListFailed) {
        SetWaitTexts(kLoadingTitle, kRetryDetail, 0);
    }
    if (g_cardState == -1) g_cardState = ModelListCardCheck();
}

void UI_MAIN::TickLoaded() {
    if (m_driveWatch.Changed()) g_cardState = ModelListCardCheck();
    if (g_cardState == 0 && m_nextShown && g_noCardNoticePending) {
        g_noCardNoticePending = 0;
        if (SkinMessageBox(kNoCardMessage, kMessageCaption, MB_ICONERROR) == IDOK) return;
    }
    // The loop's own clock, which the frame timer runs on too.
    platform::WindowHost* host = platform::WindowHost::Current();
    const std::uint64_t now = host ? static_cast<std::uint64_t>(host->LoopNow()) : platform::MonotonicMs();
    if (g_nextButtonTime == 0) {
        g_nextButtonTime = now + kNextDelayMs;
    } else if (now > g_nextButtonTime) {
        ShowNextButton();
    }
    // The screen goes on by itself only when the card names a listed model; a card with
    // an unknown vehicle waits for "다 음" like no card.
    // A card whose last update was cut short names no vehicle itself; the update's record
    // names it instead.
    const bool cardNamesVehicle = ReadCardVersions() ? CardModelListed(*GetAppContext())
                                  : g_cardState == 1 && NoticeUnfinishedCardUpdate(*GetAppContext(), m_autoSelected);
    if (cardNamesVehicle) {
        g_autoSelectPending = 1;
        m_leave = true;
        g_autoSelectComplete = m_autoSelected ? 1 : 0;
    }
    if (m_leave) {
        Leave();
        return;
    }
    // The spinner moves one cell a tick until "다 음" takes its place; then the screen
    // stands still and a tick draws nothing.
    if (!m_nextShown) Invalidate();
}

void UI_MAIN::ShowNextButton() {
    if (m_nextShown) return;
    m_nextCc.SetVisible(true);
    m_nextCc.EnableAll(true);
    m_nextShown = true;
    Invalidate();
}

void UI_MAIN::Leave() {
    const bool complete = g_autoSelectComplete != 0;
    Close();
    Destroy();  // deletes this object
    if (complete) {
        ShowUpdateScreen();
    } else {
        ShowCarSelectScreen(false);
    }
    RedrawNow();
}
