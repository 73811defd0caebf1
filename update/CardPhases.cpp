// The update screen's card phases: formatting the card or deleting its old update data,
// then copying the new files onto it and handing over to the final screen. Each phase
// runs on a job; the job's completion is posted to the UI thread and handled as it
// arrives (the transitions are UpdateStateMachine's).
//
//  DOWNLOAD_END --format--> FORMAT_START --job--> FORMAT_END ----ok----> COPY_START
//       \                                            \--failed: "재시도", back to DOWNLOAD_END
//        \--delete--> SDCARD_DROP_START --job--> SDCARD_DROP_END --ok--> COPY_START
//                           \--unreadable/too small: "재시도", back to DOWNLOAD_END
//  COPY_START --job--> COPY_END --> COPY_FINISH (card updated) --> final screen
//  No card, a card that is not FAT32, too small, or a list it cannot hold: final screen.
#include <cstdio>

#include "frame/AppContext.h"
#include "frame/CMessageBoxDlg.h"
#include "frame/CopyText.h"
#include "frame/DLG_WAIT_PROGRESS.h"
#include "frame/FrameServices.h"
#include "frame/Invariant.h"
#include "frame/Log.h"
#include "frame/ScanRemovableDrives.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/TrailingSlash.h"
#include "platform/VolumeEject.h"
#include "platform/Volumes.h"
#include "platform/WindowHost.h"
#include "service/TextHelpers.h"
#include "update/CUpdateFileList.h"
#include "update/CardCleanup.h"
#include "update/CardDeleteJob.h"
#include "update/CardSpace.h"
#include "update/CopyEvents.h"
#include "update/CopyWorker.h"
#include "update/DLG_CAR_INFO.h"
#include "update/FatListCheck.h"
#include "update/FormattedCard.h"
#include "update/FormatJob.h"
#include "update/UpdateGlobals.h"
#include "update/UnfinishedCardUpdate.h"
#include "update/UpdateScreenLinks.h"

namespace {

// The wait overlay's text for the card at `root`: "포맷" or "삭제".
std::string WaitText(const char* work, const std::string& root) {
    char text[400];
    std::snprintf(text, sizeof text, "* SD 카드 (%s) %s 작업 중입니다.", root.c_str(), work);
    return text;
}

}  // namespace

// A list with a file a FAT32 card cannot hold (too large, a name it refuses, two names
// in one) ends the update before the card is touched, rather than in the middle of the copy.
bool DLG_CAR_INFO::RefuseListTheCardCannotHold() {
    const std::optional<FatListProblem> problem = FindFatListProblem(UpdateFiles().m_fileList);
    if (!problem) return false;
    const std::string message = FatListProblemMessage(*problem);
    LogBoth("SD 카드(FAT32)에 저장할 수 없는 파일: " + problem->path);
    ShowMessage(message.c_str(), nullptr, MB_OK);
    onCopyFinish();
    return true;
}

// The format erases the card: a card whose whole capacity cannot take the list, with
// FAT32's own tables and clusters, is refused before that. True when refused.
bool DLG_CAR_INFO::RefuseCardTooSmallToFormat(const platform::Volume& volume) {
    const std::optional<platform::VolumeSpace> space = platform::QueryVolumeSpace(volume);
    if (!space) {
        ShowMessage(kCardUnreadableMessage, nullptr, MB_OK);
        RetryCardPhase();
        return true;
    }
    const std::vector<UpdateFileEntry>& files = UpdateFiles().m_fileList;
    if (FitsOnFormattedCard(files, space->totalBytes)) return false;
    const std::string message = CardCapacityMessage(Fat32BytesNeeded(files, space->totalBytes), space->totalBytes);
    LogBoth(message);
    ShowMessage(message.c_str(), nullptr, MB_OK);
    RetryCardPhase();
    onCopyFinish();
    return true;
}

// A failed format or delete: "재시도" with the actions shown, and the next press runs
// the card phase again.
void DLG_CAR_INFO::RetryCardPhase() {
    SetStartButtonRetry(true);
    ShowActions(true);
    m_machine.Handle(UpdateEvent::CardPhaseFailed);
}

