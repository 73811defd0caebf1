#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "service/ServerAnswers.h"

class CUpdateFileList;

// What the update operations need from whoever runs them. Empty members take the
// program's own: the server calls of service/ServerApi.h, SkinMessageBox, and
// WaitBeforeRetry (update/RetryWait.h).
struct ModelInfoServices {
    // The file list call: type 1 map, 0 firmware. Both calls leave a renewed session's
    // token in `token` (the context's `m_accessToken`).
    std::function<std::string(int type, const std::string& updateId, std::string& token)> fileList;
    // The latest-version call.
    std::function<std::string(const std::string& model, const std::string& submodel, std::string& token)> versionNew;
    // A message box: (text, caption, style) -> the button pressed.
    std::function<int(const char* text, const char* caption, unsigned style)> messageBox;
    // The pause between two list attempts; false when the caller must stop (the
    // operation then ends without a message).
    std::function<bool(int milliseconds)> wait;
};

// Both file lists as the server gave them, or where their fetch ended.
struct FetchedLists {
    enum class Result { Got, MapFailed, FirmwareFailed, Stopped };
    Result result = Result::Stopped;
    std::string mapAnswer, firmwareAnswer;
    std::vector<FileListEntry> mapFiles, firmwareFiles;
    std::string token;  // the session's token after the calls (renewed when the session was gone)
};

// Fetches the map list, then the firmware list, of the update `updateId` with the
// services' `fileList` and `wait` (three attempts each, one second apart; an answer that
// is no list, or names more bytes than any disk holds, counts as a failed attempt, never
// as an empty list). Reads and writes neither the context nor any file list, so it runs
// on any thread; on a job, the default wait ends at the job's stop.
FetchedLists FetchFileLists(const ModelInfoServices& services, const std::string& updateId, std::string token);

// What GetModelInfo leaves for the update screen's counters.
struct ModelInfoTotals {
    std::uint64_t totalBytes = 0;
    int fileCount = 0;
    int downloadCount = 0;
};

// The two data operations of the update screen, usable without a screen. The screen
// owns one and calls, on its own thread or a worker's:
//   LoadVersionInfo() when it opens and after the download folder changed: asks the
//     server for the chosen vehicle's latest version (m_resp_update_id, m_new*Version),
//     removes the files of an older version from the download folder, and takes the
//     snapshots for the result report and the up-to-date check (m_old*, m_snap*).
//   GetModelInfo() when the user starts the update: BeginListFetch(), FetchFileLists()
//     and TakeLists() in one go. The screen runs the fetch on a job between the other
//     two, which it calls on its own thread. TakeLists checks every file against the
//     download folder and the CRC cache and writes the metadata files. Then Totals()
//     gives the screen its total bytes, file count and download count.
// Both read and write the global context and the file list; they show their own
// messages. Nothing else may use the list or the context's update fields meanwhile.
class ModelInfoOperations {
public:
    explicit ModelInfoOperations(ModelInfoServices services = {});
    ModelInfoOperations(ModelInfoServices services, CUpdateFileList& files);

    // -1 when a list could not be fetched (or the model folder name is unusable, or the
    // wait was stopped); 1 when some file must be downloaded, 0 when none.
    int GetModelInfo();
    // The update's start time, before the lists are fetched.
    void BeginListFetch();
    // Takes fetched lists into the emptied file list and the context's token; -1 when a
    // list was not fetched or the file list cannot be used (with its message, none when
    // the fetch was stopped), else as GetModelInfo.
    int TakeLists(FetchedLists lists);
    const ModelInfoServices& Services() const { return m_services; }
    // 1, or 0 when the model folder name is unusable (nothing is created or deleted then).
    int LoadVersionInfo();

    const ModelInfoTotals& Totals() const { return m_totals; }

private:
    void CheckLocalVersion(const std::string& modelDirectory);
    void ApplyLatestVersion();
    void TakeSnapshots();

    ModelInfoServices m_services;
    CUpdateFileList& m_files;
    ModelInfoTotals m_totals;
};

inline constexpr int kListAttempts = 3;
inline constexpr int kListRetryWaitMs = 1000;
inline constexpr const char* kMapListFailedText = "MAP LIST JSON 정보 받기 실패 하였습니다.\n\n잠시 후에 다시 이용해 주세요.";
inline constexpr const char* kFirmwareListFailedText =
    "FIRMWARE LIST JSON 정보 받기 실패 하였습니다.\n\n잠시 후에 다시 이용해 주세요.";
inline constexpr const char* kListFailedCaption = "Error";
