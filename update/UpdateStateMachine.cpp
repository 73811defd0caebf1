/*
 * Drives the update screen through a fixed transition table and keeps the counters its drawing
 * reads. Handle looks up the row for the current state and the event and requires that it exists.
 * It then resets the counters the event starts afresh, and sets and logs the new state.
 * TakeDownloadEvent and TakeCopyEvent fold the workers' events into the download progress and the
 * copy counters, and return a log text when a file or the copy ends. BeginOutcome and
 * TakeCopyResult build the outcome, each required to run in its own state.
 */
#include "update/UpdateStateMachine.h"

#include "frame/Invariant.h"
#include "frame/Log.h"
#include "update/CopyEvents.h"
#include "update/CopyWorker.h"

namespace {

using E = UpdateEvent;

// One row: the event taken in `from` leads to `to`. A pair with no row is an event the state does
// not take.
struct Transition {
    UpdateState from;
    UpdateEvent event;
    UpdateState to;
};

// The table beside the class in UpdateStateMachine.h, row by row.
constexpr Transition kTransitions[] = {
    {CURRENT_STATE_READY, E::ListFetchBegins, CURRENT_STATE_GET_MODEL_INFO},
    {CURRENT_STATE_GET_MODEL_INFO, E::ListFetchFailed, CURRENT_STATE_READY},
    {CURRENT_STATE_GET_MODEL_INFO, E::ListsFetched, CURRENT_STATE_GET_MODEL_INFO_END},
    {CURRENT_STATE_GET_MODEL_INFO_END, E::DownloadBegins, CURRENT_STATE_DOWNLOAD_START},
    {CURRENT_STATE_DOWNLOAD_PAUSE, E::DownloadBegins, CURRENT_STATE_DOWNLOAD_RESUME},
    {CURRENT_STATE_GET_MODEL_INFO_END, E::NoRoomToDownload, CURRENT_STATE_READY},
    {CURRENT_STATE_DOWNLOAD_PAUSE, E::NoRoomToDownload, CURRENT_STATE_DOWNLOAD_PAUSE},
    {CURRENT_STATE_DOWNLOAD_START, E::DownloadPaused, CURRENT_STATE_DOWNLOAD_PAUSE},
    {CURRENT_STATE_DOWNLOAD_RESUME, E::DownloadPaused, CURRENT_STATE_DOWNLOAD_PAUSE},
    {CURRENT_STATE_DOWNLOAD_PAUSE, E::DownloadPaused, CURRENT_STATE_DOWNLOAD_PAUSE},
    {CURRENT_STATE_DOWNLOAD_START, E::RetryFailedFiles, CURRENT_STATE_READY},
    {CURRENT_STATE_DOWNLOAD_RESUME, E::RetryFailedFiles, CURRENT_STATE_READY},
    {CURRENT_STATE_DOWNLOAD_PAUSE, E::RetryFailedFiles, CURRENT_STATE_READY},
    {CURRENT_STATE_GET_MODEL_INFO_END, E::DownloadEnded, CURRENT_STATE_DOWNLOAD_END},
    {CURRENT_STATE_DOWNLOAD_START, E::DownloadEnded, CURRENT_STATE_DOWNLOAD_END},
    {CURRENT_STATE_DOWNLOAD_RESUME, E::DownloadEnded, CURRENT_STATE_DOWNLOAD_END},
    {CURRENT_STATE_DOWNLOAD_PAUSE, E::DownloadEnded, CURRENT_STATE_DOWNLOAD_END},
    {CURRENT_STATE_DOWNLOAD_END, E::DownloadEnded, CURRENT_STATE_DOWNLOAD_END},
    {CURRENT_STATE_DOWNLOAD_END, E::FormatBegins, CURRENT_STATE_FORMAT_START},
    {CURRENT_STATE_FORMAT_START, E::FormatEnded, CURRENT_STATE_FORMAT_END},
    {CURRENT_STATE_DOWNLOAD_END, E::DeleteBegins, CURRENT_STATE_SDCARD_DROP_START},
    {CURRENT_STATE_SDCARD_DROP_START, E::DeleteEnded, CURRENT_STATE_SDCARD_DROP_END},
    {CURRENT_STATE_DOWNLOAD_END, E::CardPhaseFailed, CURRENT_STATE_DOWNLOAD_END},
    {CURRENT_STATE_FORMAT_END, E::CardPhaseFailed, CURRENT_STATE_DOWNLOAD_END},
    {CURRENT_STATE_SDCARD_DROP_START, E::CardPhaseFailed, CURRENT_STATE_DOWNLOAD_END},
    {CURRENT_STATE_SDCARD_DROP_END, E::CardPhaseFailed, CURRENT_STATE_DOWNLOAD_END},
    {CURRENT_STATE_FORMAT_END, E::CopyBegins, CURRENT_STATE_COPY_START},
    {CURRENT_STATE_SDCARD_DROP_END, E::CopyBegins, CURRENT_STATE_COPY_START},
    {CURRENT_STATE_COPY_START, E::CopyEnded, CURRENT_STATE_COPY_END},
    {CURRENT_STATE_COPY_END, E::CopyFinished, CURRENT_STATE_COPY_FINISH},
};

// Joins two 32-bit event words, with a as the low word and b as the high word: a = 16, b = 1 gives
// 4294967312.
std::uint64_t Wide(std::uint32_t a, std::uint32_t b) { return static_cast<std::uint64_t>(b) << 32 | a; }

}  // namespace