void DLG_CAR_INFO::onFormatStart() {
    if (!CardPresent()) {
        onCopyFinish();
        return;
    }
    LogBoth("onFormatStart()");
    if (RefuseListTheCardCannotHold()) return;
    // The card the user chose is the one checked, formatted and written.
    const std::string root = CardRoot();
    const std::optional<platform::Volume> volume = platform::VolumeOfPath(root);
    const std::string fileSystem = volume ? volume->fileSystem : std::string();
    platform::DebugOutput((fileSystem + "\n").c_str());
    if (fileSystem != "FAT32") {
        ShowMessage(kNotFat32Message, nullptr, MB_OK);
        onCopyFinish();
        return;
    }
    if (RefuseCardTooSmallToFormat(*volume)) return;
    m_formattedCard = *volume;
    LogBoth("다운로드가 완료된 상태. 포맷 시작.");
    m_machine.Handle(UpdateEvent::FormatBegins);
    RememberCardWrite(root);
    ShowWaitOverlay();
    SetWaitText(WaitText("포맷", root).c_str(), 0);
    const bool started = m_jobs.format.Start(platform::WindowHost::Current(), nullptr, [this, root](const JobContext& job) -> std::function<void()> {
        if (job.stop.StopRequested()) return nullptr;
        const bool formatted = RunFormatJob(root);
        return [this, formatted] { OnFormatWorkerDone(formatted); };
    });
    if (!started) OnFormatWorkerDone(false);
}

void DLG_CAR_INFO::OnFormatWorkerDone(bool formatted) {
    AssertThread(ThreadRole::Ui, __func__);
    CloseWaitOverlay();
    LogJobCompletion(CURRENT_STATE_FORMAT_END);
    onFormatEnd(formatted);
}

void DLG_CAR_INFO::onFormatEnd(bool formatted) {
    LogBoth("onFormatEnd()");
    CloseWaitOverlay();
    RedrawNow();
    m_machine.Handle(UpdateEvent::FormatEnded);
    m_driveCount = ScanRemovableDrives();
    if (formatted) {
        const std::optional<platform::Volume> card = FindFormattedCard(platform::ListVolumes(), m_formattedCard);
        if (card) FollowFormattedCard(card->root);
        const std::string problem = FormattedCardProblem(card);
        if (problem.empty()) {
            onCopyStart();
            return;
        }
        LogBoth(problem);
    }
    ShowMessage(kFormatFailedMessage, "포맷", MB_OK);
    RetryCardPhase();
}

// The card came back from its format at `root`: every phase after it works there.
void DLG_CAR_INFO::FollowFormattedCard(const std::string& root) {
    const std::string before = m_formattedCard.root;
    if (root == before) return;
    LogBoth("포맷 후 SD 카드 경로 변경: " + before + " -> " + root);
    RememberCardWrite(root);
    AppContext& context = *GetAppContext();
    CopyText(context.m_naviPath, root);
    if (platform::WithTrailingSlash(context.m_selectedDrive) == before) CopyText(context.m_selectedDrive, root);
}

// From here until its version files are written the card names no vehicle; the record
// lets the next start find the update again.
void DLG_CAR_INFO::RememberCardWrite(const std::string& root) {
    if (!RememberCardUpdate(root, m_modelCode, GetAppContext()->m_submodelCode))
        LogBoth("업데이트 기록을 남기지 못함: " + UnfinishedCardUpdateFile());
}

void DLG_CAR_INFO::onSDCardDropStart() {
    if (!CardPresent()) {
        onCopyFinish();
        return;
    }
    LogBoth("onSDCardDropStart()");
    if (RefuseListTheCardCannotHold()) return;
    const std::string root = CardRoot();
    const CUpdateFileList& list = UpdateFiles();
    SdDeleteParams params;
    params.root = root;
    params.paths.assign(list.m_setSDcardPathDel.begin(), list.m_setSDcardPathDel.end());
    // What the clean-up deletes makes room too; it is sized only when the free space
    // alone is short.
    std::uint64_t needed = list.m_totalBytes;
    if (!CheckFreeDiskSpace(root, needed)) needed = BytesMissingAfterCleanup(needed, 0, DeletableBytes(root, params.paths));
    if (!CheckFreeDiskSpace(root, needed)) {
        ShowMessage(kCardTooSmallMessage, nullptr, MB_OK);
        RetryCardPhase();
        onCopyFinish();
        return;
    }
    m_machine.Handle(UpdateEvent::DeleteBegins);
    RememberCardWrite(root);
    ShowWaitOverlay();
    SetWaitText(WaitText("삭제", root).c_str(), 0);
    params.listBytes = list.m_totalBytes;
    const bool started = m_jobs.cardDelete.Start(platform::WindowHost::Current(), nullptr, [this, params](const JobContext& job) -> std::function<void()> {
        if (job.stop.StopRequested()) return nullptr;
        const int result = RunCardDeleteJob(params);
        return [this, result] { OnDeleteWorkerDone(result); };
    });
    if (!started) OnDeleteWorkerDone(kSdSpaceUnreadable);
}

void DLG_CAR_INFO::OnDeleteWorkerDone(int result) {
    AssertThread(ThreadRole::Ui, __func__);
    CloseWaitOverlay();
    LogJobCompletion(CURRENT_STATE_SDCARD_DROP_END);
    onSDCardDropEnd(result);
}

