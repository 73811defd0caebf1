/*
 * Drives the update screen's two data steps against the global context. LoadVersionInfo asks the
 * server for the latest versions, compares them with the version file in the metadata folder and
 * deletes an older version's files, then snapshots the old and new versions. GetModelInfo stamps
 * the start time and fetches the map list, then the firmware list, with retries (FetchFileLists
 * touches no shared state). TakeLists then stores the token, writes copies of both answers and the
 * version file, and fills the shared CUpdateFileList, whose counts become Totals().
 * ApplyLatestVersion must run before CheckLocalVersion, which reads the versions it stores.
 */
#include "update/ModelInfoOperations.h"

#include <json/json.h>

#include <fstream>
#include <optional>

#include "frame/AppContext.h"
#include "frame/CMessageBoxDlg.h"
#include "frame/CopyText.h"
#include "frame/Log.h"
#include "platform/FileTree.h"
#include "platform/Files.h"
#include "service/ServerAnswers.h"
#include "service/ServerApi.h"
#include "service/TextHelpers.h"
#include "update/CUpdateFileList.h"
#include "update/DeleteOldFiles.h"
#include "update/ListPaths.h"
#include "update/MetadataFiles.h"
#include "update/RetryWait.h"
#include "update/UpdateGlobals.h"

namespace {

// Only this many bytes of the version file are read; anything beyond is cut off before parsing.
constexpr std::size_t kVersionFileLimit = 1024;
// Limits handed to CopyText: the short one for the versions the server gives and for the map
// snapshots, the long one for the two firmware snapshots.
constexpr std::size_t kShortVersionLimit = 49;
constexpr std::size_t kLongVersionLimit = 1023;

// strnlen stops at the array's size, so a path that fills m_downloadPath with no terminating zero
// still yields a bounded string.
std::string DownloadFolder() {
    const AppContext* context = GetAppContext();
    return std::string(context->m_downloadPath, strnlen(context->m_downloadPath, sizeof context->m_downloadPath));
}

// Fills only the members the caller left empty, so a caller can replace one service and keep the
// rest.
ModelInfoServices WithDefaults(ModelInfoServices services) {
    if (!services.fileList) services.fileList = NAVI_SVAPI_FILE_LIST;
    if (!services.versionNew) services.versionNew = NAVI_SVAPI_VERSION_NEW;
    if (!services.messageBox) services.messageBox = SkinMessageBox;
    // Wrapped in a lambda because WaitBeforeRetry takes a second, defaulted stop argument that a
    // bool(int) function cannot pass.
    if (!services.wait) services.wait = [](int milliseconds) { return WaitBeforeRetry(milliseconds); };
    return services;
}

// The first bytes of the version file, or nothing when it cannot be opened.
std::optional<std::string> ReadVersionFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(kVersionFileLimit, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // gcount trims the buffer to the bytes actually read; an empty file gives an empty text, which
    // then fails to parse.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// The version file's object; an error text when it is no JSON object.
std::optional<Json::Value> ParseVersionFile(const std::string& text, std::string& errors) {
    Json::CharReaderBuilder builder;
    // Comments are accepted in the version file, and stackLimit caps the nesting depth at 200.
    builder["allowComments"] = true;
    builder["stackLimit"] = 200;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    try {
        // The reader's exceptions become the same failure as a parse error, with their message as
        // the error text.
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return std::nullopt;
    } catch (const std::exception& e) {
        errors = e.what();
        return std::nullopt;
    }
    // A valid array or scalar is refused too, since the members are then read by name.
    if (!root.isObject()) {
        errors = "the root is not an object";
        return std::nullopt;
    }
    return root;
}

std::string StringMember(const Json::Value& root, const char* name) {
    // A member that is missing or not a string reads as empty, the same as one the file never had.
    return root[name].isString() ? root[name].asString() : std::string();
}

// Deletes the old version's files when the selected version differs from the local one;
// the text to raise when its list file cannot be read.
std::optional<std::string> DropOldVersion(const std::string& selected, const std::string& local, const char* listFile,
                                          const char* failure, const std::string& modelDirectory) {
    // Equal texts mean nothing to delete, and two empty versions count as equal. Example: selected
    // map "B" against local "A" reads the map list file and deletes the files it names.
    if (selected == local) return std::nullopt;
    const std::string path = MetadataFilePath(listFile);
    auto lines = ReadListFile(path);
    // A list file that cannot be read stops the comparison with the failure text and the path; a
    // readable but empty list deletes nothing and is no error.
    if (!lines) return std::string(failure) + path;
    if (!lines->empty()) DeleteOldFiles(modelDirectory, *lines);
    return std::nullopt;
}

// The local version check; the text raised when it cannot be made.
std::optional<std::string> CompareLocalVersion(const std::string& modelDirectory) {
    const AppContext* context = GetAppContext();
    const std::string versionPath = MetadataFilePath(kVersionFile);
    auto text = ReadVersionFile(versionPath);
    if (!text) return "Failed to read file : " + versionPath;
    std::string errors;
    auto root = ParseVersionFile(*text, errors);
    if (!root) return "Failed to parse configuration : " + errors;
    const std::string localMap = StringMember(*root, "map"), localFirmware = StringMember(*root, "firmware");
    const std::string selectedMap = context->m_newMapVersion, selectedFirmware = context->m_newFirmwareVersion;
    if (!selectedMap.empty()) LogBoth("selectedMap=" + selectedMap);
    if (!localMap.empty()) LogBoth("localVersMap=" + localMap);
    if (!selectedFirmware.empty()) LogBoth("selectedFirmware=" + selectedFirmware);
    if (!localFirmware.empty()) LogBoth("localVersFirmware=" + localFirmware);
    // The map is handled first; a map failure returns before the firmware list file is read.
    if (auto raised = DropOldVersion(selectedMap, localMap, kMapListFile, "Failed to read FileListMap.dat : ", modelDirectory))
        return raised;
    return DropOldVersion(selectedFirmware, localFirmware, kFirmwareListFile, "Failed to read FileListFirmware.dat : ",
                          modelDirectory);
}

}  // namespace

// Without a list of its own, the operations work on the program's shared UpdateFiles() list.
ModelInfoOperations::ModelInfoOperations(ModelInfoServices services) : ModelInfoOperations(std::move(services), UpdateFiles()) {}

ModelInfoOperations::ModelInfoOperations(ModelInfoServices services, CUpdateFileList& files)
    : m_services(WithDefaults(std::move(services))), m_files(files) {}

namespace {

// Got: a list was read; Failed: no attempt gave a usable list; Stopped: the wait between attempts
// was ended.
enum class Fetch { Got, Failed, Stopped };

// An attempt counts only with a list in the answer: a status 200 with a page that is
// not a list must not read as a list without files, which would have the card's data
// deleted for nothing. `listedBefore` is what the lists fetched before it name.
Fetch FetchList(const ModelInfoServices& services, bool isMap, const std::string& updateId, std::string& token,
                std::uint64_t listedBefore, std::string& answer, std::vector<FileListEntry>& files) {
    for (int attempt = 1; attempt <= kListAttempts; ++attempt) {
        // Each attempt overwrites `answer`, so after a failure it holds the last attempt's text.
        // `token` is passed on so that a renewed token carries into the later calls.
        answer = services.fileList(isMap ? 1 : 0, updateId, token);
        std::optional<std::vector<FileListEntry>> read = ReadFileList(answer);
        // AddListedBytes giving nothing counts as a failed attempt, the same as an answer that
        // ReadFileList cannot read.
        if (read && AddListedBytes(listedBefore, *read)) {
            files = std::move(*read);
            return Fetch::Got;
        }
        if (!answer.empty())
            LOG_BOTH("%s LIST 응답을 파일 목록으로 읽을 수 없음 (%llu bytes)", isMap ? "MAP" : "FIRMWARE",
                     static_cast<unsigned long long>(answer.size()));  // %zu is not in mingw's format check
        // The pause comes only between attempts, never after the last one; with kListAttempts at 3
        // there are at most two pauses.
        if (attempt < kListAttempts && !services.wait(kListRetryWaitMs)) return Fetch::Stopped;
    }
    return Fetch::Failed;
}

}  // namespace

FetchedLists FetchFileLists(const ModelInfoServices& services, const std::string& updateId, std::string token) {
    FetchedLists lists;
    // The firmware list is fetched only after the map list was got; a map failure or stop decides
    // the result alone.
    const Fetch map = FetchList(services, true, updateId, token, 0, lists.mapAnswer, lists.mapFiles);
    if (map == Fetch::Got) {
        // The map's byte total becomes the firmware fetch's starting sum, so the firmware check
        // counts both lists together.
        const std::uint64_t listed = AddListedBytes(0, lists.mapFiles).value_or(0);
        const Fetch firmware =
            FetchList(services, false, updateId, token, listed, lists.firmwareAnswer, lists.firmwareFiles);
        lists.result = firmware == Fetch::Got      ? FetchedLists::Result::Got
                       : firmware == Fetch::Failed ? FetchedLists::Result::FirmwareFailed
                                                   : FetchedLists::Result::Stopped;
    } else {
        lists.result = map == Fetch::Failed ? FetchedLists::Result::MapFailed : FetchedLists::Result::Stopped;
    }
    // Stored whatever the result, so a token renewed during a failed fetch is still returned.
    lists.token = std::move(token);
    return lists;
}

void ModelInfoOperations::BeginListFetch() { GetAppContext()->m_updateStartTime = GetTimeString(false); }

int ModelInfoOperations::GetModelInfo() {
    BeginListFetch();
    const AppContext* context = GetAppContext();
    return TakeLists(FetchFileLists(m_services, context->m_resp_update_id, context->m_accessToken));
}

// The map list's files go in before the firmware list is looked at, as they were fetched.
int ModelInfoOperations::TakeLists(FetchedLists lists) {
    // The token is taken and the totals are zeroed before any check, so a failed or stopped take
    // leaves no counts from an earlier run.
    GetAppContext()->m_accessToken = lists.token;
    m_totals = {};
    // A stopped fetch ends without a message and before Reset, leaving the file list as it was.
    if (lists.result == FetchedLists::Result::Stopped) return -1;
    // When the list cannot be emptied, the map failure text is shown.
    if (!m_files.Reset()) {
        m_services.messageBox(kMapListFailedText, kListFailedCaption, MB_ICONERROR);
        return -1;
    }
    // Map first, then firmware. A MapFailed result returns before anything is written; a
    // FirmwareFailed one returns after the map answer's copy was written and its files added.
    for (bool isMap : {true, false}) {
        const bool failed = lists.result == (isMap ? FetchedLists::Result::MapFailed : FetchedLists::Result::FirmwareFailed);
        if (failed) {
            m_services.messageBox(isMap ? kMapListFailedText : kFirmwareListFailedText, kListFailedCaption, MB_ICONERROR);
            return -1;
        }
        platform::CreateFolders(DownloadFolder());
        const std::string copy = MetadataFilePath(isMap ? kMapAnswerFile : kFirmwareAnswerFile);
        WriteMetadataFile(copy, AnswerCopyText(copy, isMap ? lists.mapAnswer : lists.firmwareAnswer));
        // The version file is written only in the firmware pass, so it is written only when both
        // lists were taken.
        if (!isMap) WriteMetadataFile(MetadataFilePath(kVersionFile), VersionFileText());
        m_files.Add(isMap ? lists.mapFiles : lists.firmwareFiles, isMap);
    }
    m_totals.totalBytes = m_files.TotalBytes();
    m_totals.fileCount = m_files.Count();
    m_totals.downloadCount = m_files.DownloadCount();
    // 1 as soon as any listed file needs downloading, 0 when no file does.
    return m_totals.downloadCount > 0 ? 1 : 0;
}

void ModelInfoOperations::ApplyLatestVersion() {
    AppContext* context = GetAppContext();
    // The context's token is passed by reference, so a token renewed by this call replaces it
    // directly.
    const std::string answer = m_services.versionNew(context->m_modelCode, context->m_submodelCode, context->m_accessToken);
    const LatestVersionAnswer latest = ParseLatestVersion(answer, context->m_fileName);
    // The update id is replaced every time, even when empty; a version the answer lacks leaves the
    // context's earlier text in place.
    context->m_resp_update_id = latest.updateId;
    if (latest.firmware) CopyText(context->m_newFirmwareVersion, *latest.firmware, kShortVersionLimit);
    if (latest.map) CopyText(context->m_newMapVersion, *latest.map, kShortVersionLimit);
    if (latest.app) CopyText(context->m_newAppVersion, *latest.app, kShortVersionLimit);
    LOG_BOTH("    m_resp_update_id: %s \n\n", context->m_resp_update_id.c_str());
}

void ModelInfoOperations::CheckLocalVersion(const std::string& modelDirectory) {
    // Any failure of the comparison is logged and both list files are removed. RemoveBelow then
    // clears, with Removal::Contents, the download folder's entries under m_fileName.
    auto raised = CompareLocalVersion(modelDirectory);
    if (!raised) return;
    LOG_BOTH("EXCEPTION : %s", raised->c_str());
    platform::RemoveFile(MetadataFilePath(kMapListFile));
    platform::RemoveFile(MetadataFilePath(kFirmwareListFile));
    platform::RemoveBelow(DownloadFolder(), GetAppContext()->m_fileName, platform::Removal::Contents);
}

void ModelInfoOperations::TakeSnapshots() {
    AppContext* context = GetAppContext();
    // The old fields take what the card reports (m_sdSwVersionText, m_sdMapVersion), and the snap
    // fields take the versions just selected; the firmware texts use the long limit.
    CopyText(context->m_oldFirmwareVersion, context->m_sdSwVersionText, kLongVersionLimit);
    CopyText(context->m_oldMapVersion, context->m_sdMapVersion, kShortVersionLimit);
    CopyText(context->m_snapFirmwareVersion, context->m_newFirmwareVersion, kLongVersionLimit);
    CopyText(context->m_snapMapVersion, context->m_newMapVersion, kShortVersionLimit);
}

int ModelInfoOperations::LoadVersionInfo() {
    const AppContext* context = GetAppContext();
    // A refused name returns 0 before any folder is created or any server call is made.
    if (!IsUsableModelFolderName(context->m_fileName)) {
        LOG_BOTH("model folder name refused: [%s]", context->m_fileName.c_str());
        return 0;
    }
    platform::CreateFolders(DownloadFolder());
    // The order matters: ApplyLatestVersion stores the selected versions that CheckLocalVersion
    // compares, and TakeSnapshots copies them afterwards.
    const std::string modelDirectory = ModelDirectory();
    ApplyLatestVersion();
    CheckLocalVersion(modelDirectory);
    TakeSnapshots();
    return 1;
}
