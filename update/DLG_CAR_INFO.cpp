#include "update/DLG_CAR_INFO.h"

#include "update/CardPhaseExit.h"

#include <cstdio>
#include <filesystem>

#include "frame/AppContext.h"
#include "frame/CMainWindow.h"
#include "frame/CMessageBoxDlg.h"
#include "frame/CaptionButton.h"
#include "frame/DLG_WAIT_PROGRESS.h"
#include "frame/FrameServices.h"
#include "frame/HeaderTexts.h"
#include "frame/Invariant.h"
#include "frame/KeepAwakeWorker.h"
#include "frame/Log.h"
#include "frame/ModelTable.h"
#include "frame/MouseRouting.h"
#include "frame/ProcessFlags.h"
#include "frame/ScanRemovableDrives.h"
#include "frame/StepHeader.h"
#include "frame/TitleBarButtons.h"
#include "frame/UI_SPLASH.h"
#include "frame/VehicleTypePicture.h"
#include "platform/Files.h"
#include "platform/Volumes.h"
#include "platform/WindowHost.h"
#include "service/DownloadEvents.h"
#include "service/TextHelpers.h"
#include "service/UI_HTTP_Downloader.h"
#include "uikit/Surface.h"
#include "uikit/XDC.h"
#include "update/FolderChooserDialog.h"
#include "update/CUpdateFileList.h"
#include "update/DownloadWorker.h"
#include "update/DownloadWorkerControl.h"
#include "update/ProgressText.h"
#include "update/UpdateGlobals.h"
#include "update/UpdateScreenDrawing.h"
#include "update/UpdateScreenLinks.h"

DLG_CAR_INFO* g_pUpdateScreen = nullptr;

namespace {

KeepAwakeWorker g_updateKeepAwake;

constexpr const char* kStartWithCard = "업데이트 시작";
constexpr const char* kStartWithoutCard = "다운로드 시작";
constexpr const char* kPauseLabel = "일시 정지";
constexpr const char* kResumeLabel = "이어받기";
constexpr const char* kRetryLabel = "재시도";
constexpr const char* kBackLabel = "이          전";
constexpr const char* kFolderLabel = "다운로드 위치 변경";
constexpr const char* kFormatLabel = "SD카드 포맷++(권장사항)";
constexpr const char* kNoFormatLabel = "포맷 불가능++(SD카드 없음)";
constexpr const char* kNotice = "* 업데이트는 평균 30~50분 소요됩니다. (PC 및 네트워크 환경에 따라 다를 수 있습니다.)";
constexpr const char* kAppCaption = "노르베일";

constexpr int kBusyImage = 13, kBusyCell = 26, kBusyX = 230, kBusyY = 358;
constexpr int kCheckImage = 7, kCheckCell = 21;
// Tall enough for the label's two lines to stand apart.
constexpr XRECT kToggleRect{720, 252, 860, 290};
// The version panel's inner right edge (the art's panel ends at 572).
constexpr int kPanelRight = 562;
// The action buttons one below the other, 50 pixels each, touching but never overlapping.
constexpr int kActionX = 600, kActionTop = 362, kActionStep = 50;
constexpr std::uint32_t kWhite = 0xFFFFFFFF, kGrey = 0xFFC8C8C8;

void Text(XDC* dc, int size, std::uint32_t color, const XRECT& rect, const char* text) {
    dc->SetFontSize(size);
    dc->SetTextColor(color);
    dc->DrawText(text, -1, rect, XDC_TEXT_VCENTER, 0);
}

// Free bytes available to the user where `path` lives: the volume's figure (a simulated
// volume names its own), else the file system of the nearest existing folder.
std::optional<std::uint64_t> FreeBytesAt(const std::string& path) {
    if (std::optional<platform::Volume> volume = platform::VolumeOfPath(path))
        if (std::optional<platform::VolumeSpace> space = platform::QueryVolumeSpace(*volume)) return space->freeBytes;
    std::filesystem::path folder = path;
    while (!folder.empty() && !platform::PathExists(folder.string()) && folder != folder.parent_path())
        folder = folder.parent_path();
    std::optional<platform::FsStatistics> stats = platform::StatFileSystem(folder.empty() ? "." : folder.string());
    if (!stats) return std::nullopt;
    return stats->availableBlocks * stats->blockSize;
}

// The screen's download events arrive here, on the UI thread.
void DeliverToScreen(int code, std::uint32_t a, std::uint32_t b, const std::string& text) {
    if (g_pUpdateScreen) g_pUpdateScreen->OnDownloadEvent(code, a, b, text);
}

}  // namespace

