#include "update/DownloadWorker.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "frame/Log.h"
#include "platform/DebugOutput.h"
#include "platform/FileTree.h"
#include "platform/Files.h"
#include "service/DownloadEvents.h"
#include "service/ServerApi.h"
#include "service/UI_HTTP_Downloader.h"
#include "update/CCachedCRCChecker.h"
#include "update/CUpdateFileList.h"
#include "update/FileSizeParts.h"
#include "update/ListPaths.h"
#include "update/StreamCrc.h"
#include "update/UpdateState.h"

namespace {

// FILETIME (100 ns since 1601) to nanoseconds since 1970.
constexpr std::int64_t kFileTimeUnixOffset = 116444736000000000;

class Worker {
public:
    Worker(const DownloadWorkerParams& params, const DownloadControl& control)
        : p_(params),
          control_(control),
          list_(*params.list),
          downloadFolder_(std::filesystem::path(params.modelDirectory).parent_path().string()),
          modelFolder_(std::filesystem::path(params.modelDirectory).filename().string()),
          downloader_(WithStreamCrc(control)) {}

    DownloadWorkerEnd Run() {
        if (p_.deleteVersionMarkers) p_.deleteVersionMarkers(p_.modelDirectory);
        if (list_.Count() == 0) return DownloadWorkerEnd::Finished;
        platform::DebugOutput("___LOG_DOWN_START_\n");
        Send(kEventWorkerStarted, 0, nullptr);
        downloader_.SetServer(p_.server.c_str());
        downloader_.m_exactSize = 1;  // a listed size of 0 is an empty file, not an unknown size
        downloader_.SetSessionToken(p_.sessionToken);
        downloader_.SetSessionRenewedHandler(p_.sessionRenewed);
        CheckPresentFiles();
        const DownloadWorkerEnd end = DownloadFiles();
        if (end != DownloadWorkerEnd::Finished) {
            if (p_.cache) p_.cache->SaveIfChanged();
            return end;
        }
        ReportVanishedFiles();
        platform::DebugOutput("___LOG_DOWN_END_\n");
        DebugLog("___LOG_DOWN_END_");
        // The cache and the markers are written before the screen hears of the end, so
        // what it starts next (a retry fetches the lists again) finds them complete.
        if (p_.cache) p_.cache->Save();
        if (p_.writeVersionMarkers) p_.writeVersionMarkers(p_.modelDirectory);
        Send(kEventAllHandled, 0, nullptr);
        return DownloadWorkerEnd::Finished;
    }

private:
    DownloadWorkerEnd DownloadFiles() {
        for (int i = 0; i < list_.Count(); ++i) {
            if (control_.stop.StopRequested()) {
                Send(kEventQuitting, 0, nullptr);
                return DownloadWorkerEnd::Stopped;
            }
            if (control_.pause.StopRequested()) {
                LogBoth("일시 정지 상태. 다운로드 종료.");
                return DownloadWorkerEnd::PausedBetweenFiles;
            }
            if (list_.Entry(i).needsDownload && !Handle(i)) return DownloadWorkerEnd::Failed;
        }
        return DownloadWorkerEnd::Finished;
    }

    // The downloader's control, with the file's data also going into the file's CRC.
    DownloadControl WithStreamCrc(DownloadControl control) {
        control.dataStarts = [this](std::uint64_t offset) { crc_.DataStarts(offset); };
        control.blockKept = [this](const char* data, std::size_t size) { crc_.BlockKept(data, size); };
        return control;
    }

    void Send(int code, std::uint32_t a, const char* text) const { control_.Send(code, a, 0, text); }
    void SendFileStart(const UpdateFileEntry& e, const std::string& dest) const {
        control_.Send(kEventFileStart, Low(e.size), High(e.size), dest.c_str());
    }
    // Bytes already on disk, as event 40 in parts that fit its 32-bit value.
    void SendBytesPresent(std::uint64_t bytes, const std::string& path) const {
        SendInEventParts(bytes, [&](std::uint32_t part) { Send(kEventBytes, part, path.c_str()); });
    }