// Scans the table in order; every (from, event) pair has at most one row. For example,
// DownloadPaused in DOWNLOAD_START gives DOWNLOAD_PAUSE. CopyBegins in READY has no row, so
// `known` is false and the state is returned unchanged.
UpdateState UpdateStateMachine::Next(UpdateState from, UpdateEvent event, bool& known) {
    for (const Transition& t : kTransitions)
        if (t.from == from && t.event == event) {
            known = true;
            return t.to;
        }
    known = false;
    return from;
}

void UpdateStateMachine::Handle(UpdateEvent event) {
    AssertThread(ThreadRole::Ui, __func__);
    bool known = false;
    // The state before the event is kept because DownloadPaused marks the pause only when coming
    // from a state other than pause.
    const UpdateState from = m_currentState;
    const UpdateState to = Next(from, event, known);
    // The check runs before any counter is reset; for an unknown pair `to` equals `from`.
    Require(known, "an update event the state does not take", __func__);
    switch (event) {
        case E::ListFetchBegins: m_lastWorkerEvent = 0; break;
        case E::DownloadBegins: m_progress.ResetCounters(); break;
        case E::DownloadPaused:
            // A repeated pause while already paused does not mark the pause a second time.
            if (from != CURRENT_STATE_DOWNLOAD_PAUSE) m_progress.MarkPause();
            break;
        case E::RetryFailedFiles:
            // A retry drops the failed-file list and the last worker event, so the bars draw their
            // background again.
            m_progress.failedFiles.clear();
            m_lastWorkerEvent = 0;
            break;
        case E::DownloadEnded: m_progress.ClearCurrentFile(); break;
        case E::CopyBegins:
            // Each copy starts its counters afresh. A read-back percent of -1 keeps the drawing on
            // the copy text until the read-back reports.
            m_copyCurBytes = m_copyCurSize = m_copyTotalBytes = m_copyPrevBytes = 0;
            m_copiedCount = 0;
            m_verifyPercent = -1;
            break;
        default: break;
    }
    // The state changes only after the resets, and the log line written is the new state's; states
    // without a line log nothing.
    m_currentState = to;
    if (const char* line = UpdateStateLogLine(to)) LogBoth(line);
}