void ShowUpdateScreen() {
    const bool created = !g_pUpdateScreen;
    if (created) {
        g_pUpdateScreen = new DLG_CAR_INFO();
        UI_SetHome(g_pUpdateScreen);
    }
    g_pUpdateScreen->Open(nullptr);
    g_pUpdateScreen->Activate(nullptr);
}

DLG_CAR_INFO::DLG_CAR_INFO() : DLG_BASE(DLG_CAR_INFO_ID) {}

DLG_CAR_INFO::~DLG_CAR_INFO() {
    if (g_pUpdateScreen == this) g_pUpdateScreen = nullptr;
}

int DLG_CAR_INFO::OnCreate() {
    AssertThread(ThreadRole::Ui, __func__);
    DLG_BASE::OnCreate();
    g_updateKeepAwake.periodSeconds = 60;
    g_updateKeepAwake.stop = false;
    if (!g_updateKeepAwake.IsRunning() && !g_updateKeepAwake.Start()) return 0;

    AppContext& context = *GetAppContext();
    m_modelFolder = context.m_fileName;
    m_modelCode = context.m_modelCode;
    m_modelName = context.m_modelName;
    m_submodelName = context.m_submodelName;
    m_picture = FindSubmodelValue(context.m_modelCode, context.m_submodelCode);
    m_driveCount = context.m_drives.Count();

    LoadImages();
    CreateButtons();
    LoadVersionInfo();
    return 1;
}

void DLG_CAR_INFO::LoadImages() {
    m_busy.SetSource(kBusyImage, kBusyCell, kBusyCell, 0);
    m_busy.Load();
    m_checkImage.SetSource(kCheckImage, kCheckCell, kCheckCell, 0);
    m_checkImage.Load();
}

void DLG_CAR_INFO::CreateButtons() {
    m_actionCc.Setup(this, 1);
    m_toggleCc.Setup(this, 2);
    m_titleCc.Setup(this, 3);
    // The focus goes with the release: a clicked button keeps its normal, readable look.
    for (UICC* container : {&m_actionCc, &m_toggleCc, &m_titleCc}) container->SetExclusiveFocus(false);
    AddCaptionButton(m_actionCc, m_actionImages[0], kStartButton, kActionX, kActionTop,
                     CardPresent() ? kStartWithCard : kStartWithoutCard);
    AddCaptionButton(m_actionCc, m_actionImages[1], kBackButton, kActionX, kActionTop + kActionStep, kBackLabel);
    AddCaptionButton(m_actionCc, m_actionImages[2], kFolderButton, kActionX, kActionTop + 2 * kActionStep, kFolderLabel);
    AddTitleBarButtons(m_titleCc, m_titleImages, {kHomeButton, kMinimizeButton, kCloseButton});
    BuildFormatToggle();
    // Tab: the action buttons, the format toggle, the title bar; Enter presses the
    // start button (start, pause, resume or retry, whatever it says now).
    m_keys.Clear();
    for (UICC* container : {&m_actionCc, &m_toggleCc, &m_titleCc}) m_keys.AddButtons(container);
    m_keys.SetDefault(&m_actionCc, kStartButton);
}

// 1003 (format selected) and 1002 (not selected) share one place: exactly one shows.
void DLG_CAR_INFO::BuildFormatToggle() {
    const bool card = CardPresent();
    const bool enabled = m_toggleCc.ItemCount() == 0 || m_toggleCc.TestItemFlags(kFormatOffButton, UI_ENABLED) ||
                         m_toggleCc.TestItemFlags(kFormatOnButton, UI_ENABLED);
    m_toggleCc.DeleteAll();
    struct Toggle {
        int id;
        const char* label;
        int cell, disabledCell;
        bool shown;
    } const toggles[] = {
        {kFormatOnButton, kFormatLabel, 1, 3, card},
        {kFormatOffButton, card ? kFormatLabel : kNoFormatLabel, 0, 2, !card},
    };
    for (const Toggle& t : toggles) {
        const unsigned flags = (t.shown ? UI_VISIBLE : 0u) | (enabled ? UI_ENABLED : 0u);
        const int index = m_toggleCc.AddItemAt(t.id, 0, flags, kToggleRect.left, kToggleRect.top,
                                               kToggleRect.right - kToggleRect.left, kToggleRect.bottom - kToggleRect.top,
                                               0, 13);
        m_toggleCc.SetItemIcon(index, &m_checkImage, 0, 0, t.cell, t.cell, t.cell, t.disabledCell, 0);
        static const std::uint32_t kToggleText[4] = {kWhite, kWhite, kWhite, 0xFF9A9A9A};
        m_toggleCc.SetItemText(index, t.label, kToggleText, XDC_TEXT_VCENTER, kCheckCell + 4, 0);
    }
}

