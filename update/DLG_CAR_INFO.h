#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "frame/DLG_BASE.h"
#include "frame/DriveWatch.h"
#include "platform/Volume.h"
#include "uikit/KeyboardFocus.h"
#include "uikit/UICC.h"
#include "uikit/XBMP.h"
#include "update/DownloadProgress.h"
#include "update/DownloadWorker.h"
#include "update/ModelInfoOperations.h"
#include "update/UpdateJobs.h"
#include "update/UpdateStateMachine.h"

class XDC;
struct CopyWorkerResult;

// The update screen: lifecycle, input and drawing of the update of one vehicle. The
// update's state, counters and outcome belong to its state machine (UpdateStateMachine,
// with the table of transitions); the screen turns presses and the jobs' events and
// completions into its events, and does what each state asks: it fetches the file
// lists, downloads what is missing into the download folder on a job, then (with a
// card) formats the card or deletes its old data and copies the new files, and hands
// the outcome to the final screen. Without a card it only downloads. Jobs reach it only
// on the UI thread: their events in the order sent, their completions as they arrive.
class DLG_CAR_INFO : public DLG_BASE {
public:
    enum : int {
        kStartButton = 1000,
        kFormatOffButton = 1002,
        kFormatOnButton = 1003,
        kMinimizeButton = 1005,
        kCloseButton = 1006,
        kHomeButton = 1007,
        kFolderButton = 1008,
        kBackButton = 1009,
    };

    DLG_CAR_INFO();
    ~DLG_CAR_INFO() override;

    int OnCreate() override;
    void OnDestroy() override;
    // Reads the machine and the widgets; changes nothing.
    void Draw() override;
    int OnCommand(int id, int code, std::intptr_t param) override;
    void OnTick() override;
    int OnMouseDown(int x, int y, unsigned flags) override;
    int OnMouseUp(int x, int y, unsigned flags) override;
    // Tab, Space and Enter (see KeyboardFocus); Enter presses the start button.
    int OnKeyDown(int key) override;
    // During the card phases closing the window asks the phase's question, which says
    // the card will not be usable; elsewhere the main window's close applies.
    int OnWindowClose() override;

    const UpdateStateMachine& Machine() const { return m_machine; }
    UpdateState GetUpdateState() const { return m_machine.State(); }
    // Free space available to the user at `path` is at least `bytes`.
    virtual bool CheckFreeDiskSpace(const std::string& path, std::uint64_t bytes);
    // The server's version and the download folder's (see update data); the result is
    // not used by the screen.
    virtual int LoadVersionInfo();
    // What fetches both file lists on the list job's thread: (update id, token) -> lists.
    // It must not reach the screen (it may outlive it).
    using ListFetcher = std::function<FetchedLists(const std::string& updateId, std::string token)>;
    // The fetched lists, on the UI thread: -1 on failure, 1 when some file needs
    // downloading, 0 if none.
    void OnListsFetched(FetchedLists lists);
    // A download event, on the UI thread in the order the worker sent it.
    void OnDownloadEvent(int code, std::uint32_t a, std::uint32_t b, const std::string& text);
    // The copy job's event as it arrives, on the UI thread in the order sent.
    void OnCopyWorkerEvent(int type, std::uint32_t a, std::uint32_t b, const std::string& text);
    // The download worker left before the end of its list with the downloader's result
    // (0: a pause between files).
    void OnWorkerLeft(int result);

    bool CardPresent() const;
    bool FormatSelected() const;
    // The download folder with the model folder.
    std::string ModelFolderPath() const;
    // The label of the start button now.
    std::string StartButtonLabel() const;
    // The keyboard's focus stop (see KeyboardFocus), -1 without one.
    int FocusedStop() const { return m_keys.FocusedStop(); }

    UICC m_actionCc;
    UICC m_toggleCc;
    UICC m_titleCc;

    // The update's jobs (the download, the format, the delete, the copy).
    UpdateJobs& Jobs() { return m_jobs; }

protected:
    // Starts the download worker over the lists into `folder`; false when none started.
    virtual bool StartDownload(const std::string& folder);
    // Starts `body` as the download job, its events going to this screen; a pause between
    // files reaches the screen as OnWorkerLeft(0).
    bool StartDownloadJob(std::function<DownloadWorkerEnd(const JobContext&)> body);
    // The server's list fetch (with the program's wait, which ends at the job's stop).
    virtual ListFetcher MakeListFetcher() const;
    // Takes the fetched lists into the file list: -1 on failure (after its message), 1
    // when some file needs downloading, 0 if none.
    virtual int TakeLists(FetchedLists lists);
    // The list's totals for the progress (entries, bytes, what is already there).
    virtual DownloadProgress ListTotals() const;
    // The state machine itself, for a scripted screen that poses a state without its jobs
    // (the tests' pictures of the copy).
    UpdateStateMachine& ScriptedMachine() { return m_machine; }

private:
    int OnStartButton();
    int onGetModelInfoStart();
    int onGetModelInfoEnd();
    int onDownloadStart();
    void onDownloadEnd();
    // The card phases (update/CardPhases.cpp): formatting or deleting the old data, then copying.
    void onSDCardDropStart();
    void onSDCardDropEnd(int result);
    void onFormatStart();
    void onFormatEnd(bool formatted);
    void onCopyStart();
    void onCopyEnd();
    void onCopyFinish();
    // The log lines of a job's completion that asks for the state `ended`; the completion
    // is handled at once, on the UI thread.
    void LogJobCompletion(UpdateState ended);