    std::string FullPath(const std::string& listPath) const { return ModelFilePath(p_.modelDirectory, listPath); }

    // Entries this run of the program already downloaded and checked pass here; every
    // other present file is continued from its size.
    void CheckPresentFiles() {
        for (UpdateFileEntry& e : list_.m_fileList) {
            if (!e.needsDownload) continue;
            const std::string full = FullPath(RelativePath(e.localPath));
            if (!platform::PathExists(full)) {
                e.complete = 0;
                continue;
            }
            e.localSize = SizeOf(full);
            e.complete = e.localSize == e.size && (e.serverCrc == 0 || e.localCrc == e.serverCrc) ? 1 : 0;
        }
    }

    // A file checked good earlier in this run may be gone by the end of the list (its
    // folder removed meanwhile): it is reported failed now, so the screen offers the
    // retry instead of passing on a list that is not all on disk.
    void ReportVanishedFiles() {
        for (UpdateFileEntry& e : list_.m_fileList) {
            if (!e.needsDownload || !e.complete) continue;
            const std::string dest = FullPath(RelativePath(e.localPath));
            if (platform::PathExists(dest) && SizeOf(dest) == e.size) continue;
            LOG_BOTH("[download error] %s is gone since its check", dest.c_str());
            e.complete = 0;
            e.localSize = 0;
            Send(kEventFileDone, kFileSizeDiffers, dest.c_str());
        }
    }

    std::string RelativePath(const std::string& localPath) const { return ModelRelativePath(localPath, p_.naviSubPath); }

    // One entry; false when the worker must end.
    bool Handle(int index) {
        UpdateFileEntry& e = list_.Entry(index);
        const std::string rel = RelativePath(e.localPath);
        const std::string dest = FullPath(rel);
        if (!MakeFolderOf(rel)) {
            // As for a target that cannot be opened: the file fails its size check.
            SendFileStart(e, dest);
            Send(kEventFileDone, kFileSizeDiffers, dest.c_str());
            return true;
        }
        const std::string url = MakeFileDownloadPath(p_.updateId, e.isMap != 0, e.serverPath);
        if (e.complete && e.localSize != 0) {
            LogBoth("이미 파일이 존재. (정상적인 파일), " + dest);
            SendFileStart(e, dest);
            SendBytesPresent(e.localSize, dest);
            Send(kEventFileDone, kFileOk, dest.c_str());
            return true;
        }
        if (e.localSize != 0) {
            SendBytesPresent(e.localSize, dest);
            LogBoth("이미 파일이 존재한다. (이어받기 시작), " + dest);
        }
        SendFileStart(e, dest);
        DebugLog("\n파일 다운로드 요청 URL: %s(%d) \n", url.c_str(), 1192);
        crc_.Reset(dest);
        const int result = downloader_.Download(url.c_str(), dest.c_str(), Low(e.size), High(e.size), 0, 1);
        if (result != kDownloadDone) {
            ErrorExit(result, dest, rel);
            return false;
        }
        Check(index, e, dest);
        return true;
    }

    // The folders from the model folder down to the file's are made or opened without
    // following a symbolic link: a link planted there (the model folder itself included)
    // must not send the file, or what is read as present, elsewhere. The download folder
    // the user chose may itself be a link.
    bool MakeFolderOf(const std::string& rel) const {
        const std::string below = std::filesystem::path(ModelFilePath(modelFolder_, rel)).parent_path().string();
        if (platform::CreateFoldersBelow(downloadFolder_, below)) return true;
        const char* why = std::strerror(errno);
        LOG_BOTH("[download error] folder %s/%s refused : %s", downloadFolder_.c_str(), below.c_str(), why);
        return false;
    }