void DLG_CAR_INFO::ReleaseImages() {
    m_busy.Unload();
    m_checkImage.Unload();
    for (XBMP& image : m_titleImages) image.Unload();
    for (XBMP& image : m_actionImages) image.Unload();
}

void DLG_CAR_INFO::OnDestroy() {
    m_actionCc.DeleteAll();
    m_toggleCc.DeleteAll();
    m_titleCc.DeleteAll();
    UI_StopDownload(m_jobs.download);
    m_jobs.StopAll();
    ReleaseImages();
    g_updateKeepAwake.StopAndWait();
}

bool DLG_CAR_INFO::CardPresent() const { return GetAppContext()->m_selectedDrive[0] != '\0'; }

bool DLG_CAR_INFO::FormatSelected() const {
    return CardPresent() && m_toggleCc.TestItemFlags(kFormatOnButton, UI_VISIBLE);
}

std::string DLG_CAR_INFO::ModelFolderPath() const {
    return std::string(GetAppContext()->m_downloadPath) + "/" + m_modelFolder;
}

std::string DLG_CAR_INFO::StartButtonLabel() const {
    const UIBTN* button = m_actionCc.FindById(kStartButton);
    return button ? button->m_pszText : std::string();
}

bool DLG_CAR_INFO::CheckFreeDiskSpace(const std::string& path, std::uint64_t bytes) {
    const std::optional<std::uint64_t> free = FreeBytesAt(path);
    if (!free) {
        LOG_BOTH("DLG_CAR_INFO::CheckFreeDiskSpace 남은 디스크 용량을 얻지 못함, err : %d", errno);
        return false;
    }
    return *free >= bytes;
}

int DLG_CAR_INFO::LoadVersionInfo() { return m_modelInfo.LoadVersionInfo(); }

DLG_CAR_INFO::ListFetcher DLG_CAR_INFO::MakeListFetcher() const {
    return [services = m_modelInfo.Services()](const std::string& updateId, std::string token) {
        return FetchFileLists(services, updateId, std::move(token));
    };
}

int DLG_CAR_INFO::TakeLists(FetchedLists lists) { return m_modelInfo.TakeLists(std::move(lists)); }

bool DLG_CAR_INFO::StartDownload(const std::string& folder) {
    const AppContext& context = *GetAppContext();
    DownloadWorkerParams params;
    params.list = &UpdateFiles();
    params.cache = &CrcCache();
    params.modelDirectory = folder;
    params.server = context.m_serverUrl;
    params.updateId = context.m_resp_update_id;
    params.naviSubPath = context.m_naviSubPath;
    params.sessionToken = context.m_accessToken;
    params.deleteVersionMarkers = GetUpdateScreenLinks().deleteVersionFiles;
    params.writeVersionMarkers = GetUpdateScreenLinks().writeVersionFiles;
    return StartDownloadJob([params = std::move(params)](const JobContext& job) mutable {
        // The screen's later calls (lists, the report at exit) use the renewed session too;
        // a worker stopped meanwhile hands nothing over, and the next call renews by itself.
        params.sessionRenewed = [relay = job.relay](const std::string& token) {
            relay->Post([token] { GetAppContext()->m_accessToken = token; });
        };
        return RunDownloadWorker(params, job.Download());
    });
}

bool DLG_CAR_INFO::StartDownloadJob(std::function<DownloadWorkerEnd(const JobContext&)> body) {
    return StartDownloadWorker(m_jobs.download, DeliverToScreen,
                               [body = std::move(body)](const JobContext& job) -> std::function<void()> {
                                   if (body(job) != DownloadWorkerEnd::PausedBetweenFiles) return nullptr;
                                   return [] {
                                       if (g_pUpdateScreen) g_pUpdateScreen->OnWorkerLeft(0);
                                   };
                               });
}

