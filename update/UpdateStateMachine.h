#pragma once
#include <cstdint>
#include <string>

#include "update/DownloadProgress.h"
#include "update/UpdateOutcome.h"
#include "update/UpdateState.h"

struct CopyWorkerResult;

// What happens to an update, as the update screen tells its state machine.
enum class UpdateEvent {
    ListFetchBegins,    // the start button, or the retry of failed files after the list fetch again
    ListFetchFailed,
    ListsFetched,
    DownloadBegins,     // a download worker starts, first or after a pause
    NoRoomToDownload,   // the download folder's disk is too full
    DownloadPaused,     // the pause button, the downloader's own pause, a worker that left early or never started
    RetryFailedFiles,   // the list ended with failed files and the user retries them
    DownloadEnded,      // every file handled (or none to download); also the card phase's retry
    FormatBegins,
    FormatEnded,        // the format job finished, well or not
    DeleteBegins,
    DeleteEnded,        // the delete job deleted the old data
    CardPhaseFailed,    // a format or delete that failed, or a card refused: "재시도"
    CopyBegins,
    CopyEnded,          // the copy job finished
    CopyFinished,       // the card holds the new update, checked
};

// The one owner of an update's state: the state of the table below, the download's and
// the copy's counters, and the outcome handed to the final screen. It lives on the UI
// thread; jobs reach it only through the events the UI thread hands it.
//
//  from                          event              to
//  READY                         ListFetchBegins    GET_MODEL_INFO
//  GET_MODEL_INFO                ListFetchFailed    READY
//  GET_MODEL_INFO                ListsFetched       GET_MODEL_INFO_END
//  GET_MODEL_INFO_END            DownloadBegins     DOWNLOAD_START
//  DOWNLOAD_PAUSE                DownloadBegins     DOWNLOAD_RESUME
//  GET_MODEL_INFO_END            NoRoomToDownload   READY
//  DOWNLOAD_PAUSE                NoRoomToDownload   DOWNLOAD_PAUSE
//  DOWNLOAD_START/RESUME/PAUSE   DownloadPaused     DOWNLOAD_PAUSE
//  DOWNLOAD_START/RESUME/PAUSE   RetryFailedFiles   READY
//  GET_MODEL_INFO_END, DOWNLOAD_START/RESUME/PAUSE/END
//                                DownloadEnded      DOWNLOAD_END
//  DOWNLOAD_END                  FormatBegins       FORMAT_START
//  FORMAT_START                  FormatEnded        FORMAT_END
//  DOWNLOAD_END                  DeleteBegins       SDCARD_DROP_START
//  SDCARD_DROP_START             DeleteEnded        SDCARD_DROP_END
//  DOWNLOAD_END, FORMAT_END, SDCARD_DROP_START/END
//                                CardPhaseFailed    DOWNLOAD_END
//  FORMAT_END, SDCARD_DROP_END   CopyBegins         COPY_START
//  COPY_START                    CopyEnded          COPY_END
//  COPY_END                      CopyFinished       COPY_FINISH
//
// A pause that meets the end of the list is not a fault: the worker's last events may
// already be on their way when the pause is pressed, so the end and the retry are also
// taken in DOWNLOAD_PAUSE. Any other pair is a fault of the caller and ends the program.
class UpdateStateMachine {
public:
    UpdateState State() const { return m_currentState; }
    // Makes the transition of the table, writes the new state's log line and does what
    // the event means to the counters: a pause marks where the download stood, a
    // (re)started download counts anew, the download's end forgets the current file, a
    // new list fetch forgets the earlier download's events, the copy counts from nothing.
    void Handle(UpdateEvent event);
    // The state `event` leads to from `from`, or `from` itself with `known` false when the
    // table has no such pair.
    static UpdateState Next(UpdateState from, UpdateEvent event, bool& known);

    // A download event on the UI thread (codes in service/DownloadEvents.h): the counters
    // and the last event. Returns the log line of a failed file (empty otherwise).
    std::string TakeDownloadEvent(int code, std::uint32_t a, std::uint32_t b, const std::string& text,
                                  std::uint64_t nowMs);
    // A copy event on the UI thread (update/CopyEvents.h): the copy's counters and the last
    // event. Returns the log line of a finished file (empty otherwise).
    std::string TakeCopyEvent(int type, std::uint32_t a, std::uint32_t b, const std::string& text);

    // The list's totals, taken when a download (re)starts.
    void TakeListTotals(const DownloadProgress& totals);
    // The download has ended: the outcome begins (`cardPresent`: a card is there now,
    // whatever the copy's eject does to its mount later; without one the download's
    // failed files are the outcome's).
    void BeginOutcome(bool cardPresent);
    // The copy job's result over a list of `listFiles`.
    void TakeCopyResult(const CopyWorkerResult& result, int listFiles);

    const DownloadProgress& Progress() const { return m_progress; }
    const UpdateOutcome& Outcome() const { return m_outcome; }
    int LastWorkerEvent() const { return m_lastWorkerEvent; }

    // The copy's figures: bytes of the current file and its size, bytes over all files,
    // files copied with the right size, the read-back's percent (-1 before it begins).
    std::uint64_t CopyCurBytes() const { return m_copyCurBytes; }
    std::uint64_t CopyCurSize() const { return m_copyCurSize; }
    std::uint64_t CopyTotalBytes() const { return m_copyTotalBytes; }
    int CopiedCount() const { return m_copiedCount; }
    int VerifyPercent() const { return m_verifyPercent; }

private:
    UpdateState m_currentState = CURRENT_STATE_READY;
    int m_lastWorkerEvent = 0;
    DownloadProgress m_progress;
    std::uint64_t m_copyCurBytes = 0, m_copyCurSize = 0, m_copyTotalBytes = 0, m_copyPrevBytes = 0;
    int m_copiedCount = 0;
    int m_verifyPercent = -1;
    UpdateOutcome m_outcome;
};