std::string UpdateStateMachine::TakeDownloadEvent(int code, std::uint32_t a, std::uint32_t b,
                                                  const std::string& text, std::uint64_t nowMs) {
    // Every download event, known or not, becomes the last worker event that the drawing checks.
    m_lastWorkerEvent = code;
    switch (code) {
        // Sizes and offsets arrive split into two 32-bit words and are joined by Wide.
        case kEventFileStart: m_progress.OnFileStart(Wide(a, b)); break;
        // The worker names the file whose bytes it found on disk; the downloader's blocks come without a name.
        case kEventBytes: m_progress.OnBytes(a, nowMs, !text.empty()); break;
        case kEventFileProgress: m_progress.OnFileProgress(text.c_str(), Wide(a, b)); break;
        case kEventResume: m_progress.MarkResume(); break;
        case kEventResumeOffset: m_progress.OnResumeOffset(Wide(a, b)); break;
        // Only a finished file yields a log text; every other download event returns empty.
        case kEventFileDone: return m_progress.OnFileDone(a, b, text.c_str());
        default: break;
    }
    return {};
}

std::string UpdateStateMachine::TakeCopyEvent(int type, std::uint32_t a, std::uint32_t b, const std::string& text) {
    const std::uint64_t value = Wide(a, b);
    switch (type) {
        case kCopyEventBytes:
            m_copyCurBytes = value;
            // Byte events carry the file's running count and may fold to the newest, so the total
            // grows by the difference from the previous value. For example, 4096 then 12288 adds
            // 4096 and then 8192. A 0 adds nothing and resets the previous value.
            if (value != 0) m_copyTotalBytes += value - m_copyPrevBytes;
            m_copyPrevBytes = value;
            break;
        case kCopyEventFileSize:
            // The next file's size: its bytes count from 0.
            m_copyCurSize = value;
            m_copyPrevBytes = 0;
            return {};
        case kCopyEventVerify: m_verifyPercent = static_cast<int>(a); return {};
        case kCopyEventNextFile:
            if (!text.empty()) {
                const std::size_t slash = text.find_last_of("/\\");
                m_progress.curFileName = slash == std::string::npos ? text : text.substr(slash + 1);
            }
            break;
        case kCopyEventFileDone:
            // A value of 0 reports a failed file; only files that succeed raise the copied count.
            m_copyCurBytes = 0;
            m_lastWorkerEvent = type;
            if (value == 0) return text + " 복사실패.";
            ++m_copiedCount;
            return text + " 복사완료.";
        case kCopyEventEnd: m_lastWorkerEvent = type; return "업데이트 완료.";
        default: break;
    }
    // Byte, next-file and unknown events set the last worker event here; file-size and verify
    // events return earlier and leave it unchanged.
    m_lastWorkerEvent = type;
    return {};
}

// Takes only the list's six totals; the other progress fields keep their values.
void UpdateStateMachine::TakeListTotals(const DownloadProgress& totals) {
    m_progress.fileCount = totals.fileCount;
    m_progress.downloadCount = totals.downloadCount;
    m_progress.totalBytes = totals.totalBytes;
    m_progress.completeCount = totals.completeCount;
    m_progress.completeBytes = totals.completeBytes;
    m_progress.partialBytes = totals.partialBytes;
}

void UpdateStateMachine::BeginOutcome(bool cardPresent) {
    // The outcome is started at the download's end, before the card phases, so a card the copy
    // unmounts later still counts as present.
    Require(m_currentState == CURRENT_STATE_DOWNLOAD_END, "the outcome begins at the download's end", __func__);
    m_outcome = UpdateOutcome{};
    m_outcome.cardPresent = cardPresent;
    // With no card, the failures reported are the download's; with a card, TakeCopyResult later
    // sets failedFiles from the copy.
    if (!cardPresent) m_outcome.failedFiles = m_progress.FailedCount();
}

void UpdateStateMachine::TakeCopyResult(const CopyWorkerResult& result, int listFiles) {
    // The result is taken only while still in COPY_START, before CopyEnded moves the state on.
    Require(m_currentState == CURRENT_STATE_COPY_START, "a copy result while copying", __func__);
    ::TakeCopyResult(m_outcome, result, listFiles);
}