DownloadProgress DLG_CAR_INFO::ListTotals() const {
    const CUpdateFileList& list = UpdateFiles();
    DownloadProgress totals;
    totals.fileCount = list.Count();
    totals.downloadCount = list.DownloadCount();
    totals.totalBytes = list.m_totalBytes;
    totals.completeCount = list.m_completeCount;
    totals.completeBytes = list.m_completeBytes;
    totals.partialBytes = list.m_partialBytes;
    return totals;
}

void DLG_CAR_INFO::ShowActions(bool on) {
    m_actionCc.SetVisible(on);
    m_actionCc.EnableAll(on);
}

void DLG_CAR_INFO::DisableSideButtons() {
    m_titleCc.ChangeItemFlags(kHomeButton, UI_VISIBLE, false);
    m_actionCc.ChangeItemFlags(kFolderButton, UI_ENABLED, false);
    m_actionCc.ChangeItemFlags(kBackButton, UI_ENABLED, false);
    m_toggleCc.EnableAll(false);
}

void DLG_CAR_INFO::EnableSideButtons() {
    m_titleCc.ChangeItemFlags(kHomeButton, UI_VISIBLE, true);
    m_actionCc.ChangeItemFlags(kFolderButton, UI_ENABLED, true);
    m_actionCc.ChangeItemFlags(kBackButton, UI_ENABLED, true);
    m_toggleCc.EnableAll(true);
}

void DLG_CAR_INFO::SetStartButtonPause(bool enable) {
    m_actionCc.SetItemTextIfChanged(kStartButton, kPauseLabel);
    m_actionCc.EnableAll(enable);
}

void DLG_CAR_INFO::SetStartButtonResume(bool enable) {
    m_actionCc.SetItemTextIfChanged(kStartButton, kResumeLabel);
    m_actionCc.EnableAll(enable);
    DisableSideButtons();
}

void DLG_CAR_INFO::SetStartButtonRetry(bool enable) {
    m_actionCc.SetItemTextIfChanged(kStartButton, kRetryLabel);
    m_actionCc.EnableAll(enable);
}

int DLG_CAR_INFO::ShowMessage(const char* text, const char* caption, unsigned type) {
    m_messageShowing = true;
    const int answer = SkinMessageBox(text, caption, type);
    m_messageShowing = false;
    return answer;
}

bool DLG_CAR_INFO::CardIsUpToDate() const {
    const AppContext& c = *GetAppContext();
    const std::string cardSoftware = c.m_sdVersion[0] != '\0' ? c.m_sdVersion : c.m_oldFirmwareVersion;
    // Versions nobody knows (no answer from the server yet) never make a card up to date.
    if (c.m_snapFirmwareVersion[0] == '\0' || c.m_snapMapVersion[0] == '\0') return false;
    return cardSoftware == c.m_snapFirmwareVersion && std::string(c.m_sdMapDataVersion) == c.m_snapMapVersion;
}

void DLG_CAR_INFO::EndProgramUpToDate() {
    g_stopKeepAwake = true;
    UI_CloseAll(0);
    g_isQuitting = true;
    if (CMainWindow* window = GetFrameWindow()) window->DestroyWindow();
}