    void SetStartButtonPause(bool enable);
    void SetStartButtonResume(bool enable);
    void SetStartButtonRetry(bool enable);
    void ShowActions(bool on);
    bool RefuseListTheCardCannotHold();
    bool RefuseCardTooSmallToFormat(const platform::Volume& volume);
    void RetryCardPhase();
    void OnFormatWorkerDone(bool formatted);
    void FollowFormattedCard(const std::string& root);
    void RememberCardWrite(const std::string& root);
    void OnDeleteWorkerDone(int result);
    void OnCopyWorkerDone(const CopyWorkerResult& result);

    void CreateButtons();
    void BuildFormatToggle();
    void LoadImages();
    void ReleaseImages();
    // Shows a message box from a failure handler; the busy animation rests meanwhile.
    int ShowMessage(const char* text, const char* caption, unsigned type);
    bool CardIsUpToDate() const;
    void EndProgramUpToDate();
    void ChooseDownloadFolder();
    void OnAllHandled();
    void GoBack();
    void GoHome();
    // The exit question of the state, then the exit with the cancellation report.
    void AskExit();
    void OpenFinalScreen();
    void DisableSideButtons();
    void EnableSideButtons();
    // The busy animation moves on one picture, in the states that show it.
    void AdvanceBusy();
    bool BusyShown() const;
    // Shown and moving: a paused download shows the animation standing still.
    bool BusyMoves() const;
    void DrawPanel(XDC* dc);
    void DrawPicture(XDC* dc);
    void DrawProgress(XDC* dc);
    void DrawBusy(XDC* dc);

    UpdateStateMachine m_machine;
    std::string m_modelFolder;
    std::string m_modelCode, m_modelName, m_submodelName;
    XBMP* m_picture = nullptr;  // the model table's picture of the vehicle
    bool m_messageShowing = false;
    int m_busyFrame = 0;
    int m_driveCount = 0;
    DriveWatch m_driveWatch;  // the drives are scanned again when the volumes change
    UpdateState m_tickedState = CURRENT_STATE_READY;  // the state at the last tick
    platform::Volume m_formattedCard;  // the card as it was when its format began
    KeyboardFocus m_keys;
    ModelInfoOperations m_modelInfo;
    XBMP m_busy;
    XBMP m_titleImages[3];
    XBMP m_actionImages[3];
    XBMP m_checkImage;
    // Last, so that the jobs are stopped before anything they report to goes.
    UpdateJobs m_jobs;
};

// The update screen now open, or null (UI thread only).
extern DLG_CAR_INFO* g_pUpdateScreen;

// Creates the update screen at its first showing (it then becomes the home screen),
// opens and activates it.
void ShowUpdateScreen();

inline constexpr const char* kUpToDateMessage = "SD 카드의 지도는 이미 최신 데이터로 업데이트 되었습니다.";
inline constexpr const char* kFormatWarning = "SD 카드의 저장된 데이터가 모두 삭제됩니다.\n\n계속 진행하시겠습니까?";
inline constexpr const char* kNoSpaceMessage = "다운로드 받을 로컬 디스크의 남은 용량이 부족합니다.";
inline constexpr const char* kFixedDiskOnlyMessage =
    "하드디스크에만 다운로드 위치를 지정할 수 있습니다.\n\n다운로드 위치를 다시 선택해 주시기 바랍니다.";
inline constexpr const char* kRetryQuestion =
    "다운로드에 실패한 파일이 존재합니다. \n해당 파일에 대하여 다시 다운로드를 진행하시겠습니까?";
inline constexpr const char* kNotFoundMessage = "파일 다운로드에 실패하였습니다. (HTTP 404 ERROR)\n\n잠시후에 다시 시도해 주세요.";
inline constexpr const char* kDownloadFailedMessage = "파일 다운로드에 실패하였습니다.\n\n잠시후에 다시 시도해 주세요.";
inline constexpr const char* kWaitListTitle = "파일정보를 내려받는 중입니다.";
inline constexpr const char* kWaitListDetail = "잠시만 기다려 주십시오.";
inline constexpr const char* kNotFat32Message =
    "지원하지 않는 이동식 저장매체입니다.\nFAT32 파일 시스템으로 포맷이 가능한지 확인해 주세요.";
inline constexpr const char* kFormatFailedMessage = "FAT32 포맷을 하는 데 실패하였습니다. \nSD카드를 확인해 주세요.";
inline constexpr const char* kCardTooSmallMessage = "업데이트 할 SD 카드 디스크의 남은 용량이 부족합니다.";
inline constexpr const char* kCardTooSmallAfterDeleteMessage = "업데이트 할 SD 카드 디스크의 남은 용량이 부족합니다. [2]";
inline constexpr const char* kCardUnreadableMessage = "업데이트 할 SD 카드를 읽는데 실패했습니다.";
inline constexpr const char* kCardRootMissingMessage =
    "설치파일을 찾을수 없습니다.\nSD카드 및 설치 장치를 확인해 주시기 바랍니다.";
inline constexpr const char* kCopyDoneMessage = "SD 카드 복사 완료.";
inline constexpr const char* kUserCancelReport = "The user canceled the download.";
