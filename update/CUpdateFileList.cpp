/*
 * Builds the update's file list and its byte totals from the server's answer. Reset clears the
 * list and counters, refuses an unusable model folder name, creates the download and model folders
 * and binds the CRC cache to the model's cache file; Parse and Add then turn each server entry
 * into an UpdateFileEntry, ask IsPassFile whether the local copy already matches, and write the
 * map and firmware list files and the card paths to delete. Add does nothing until a Reset has set
 * m_baseFolder.
 */
#include "update/CUpdateFileList.h"

#include "frame/AppContext.h"
#include "frame/Log.h"
#include "frame/LogBatch.h"
#include "platform/FileScan.h"
#include "platform/Files.h"
#include "service/ServerAnswers.h"
#include "update/CCachedCRCChecker.h"
#include "update/ListPaths.h"
#include "update/MetadataFiles.h"
#include "update/UpdateGlobals.h"

namespace {

std::string DownloadFolder() {
    const AppContext* context = GetAppContext();
    // strnlen stops at the array's size, so a path that fills the whole array without a terminator
    // is still read within the array.
    return std::string(context->m_downloadPath, strnlen(context->m_downloadPath, sizeof context->m_downloadPath));
}

}  // namespace

std::uint64_t UnixSecondsToFileTime(std::int64_t seconds) {
    constexpr std::int64_t kSecondsFrom1601 = 11644473600;
    if (seconds < -kSecondsFrom1601) return 0;
    // Gives 100-nanosecond ticks counted from 1601: 0 seconds becomes 11644473600 × 10,000,000 =
    // 116444736000000000; times before 1601 become 0.
    return static_cast<std::uint64_t>(seconds + kSecondsFrom1601) * 10000000u;
}

CUpdateFileList::CUpdateFileList() : m_cache(CrcCache()) {}

CUpdateFileList::CUpdateFileList(CCachedCRCChecker& cache) : m_cache(cache) {}

bool CUpdateFileList::Reset() {
    m_fileList.clear();
    m_vtFileListMap.clear();
    m_vtFileListFirmware.clear();
    m_setSDcardPathDel.clear();
    m_baseFolder.clear();
    m_totalBytes = m_downloadBytes = m_completeBytes = m_partialBytes = 0;
    m_completeCount = 0;
    const AppContext* context = GetAppContext();
    if (!IsUsableModelFolderName(context->m_fileName)) {
        LOG_BOTH("model folder name refused: [%s]", context->m_fileName.c_str());
        // The cache is emptied and unbound, so later saves write nothing, and m_baseFolder stays
        // empty, so Add adds nothing.
        m_cache.Clear();
        m_cache.SetCacheFile({});
        return false;
    }
    platform::CreateFolders(DownloadFolder());
    m_baseFolder = ModelDirectory();
    platform::CreateFolder(m_baseFolder);

    m_cache.Clear();
    m_cache.SetCacheFile(MetadataFilePath(kCrcCacheFile));
    m_cache.SetBaseFolder(m_baseFolder);
    // A whole file keeps its entries, dropping only unstamped ones of a section whose version
    // changed; after a failed or partial load both sections start empty under the new versions.
    if (m_cache.Load()) {
        m_cache.DropFirmwareIfChanged(context->m_newFirmwareVersion);
        m_cache.DropMapIfChanged(context->m_newMapVersion);
    } else {
        m_cache.Clear();
        m_cache.SetFirmwareVersion(context->m_newFirmwareVersion);
        m_cache.SetMapVersion(context->m_newMapVersion);
    }
    return true;
}

int CUpdateFileList::Parse(const std::string& answer, bool isMap) {
    const std::optional<std::vector<FileListEntry>> files = ReadFileList(answer);
    if (!files) return 0;
    return Add(*files, isMap);
}

int CUpdateFileList::Add(const std::vector<FileListEntry>& files, bool isMap) {
    if (m_baseFolder.empty()) return Count();  // Reset refused the model folder
    const LogBatch batch;  // two log lines a file, flushed together
    m_fileList.reserve(m_fileList.size() + files.size());
    for (const FileListEntry& file : files) {
        UpdateFileEntry entry;
        entry.serverPath = entry.localPath = file.path;
        entry.modifiedTime = UnixSecondsToFileTime(file.modifiedDate);
        entry.size = file.size;
        entry.serverCrc = file.crc;
        entry.isMap = isMap ? 1 : 0;
        // IsPassFile also appends the entry's list path to the map or firmware list, so every
        // entry must go through it exactly once.
        if (IsPassFile(entry)) {
            m_completeBytes += entry.size;
            m_completeCount += 1;
        } else {
            m_downloadBytes += entry.size;
            entry.needsDownload = 1;
        }
        m_totalBytes += entry.size;
        m_fileList.push_back(std::move(entry));
    }
    platform::CreateFolders(DownloadFolder());
    WriteListFiles();
    SetCardPaths();
    TraceLog("m_fileList.getCount() : %d", Count());
    return Count();
}

void CUpdateFileList::WriteListFiles() const {
    TraceLog("m_vtFileListMap size: %d", static_cast<int>(m_vtFileListMap.size()));
    WriteMetadataFile(MetadataFilePath(kMapListFile), ListFileText(m_vtFileListMap));
    TraceLog("m_vtFileListFirmware size: %d", static_cast<int>(m_vtFileListFirmware.size()));
    WriteMetadataFile(MetadataFilePath(kFirmwareListFile), ListFileText(m_vtFileListFirmware));
}

void CUpdateFileList::SetCardPaths() {
    m_setSDcardPathDel = CardPathsToDelete(CardRoot(), m_vtFileListMap, m_vtFileListFirmware);
    TraceLog("m_setSDcardPathDel size: %d", static_cast<int>(m_setSDcardPathDel.size()));
    for (const std::string& path : m_setSDcardPathDel) TraceLog("  %s", path.c_str());
}

bool CUpdateFileList::IsPassFile(const UpdateFileEntry& entry) {
    const std::string listPath = ListFileForm(entry.localPath);
    (entry.isMap ? m_vtFileListMap : m_vtFileListFirmware).push_back(listPath);
    const std::string full = ModelFilePath(m_baseFolder, ModelRelativePath(entry.localPath, GetAppContext()->m_naviSubPath));
    auto stamp = platform::StampOf(full);
    // No local file: not passed, and nothing is added to m_partialBytes.
    if (!stamp) return false;
    LOG_BOTH("%s CRC 체크 시작..", full.c_str());
    std::uint32_t crc = 0;
    // The stamp just taken is passed in, so the cache is checked against the same size used in the
    // comparison below.
    const bool read = m_cache.GetCrc(full, entry.isMap != 0, *stamp, crc);
    LOG_BOTH("%s CRC 체크 완료..", full.c_str());
    // A server CRC of 0 means only the size is compared: server size 100, local size 100 and CRC 0
    // pass, while local size 80 fails and adds 80 to m_partialBytes.
    const bool passed = read && stamp->size == entry.size && (entry.serverCrc == 0 || crc == entry.serverCrc);
    if (!passed) m_partialBytes += stamp->size;
    return passed;
}

int CUpdateFileList::DownloadCount() const {
    int count = 0;
    for (const UpdateFileEntry& entry : m_fileList) count += entry.needsDownload ? 1 : 0;
    return count;
}