int DLG_CAR_INFO::OnStartButton() {
    switch (m_machine.State()) {
        case CURRENT_STATE_READY:
            if (FormatSelected() && ShowMessage(kFormatWarning, "SD 카드 포맷", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
                EnableSideButtons();
                return 0;
            }
            return onGetModelInfoStart();
        case CURRENT_STATE_DOWNLOAD_START:
        case CURRENT_STATE_DOWNLOAD_RESUME: OnDownloadEvent(kEventPause, 0, 0, {}); return 1;
        case CURRENT_STATE_DOWNLOAD_PAUSE: OnDownloadEvent(kEventResume, 0, 0, {}); return onDownloadStart();
        case CURRENT_STATE_DOWNLOAD_END: onDownloadEnd(); return 1;
        default: return 1;
    }
}

// The lists are fetched on the list job while the window goes on drawing (the wait
// panel over the screen); the job's completion brings them back in OnListsFetched. A
// stopped job (the screen closed, the program closing) brings nothing.
int DLG_CAR_INFO::onGetModelInfoStart() {
    LogBoth("onGetModelInfoStart()");
    m_machine.Handle(UpdateEvent::ListFetchBegins);
    m_modelInfo.BeginListFetch();
    // Nothing may leave the screen while its lists are on the way.
    DisableSideButtons();
    ShowWaitOverlay();
    SetWaitTexts(kWaitListTitle, kWaitListDetail, 0);
    const AppContext& context = *GetAppContext();
    const bool started = m_jobs.lists.Start(
        platform::WindowHost::Current(), [](int, std::uint32_t, std::uint32_t, const std::string&) {},
        [fetch = MakeListFetcher(), updateId = context.m_resp_update_id,
         token = context.m_accessToken](const JobContext&) -> std::function<void()> {
            auto lists = std::make_shared<FetchedLists>(fetch(updateId, token));
            return [lists] {
                if (g_pUpdateScreen) g_pUpdateScreen->OnListsFetched(std::move(*lists));
            };
        });
    if (started) return 1;
    TraceLog("onGetModelInfoStart() previous list fetch still running");
    FetchedLists stopped;
    stopped.token = context.m_accessToken;
    OnListsFetched(std::move(stopped));
    return 0;
}

void DLG_CAR_INFO::OnListsFetched(FetchedLists lists) {
    AssertThread(ThreadRole::Ui, __func__);
    const int result = TakeLists(std::move(lists));
    CloseWaitOverlay();
    RedrawNow();
    if (result == -1) {
        m_machine.Handle(UpdateEvent::ListFetchFailed);
        EnableSideButtons();
        return;
    }
    // The download's start enables the action buttons; the side ones stay off while it
    // runs. A download that did not start leaves the screen ready again. The screen may
    // be gone (to the final screen).
    const int started = onGetModelInfoEnd();
    if (g_pUpdateScreen != this) return;
    if (started != 0)
        DisableSideButtons();
    else
        EnableSideButtons();
}

int DLG_CAR_INFO::onGetModelInfoEnd() {
    LogBoth("onGetModelInfoEnd()");
    m_machine.Handle(UpdateEvent::ListsFetched);
    return onDownloadStart();
}

int DLG_CAR_INFO::onDownloadStart() {
    LogBoth("onDownloadStart()");
    m_machine.TakeListTotals(ListTotals());
    const DownloadProgress& p = m_machine.Progress();
    if (p.downloadCount < 1) {
        onDownloadEnd();
        return 1;
    }
    // The space still needed: what is not yet on disk. Whole files and the parts
    // already there need none.
    const std::uint64_t present = std::max(p.BytesDone(), p.completeBytes + p.partialBytes);
    const std::uint64_t needed = p.totalBytes > present ? p.totalBytes - present : 0;
    // A download starts after a list fetch, or resumes from the pause (the resume press).
    const bool resuming = m_machine.State() == CURRENT_STATE_DOWNLOAD_PAUSE;
    if (!CheckFreeDiskSpace(GetAppContext()->m_downloadPath, needed)) {
        ShowMessage(kNoSpaceMessage, nullptr, MB_OK);
        m_machine.Handle(UpdateEvent::NoRoomToDownload);
        if (!resuming) return 0;
        SetStartButtonResume(true);
        return 1;
    }
    m_machine.Handle(UpdateEvent::DownloadBegins);
    SetStartButtonPause(true);
    const std::string folder = ModelFolderPath();
    platform::CreateFolders(folder);
    if (!StartDownload(folder)) {
        // A worker still ending: the user can press again.
        m_machine.Handle(UpdateEvent::DownloadPaused);
        SetStartButtonResume(true);
    }
    return 1;
}

void DLG_CAR_INFO::onDownloadEnd() {
    AssertThread(ThreadRole::Ui, __func__);
    LogBoth("onDownloadEnd()");
    m_machine.Handle(UpdateEvent::DownloadEnded);
    ShowActions(false);
    // The outcome starts here: whether a card is there now decides the rest of the road,
    // whatever becomes of the card's mount once the copy has unmounted it.
    m_machine.BeginOutcome(CardPresent());
    if (m_machine.Outcome().cardPresent) {
        if (FormatSelected())
            onFormatStart();
        else
            onSDCardDropStart();
        return;
    }
    GetAppContext()->m_updateEndTime = GetTimeString(false);
    OpenFinalScreen();
}

void DLG_CAR_INFO::OpenFinalScreen() {
    const UpdateOutcome outcome = m_machine.Outcome();
    Close();
    Destroy();  // deletes this object
    if (const auto& show = GetUpdateScreenLinks().showFinalScreen) show(outcome);
    RedrawNow();
}

void DLG_CAR_INFO::LogJobCompletion(UpdateState ended) {
    TraceLog("AsyncChangeCurrentUpdateState() ... %d", StateNumber(ended));
    DebugLog("DoChangeCurrentUpdateState() ... %d[%d]", StateNumber(ended), __LINE__);
    LogBoth("DoChangeCurrentUpdateState()");
}

void DLG_CAR_INFO::OnDownloadEvent(int code, std::uint32_t a, std::uint32_t b, const std::string& text) {
    AssertThread(ThreadRole::Ui, __func__);
    Invalidate();  // every event moves the progress or the state the screen shows
    const auto now = static_cast<std::uint64_t>(platform::WindowHost::Current()->LoopNow());
    const std::string line = m_machine.TakeDownloadEvent(code, a, b, text, now);
    if (!line.empty()) LogBoth(line.c_str());
    switch (code) {
        case kEventAllHandled: OnAllHandled(); break;
        case kEventRequestFailed: OnWorkerLeft(static_cast<std::int32_t>(a)); break;
        case kEventPause:
            SetStartButtonResume(false);
            m_jobs.download.RequestPause();
            m_machine.Handle(UpdateEvent::DownloadPaused);
            break;
        case kEventResume: SetStartButtonPause(true); break;
        default: break;
    }
}

// The worker left before the end of the list: paused (0, -31003), a network failure or
// full disk the downloader already reported (31004), a page not found (-404) or another
// failure. Every way out leaves the screen paused with "이어받기", so a press resumes.
void DLG_CAR_INFO::OnWorkerLeft(int result) {
    AssertThread(ThreadRole::Ui, __func__);
    LogBoth("일시 정지 상태. 다운로드 종료.");
    if (result == kDownloadNotFound) {
        m_messageShowing = true;
        SystemMessageBox(kNotFoundMessage, kAppCaption, MB_ICONERROR);
        m_messageShowing = false;
    } else if (result == kDownloadPausedResult || result == kDownloadNetworkError) {
        LogBoth("일시 정지 버튼을 누름!");
    } else if (result != 0) {
        m_messageShowing = true;
        SystemMessageBox(kDownloadFailedMessage, kAppCaption, MB_ICONERROR);
        m_messageShowing = false;
    }
    if (g_pUpdateScreen != this) return;
    m_machine.Handle(UpdateEvent::DownloadPaused);
    SetStartButtonResume(true);
}

void DLG_CAR_INFO::OnAllHandled() {
    const DownloadProgress& progress = m_machine.Progress();
    if (progress.FailedCount() > 0 && ShowMessage(kRetryQuestion, "다운로드 실패", MB_YESNO) == IDYES) {
        for (const std::string& path : progress.failedFiles)
            if (platform::PathExists(path)) platform::RemoveFile(path);
        m_machine.Handle(UpdateEvent::RetryFailedFiles);
        onGetModelInfoStart();
        return;
    }
    onDownloadEnd();
}

void DLG_CAR_INFO::GoBack() {
    Close();
    Destroy();  // deletes this object
    if (const auto& show = GetUpdateScreenLinks().showVehicleSelection) show();
    RedrawNow();
}

void DLG_CAR_INFO::GoHome() {
    Close();
    Destroy();  // deletes this object
    ShowFirstScreen();
    RedrawNow();
}

void DLG_CAR_INFO::ChooseDownloadFolder() {
    AppContext& context = *GetAppContext();
    std::string chosen;
    if (!AskDownloadFolder(context.m_downloadPath, chosen)) return;
    if (!chosen.empty() && chosen != context.m_downloadPath) {
        if (platform::DriveTypeOf(chosen) != platform::DriveType::Fixed) {
            ShowMessage(kFixedDiskOnlyMessage, kAppCaption, MB_ICONERROR);
            return;
        }
        StoreDownloadFolder(chosen);
    }
    LoadVersionInfo();
}

int DLG_CAR_INFO::OnCommand(int id, int code, std::intptr_t) {
    if (code != UI_NOTIFY_CLICKED) return 0;
    switch (id) {
        case kStartButton: {
            if (m_machine.State() == CURRENT_STATE_READY && CardPresent() && CardIsUpToDate()) {
                ShowMessage(kUpToDateMessage, "SD 업데이트", MB_OK);
                EndProgramUpToDate();
                return 1;
            }
            const int started = OnStartButton();
            // The press may have ended on the final screen.
            if (started != 0 && g_pUpdateScreen == this) DisableSideButtons();
            return 1;
        }
        case kFormatOffButton:
            if (!CardPresent()) return 1;
            m_toggleCc.ChangeItemFlags(kFormatOnButton, UI_VISIBLE, true);
            m_toggleCc.ChangeItemFlags(kFormatOffButton, UI_VISIBLE, false);
            RedrawNow();
            return 1;
        case kFormatOnButton:
            m_toggleCc.ChangeItemFlags(kFormatOnButton, UI_VISIBLE, false);
            m_toggleCc.ChangeItemFlags(kFormatOffButton, UI_VISIBLE, true);
            RedrawNow();
            return 1;
        case kFolderButton: ChooseDownloadFolder(); RedrawNow(); return 1;
        case kBackButton: GoBack(); return 1;
        case kHomeButton: GoHome(); return 1;
        case kMinimizeButton:
            if (CMainWindow* window = GetFrameWindow()) window->Host()->Minimize(window->Id());
            return 1;
        case kCloseButton: AskExit(); return 1;
        default: return 0;
    }
}

int DLG_CAR_INFO::OnWindowClose() {
    // Elsewhere the main window's own close applies (over a wait panel: at once).
    if (!CardPhaseExitQuestion(m_machine.State())) return 0;
    TraceLog("UI_GetActive() : DLG_CAR_INFO");
    AskExit();
    return 1;
}

// The cancellation is reported when the user confirms; "아니오" leaves every job running.
void DLG_CAR_INFO::AskExit() {
    ExitRequest request{0, kUserCancelReport, GetAppContext()->m_accessToken};
    request.question = CardPhaseExitQuestion(m_machine.State());
    if (request.question) LogBoth(std::string("SD 카드 작업 중 종료 질문: ") + request.question);
    if (!ConfirmExitWithReport(request)) RedrawNow();
}

// The tick looks for cards only until the card phases begin: from then on the card is
// the one the phases work on, and the copy's own eject must not make it "no card".
void DLG_CAR_INFO::OnTick() {
    AssertThread(ThreadRole::Ui, __func__);
    const UpdateState state = m_machine.State();
    const bool looksForCards = StateNumber(state) <= StateNumber(CURRENT_STATE_DOWNLOAD_END) ||
                               state == CURRENT_STATE_GET_MODEL_INFO || state == CURRENT_STATE_GET_MODEL_INFO_END;
    // The volumes are listed again only when the platform's watch saw them change.
    if (looksForCards && m_driveWatch.Changed()) {
        const int drives = ScanRemovableDrives();
        if (drives != m_driveCount) {
            m_driveCount = drives;
            BuildFormatToggle();
        }
        Invalidate();
    }
    AdvanceBusy();
    switch (state) {
        case CURRENT_STATE_FORMAT_START:
        case CURRENT_STATE_FORMAT_END:
        case CURRENT_STATE_SDCARD_DROP_START:
        case CURRENT_STATE_SDCARD_DROP_END: return;
        default: break;
    }
    // While a job runs the busy animation moves every tick; a settled screen (ready, a
    // paused download, a finished download or copy) is drawn again only when its state
    // changes or an event or input marks it.
    if (BusyMoves() || state != m_tickedState) Invalidate();
    m_tickedState = state;
}

int DLG_CAR_INFO::OnMouseDown(int x, int y, unsigned) {
    return RoutePress({&m_actionCc, &m_toggleCc, &m_titleCc}, x, y) ? 1 : 0;
}

int DLG_CAR_INFO::OnMouseUp(int x, int y, unsigned) {
    // A click may have closed the program, or this screen.
    if (RouteRelease({&m_actionCc, &m_toggleCc, &m_titleCc}, x, y)) return 1;
    RedrawNow();
    return 0;
}

int DLG_CAR_INFO::OnKeyDown(int key) {
    if (m_keys.KeyDown(key)) return 1;  // this screen may be gone now
    return DLG_BASE::OnKeyDown(key);
}

void DLG_CAR_INFO::DrawPicture(XDC* dc) {
    if (m_picture) {
        m_picture->Draw(dc, 64, 186, 0, 0, 0);
        return;
    }
    const int slot = VehicleTypePictureSlot(m_modelCode, false);
    if (slot >= 0) GetAppContext()->m_images[slot].Draw(dc, 64, 186, 0, 0, 0);
}

void DLG_CAR_INFO::DrawPanel(XDC* dc) {
    const AppContext& c = *GetAppContext();
    // Values end inside the panel (a longer one is cut with "…" there).
    Text(dc, 15, kWhite, XRECT{382, 195, 482, 215}, "차종:");
    Text(dc, 15, kGrey, XRECT{420, 195, kPanelRight, 215}, m_modelName.c_str());
    Text(dc, 15, kWhite, XRECT{382, 215, 482, 245}, "모델명:");
    Text(dc, 15, kGrey, XRECT{432, 215, kPanelRight, 245}, m_submodelName.c_str());
    Text(dc, 15, kWhite, XRECT{382, 260, 482, 285}, "지도버전:");
    Text(dc, 15, kGrey, XRECT{443, 260, kPanelRight, 285}, c.m_newMapVersion);
    // The label box is wider than 100 pixels, which cut its last characters in this font.
    Text(dc, 15, kWhite, XRECT{382, 285, kPanelRight, 310}, "소프트웨어 버전:");
    // The software version, then the application version after it in the same line.
    dc->SetFontSize(15);
    const int width = dc->MeasureText(c.m_newFirmwareVersion).cx;
    Text(dc, 15, kGrey, XRECT{382, 310, kPanelRight, 335}, c.m_newFirmwareVersion);
    Text(dc, 15, kWhite, XRECT{382 + width + 6, 310, kPanelRight, 335}, c.m_newAppVersion);
}

void DLG_CAR_INFO::DrawProgress(XDC* dc) {
    UpdateProgressView view;
    view.state = m_machine.State();
    view.cardPresent = CardPresent();
    view.lastWorkerEvent = m_machine.LastWorkerEvent();
    view.download = &m_machine.Progress();
    view.copyTotalBytes = m_machine.CopyTotalBytes();
    view.copyCurBytes = m_machine.CopyCurBytes();
    view.copyCurSize = m_machine.CopyCurSize();
    view.copiedCount = m_machine.CopiedCount();
    view.verifyPercent = m_machine.VerifyPercent();
    DrawUpdateProgress(dc, view);
}

bool DLG_CAR_INFO::BusyShown() const {
    if (m_messageShowing) return false;
    switch (m_machine.State()) {
        case CURRENT_STATE_READY:
        case CURRENT_STATE_DOWNLOAD_END:
        case CURRENT_STATE_COPY_END:
        case CURRENT_STATE_COPY_FINISH: return false;
        default: return true;
    }
}

bool DLG_CAR_INFO::BusyMoves() const {
    return BusyShown() && m_machine.State() != CURRENT_STATE_DOWNLOAD_PAUSE;
}

void DLG_CAR_INFO::AdvanceBusy() {
    const int frames = m_busy.Width() / kBusyCell;
    if (!BusyMoves() || frames <= 0) return;
    m_busyFrame = (m_busyFrame + 1) % frames;
}

void DLG_CAR_INFO::DrawBusy(XDC* dc) {
    const int frames = m_busy.Width() / kBusyCell;
    if (!BusyShown() || frames <= 0) return;
    m_busy.Draw(dc, kBusyX, kBusyY, m_busyFrame % frames, 0, 0);
}

void DLG_CAR_INFO::Draw() {
    XDC* dc = GetSurfaceXDC();
    XBMP* images = GetAppContext()->m_images;
    images[8].Draw(dc, 0, 0, 0, 0, 0);
    images[17].Draw(dc, 0, 514, 0, 0, 0);
    images[10].Draw(dc, 0, 36, 0, 0, 0);
    DrawStepHeader(dc, UpdateStep::Update);
    images[14].Draw(dc, 0, 128, 0, 0, 0);
    m_titleCc.PaintAll(dc);
    if (m_actionCc.m_visible) m_actionCc.PaintAll(dc);
    if (m_toggleCc.m_visible) m_toggleCc.PaintAll(dc);
    DrawPicture(dc);
    DrawPanel(dc);
    dc->SetFontSize(13);
    dc->SetTextColor(kWhite);
    // The notice reaches to the right edge of the content; narrower, this font cut it short.
    dc->DrawText(kNotice, -1, XRECT{100, 500, 850, 510}, 0, 0);
    DrawVersionAndMode(dc);
    DrawProgress(dc);
    const std::string path = ShortenPath(ModelFolderPath(), 66);
    Text(dc, 15, kWhite, XRECT{111, 417, 591, 467}, path.c_str());
    DrawBusy(dc);
}