void DLG_CAR_INFO::onSDCardDropEnd(int result) {
    LogBoth("onSDCardDropEnd()");
    CloseWaitOverlay();
    RedrawNow();
    if (result == kSdDeleted) {
        m_machine.Handle(UpdateEvent::DeleteEnded);
        onCopyStart();
        return;
    }
    ShowMessage(result == kSdSpaceUnreadable ? kCardUnreadableMessage : kCardTooSmallAfterDeleteMessage, nullptr, MB_OK);
    RetryCardPhase();
}

void DLG_CAR_INFO::onCopyStart() {
    LogBoth("onCopyStart()");
    m_machine.Handle(UpdateEvent::CopyBegins);
    AppContext& context = *GetAppContext();
    platform::CreateFolders(ModelFolderPath());
    const std::string root = CardRoot();
    if (context.m_naviPath[0] == '\0') CopyText(context.m_naviPath, root);
    const CUpdateFileList& list = UpdateFiles();
    if (list.m_fileList.empty()) {
        // Nothing to put on the card: the update ends without claiming a copy.
        LogBoth("업데이트 파일 목록이 비어 있음.");
        onCopyFinish();
        return;
    }
    CopyWorkerParams params;
    params.files = list.m_fileList;
    params.sourceFolder = ModelFolderPath();
    params.destinationRoot = root;
    params.naviSubPath = context.m_naviSubPath;
    params.fileDelayMs = CopyFileDelayFromEnvironment();
    params.deleteMarkers = GetUpdateScreenLinks().deleteVersionFiles;
    params.writeMarkers = GetUpdateScreenLinks().writeVersionFiles;
    params.eject = [](const std::string& card) {
        const std::optional<platform::Volume> volume = platform::VolumeOfPath(card);
        return volume && platform::EjectVolume(*volume);
    };
    // The screen stops its jobs before it goes, which drops their events and completions.
    auto toScreen = [this](int type, std::uint32_t a, std::uint32_t b, const std::string& text) {
        OnCopyWorkerEvent(type, a, b, text);
    };
    const bool started = m_jobs.copy.Start(
        platform::WindowHost::Current(), toScreen,
        [this, params = std::move(params)](const JobContext& job) mutable -> std::function<void()> {
            params.stop = job.stop;
            params.send = [&job](int type, std::uint32_t a, std::uint32_t b, const std::string& text) {
                job.Send(type, a, b, text);
            };
            const CopyWorkerResult result = RunCopyWorker(params);
            if (result.stopped) return nullptr;
            return [this, result] { OnCopyWorkerDone(result); };
        });
    if (!started) {
        CopyWorkerResult failed;
        failed.failed = static_cast<int>(list.m_fileList.size());
        OnCopyWorkerDone(failed);
    }
}

void DLG_CAR_INFO::OnCopyWorkerDone(const CopyWorkerResult& result) {
    AssertThread(ThreadRole::Ui, __func__);
    if (result.rootMissing) {
        m_messageShowing = true;
        SystemMessageBox(kCardRootMissingMessage, "노르베일", MB_OK);
        m_messageShowing = false;
    }
    m_machine.TakeCopyResult(result, static_cast<int>(UpdateFiles().m_fileList.size()));
    if (result.Good()) ForgetCardUpdate();
    if (!m_machine.Outcome().verified) LogBoth("SD 카드 복사 실패. 실패한 파일: " + std::to_string(result.failed));
    // The copy has ended, then the update finishes: both steps run, in this order.
    LogJobCompletion(CURRENT_STATE_COPY_END);
    onCopyEnd();
    LogJobCompletion(CURRENT_STATE_COPY_FINISH);
    onCopyFinish();
}

void DLG_CAR_INFO::OnCopyWorkerEvent(int type, std::uint32_t a, std::uint32_t b, const std::string& text) {
    AssertThread(ThreadRole::Ui, __func__);
    Invalidate();  // every event moves the copy's progress or its state
    const std::string line = m_machine.TakeCopyEvent(type, a, b, text);
    if (!line.empty()) LogBoth(line);
}

void DLG_CAR_INFO::onCopyEnd() {
    LogBoth("onCopyEnd()");
    if (GetWaitOverlay()) CloseWaitOverlay();
    m_machine.Handle(UpdateEvent::CopyEnded);
}

void DLG_CAR_INFO::onCopyFinish() {
    LogBoth("onCopyFinish()");
    GetAppContext()->m_updateEndTime = GetTimeString(false);
    if (m_machine.Outcome().CardUpdated()) {
        ShowMessage(kCopyDoneMessage, "노르베일", MB_ICONERROR);
        m_machine.Handle(UpdateEvent::CopyFinished);
    }
    OpenFinalScreen();
}