    // Size, CRC, the server's time and the CRC cache of a downloaded file.
    void Check(int index, UpdateFileEntry& e, const std::string& dest) {
        const std::uint64_t size = SizeOf(dest);
        LOG_BOTH("[downloadfiles] %s, destsize : %llu, filesize : %llu", dest.c_str(),
                 static_cast<unsigned long long>(size), static_cast<unsigned long long>(e.size));
        if (size != e.size) {
            Send(kEventFileDone, kFileSizeDiffers, dest.c_str());
            LogBoth("파일 크기 다름");
            return;
        }
        LogBoth("Crc 체크 시작.");
        std::uint32_t crc = 0;
        if (const std::optional<std::uint32_t> streamed = crc_.Of(size)) {
            // Taken from the data as it was written: the file is not read again.
            LOG_BOTH("%s CRC 체크 시작..", dest.c_str());
            crc = *streamed;
            LOG_BOTH("%s CRC 체크 완료..", dest.c_str());
        } else if (p_.cache) {
            p_.cache->GetFileCrc(dest, crc);
        }
        LogBoth("Crc 체크 끝.");
        const bool store = size == e.size && e.localCrc == 0;
        if (store) {
            LOG_BOTH("[%d] 다운완료. localCrc 저장. %s", index + 1, dest.c_str());
            e.localCrc = crc;
        }
        const bool good = e.serverCrc == 0 || e.serverCrc == crc;
        if (good && e.modifiedTime != 0) SetTime(dest, e.modifiedTime);
        // Stored after the time is set, so the cache entry carries the file's final stamp.
        if (store && p_.cache) {
            p_.cache->Put(dest, crc, e.isMap != 0);
            if (storedCrcs_ > 0 && storedCrcs_ % kCrcSaveEvery == 0) SaveCacheInPassing();
            ++storedCrcs_;
        }
        if (!good) {
            Send(kEventFileDone, kFileCrcDiffers, dest.c_str());
            return;
        }
        e.localSize = size;
        e.complete = 1;
        const bool pausing = control_.pause.StopRequested() || control_.stop.StopRequested();
        Send(kEventFileDone, pausing ? kFileOkPaused : kFileOk, dest.c_str());
    }

    // The saves between files are not flushed to disk; the cache is flushed once, when
    // the run ends however it ends (Run). Flushing the cache file every tenth file made
    // the file system write the downloaded data back with it (ext4 commits its journal)
    // and held the download up each time.
    // Why such a save never names a CRC for data a crash may lose: an entry is trusted
    // only while its file has the size and modification time it records
    // (CCachedCRCChecker::GetCrc). A downloaded file grows only by its writes (the room
    // reserved ahead leaves the size alone), and a file system that keeps metadata in
    // order with data (ext4 in its default ordered mode, XFS, btrfs) records a size only
    // once the data below it is on disk, so a file whose last writes were lost is shorter
    // than its entry and is read again. A cache file that the crash cut short loses
    // entries or their stamps, which only costs reading those files again.
    void SaveCacheInPassing() const { p_.cache->SaveUnflushed(); }

    static void SetTime(const std::string& path, std::uint64_t fileTime) {
        TraceLog("[SET TIME] %s : %u, %u", path.c_str(), Low(fileTime), High(fileTime));
        const std::int64_t unixNs = (static_cast<std::int64_t>(fileTime) - kFileTimeUnixOffset) * 100;
        if (!platform::SetFileTimes(path, unixNs)) TraceLog("[SET TIME] error %s", path.c_str());
    }

    // The screen hears of the failure by event 50 and shows what it means.
    void ErrorExit(int result, const std::string& dest, const std::string& rel) {
        platform::DebugOutput("DOWNLOAD_STATE_FILE_2\n");
        LOG_BOTH("[download error] %s, %d", dest.c_str(), result);
        Send(kEventRequestFailed, static_cast<std::uint32_t>(result), rel.c_str());
    }

    const DownloadWorkerParams& p_;
    const DownloadControl& control_;
    CUpdateFileList& list_;
    const std::string downloadFolder_;  // where the model folder lives
    const std::string modelFolder_;     // its name
    StreamCrc crc_;  // the current file's; before the downloader, which feeds it
    UI_HTTP_Downloader downloader_;
    int storedCrcs_ = 0;
};

}  // namespace

DownloadWorkerEnd RunDownloadWorker(const DownloadWorkerParams& params, const DownloadControl& control) {
    if (control.stop.StopRequested() || !params.list) return DownloadWorkerEnd::Stopped;
    return Worker(params, control).Run();
}
