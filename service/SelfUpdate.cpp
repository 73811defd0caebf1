#include "service/SelfUpdate.h"

#include <atomic>
#include <cstdio>
#include <limits>
#include <memory>

#include "frame/AppContext.h"
#include "frame/CMessageBoxDlg.h"
#include "frame/CRegistry.h"
#include "frame/Deadline.h"
#include "frame/FrameServices.h"
#include "frame/Log.h"
#include "frame/StartupSettings.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/SealedProgram.h"
#include "service/DownloadEvents.h"
#include "service/PatchDownload.h"
#include "service/PatchSignature.h"
#include "service/ServerAnswers.h"
#include "service/ServerApi.h"
#include "service/UI_HTTP_Downloader.h"
#include "service/UrlHelpers.h"

namespace {

constexpr const char* kQuestion =
    "노르베일 프로그램이 변경되었습니다.\n정상적인 사용을 위하여 최신버전으로 변경하여야 합니다.\n변경하시겠습니까?";
constexpr const char* kCaption = "프로그램 업데이트";
constexpr const char* kPatchName = "Patch.exe";
constexpr const char* kTestMarker = "@patch_test.txt";
constexpr const char* kTestPath = "down/patch.exe";
constexpr const char* kTestHostSetting = "PATCH_TEST_HOST";
constexpr const char* kLogSource = "Norvale/" "/Updater" "/Patch.exe";
constexpr const char* kSignatureSuffix = ".sig";
// Failures of the check and the start, logged like those of the download (PatchDownload.h).
constexpr int kCopyFailed = -3;
constexpr int kStartFailed = -4;

std::string g_releaseKeyForTest;

std::string ProgramFile(const char* name) { return platform::UserDataFolder() + "/" + name; }
bool TestMarkerExists() { return platform::PathExists(ProgramFile(kTestMarker)); }

// The test endpoint is deployment configuration: the setting, empty when not set.
std::string TestHost() {
    np_VX::CRegistry key;
    char host[260] = {};
    if (key.OpenForRead(np_VX::HKEY_CURRENT_USER_ROOT, kSettingsKey)) key.ReadString(kTestHostSetting, host, sizeof host);
    return host;
}

void LogFailure(const std::string& target, int code, const std::string& reason) {
    TraceLog("[SELFUPDATE][ERR] %s->%s [%d]\n", kLogSource, target.c_str(), code);
    DebugLog("[SELFUPDATE][ERR] %s->%s [%d]", kLogSource, target.c_str(), code);
    DebugLog("[SELFUPDATE][ERR] %s[%d]", reason.c_str(), __LINE__);
}

// Checks the downloaded patch and starts it; a code of the failure table otherwise.
int CheckAndStart(const std::string& target, const std::string& signatureFile, std::string& reason) {
    const std::optional<std::string> signature = platform::ReadWholeFile(signatureFile);
    // The copy is taken once the download's file is closed; the check and the start
    // both work on it.
    std::unique_ptr<platform::SealedProgram> program = platform::SealedProgram::Copy(target, kMaxPatchBytes, reason);
    if (!program) return kCopyFailed;
    const int check = VerifyPatchSignature(ReleaseKeyFile(), program->Data(), program->Size(), signature.value_or(""));
    if (check != kSignatureValid) {
        reason = check == kSignatureNoKey       ? "no usable release key in " + ReleaseKeyFile()
                 : check == kSignatureMalformed ? "the signature is not an Ed25519 signature"
                                                : "the signature does not match the patch";
        return check;
    }
    if (!program->MakeExecutable()) {
        reason = "the checked patch cannot be made executable";
        return kStartFailed;
    }
    if (program->Start({kPatchName}, reason) < 0) return kStartFailed;
    return 0;
}

}  // namespace

void ReadDownloaderAnswer(const std::string& answer, AppContext& context) {
    const DownloaderVersionAnswer read = ParseDownloaderVersion(answer);
    if (read.majorVersion) {
        if (*read.majorVersion >= 0 && *read.majorVersion <= std::numeric_limits<std::uint32_t>::max())
            context.m_selfUpdateMajor = static_cast<std::uint32_t>(*read.majorVersion);
        else
            DebugLog("[SELFUPDATE] major_version out of range: %lld[%d]", static_cast<long long>(*read.majorVersion),
                     __LINE__);
    }
    if (read.downloadUrl) context.m_selfUpdateUrl = *read.downloadUrl;
}

PatchLocation PatchLocationOf(const std::string& url) {
    const HostAndPath split = SplitUrl(url);
    PatchLocation location{split.host, split.path};
    // The split drops the port; the port the URL names is kept, or the patch would be
    // asked of another service on that host.
    const std::size_t scheme = url.find("://");
    const std::size_t at = split.host.empty() ? std::string::npos
                                              : url.find(split.host, scheme == std::string::npos ? 0 : scheme + 3);
    if (at == std::string::npos) return location;
    const std::size_t colon = at + split.host.size();
    if (colon >= url.size() || url[colon] != ':') return location;
    std::size_t end = url.find_first_not_of("0123456789", colon + 1);
    if (end == std::string::npos) end = url.size();
    if (end > colon + 1) location.server = url.substr(at, end - at);
    return location;
}

std::string ReleaseKeyFile() {
    if (!g_releaseKeyForTest.empty()) return g_releaseKeyForTest;
    return platform::ExecutableFolder() + "/KESTRA/release-key.pem";
}

void SetReleaseKeyFileForTest(const std::string& file) { g_releaseKeyForTest = file; }

int CheckSelfUpdate() {
    AppContext* context = GetAppContext();
    // The check comes before any window: a server that takes the connection and stays
    // silent must not keep the user from seeing the program. An answer that comes later
    // is not waited for; the next start asks again.
    std::string answer;
    RunWithDeadline(kStartCheckWaitMs, [&answer] { answer = NAVI_SVAPI_DOWNLOADER_VERSION(); });
    ReadDownloaderAnswer(answer, *context);
    if (TestMarkerExists()) context->m_selfUpdateMajor = static_cast<std::uint32_t>(context->m_version) + 1;
    if (context->m_selfUpdateMajor <= static_cast<std::uint32_t>(context->m_version)) return 1;
    if (SystemMessageBox(kQuestion, kCaption, MB_YESNO) == IDYES) return 0;
    ConfirmExit(false);
    return -1;
}

PatchOutcome RunSelfUpdate() {
    AppContext* context = GetAppContext();
    PatchFiles files;
    files.target = ProgramFile(kPatchName);
    files.signatureFile = files.target + kSignatureSuffix;
    TraceLog("[SELFUPDATE] %s->%s\n", kLogSource, files.target.c_str());
    DebugLog("[SELFUPDATE] %s->%s[%d]", kLogSource, files.target.c_str(), __LINE__);

    PatchLocation location = PatchLocationOf(context->m_selfUpdateUrl);
    if (TestMarkerExists()) {
        g_useSsl = 0;
        location = PatchLocation{TestHost(), kTestPath};
    }
    files.server = location.server;
    files.path = location.path;
    const PatchFetch fetch = FetchPatch(files, kCaption);
    int code = fetch.code;
    std::string reason = fetch.reason;
    if (code == kDownloadDone) code = CheckAndStart(files.target, files.signatureFile, reason);
    platform::RemoveFile(files.signatureFile);
    if (code != 0) {
        LogFailure(files.target, code, reason);
        platform::RemoveFile(files.target);
    }
    if (code == 0 || fetch.Stopped()) {
        // The patch runs in this program's place, or the user stopped the update as one
        // refuses it: this program ends.
        ConfirmExit(false);
        return code == 0 ? PatchOutcome::Started : PatchOutcome::Stopped;
    }
    // A patch that could not be fetched or checked never runs; the program goes on in the
    // version it has, and asks again at the next start.
    SystemMessageBox(kPatchRefusedMessage, kCaption, MB_OK);
    return PatchOutcome::Refused;
}

CTelvio_App::SelfUpdateOutcome SelfUpdateAtStart() {
    switch (CheckSelfUpdate()) {
        case 1: return CTelvio_App::SelfUpdateOutcome::UpToDate;
        case 0:
            // Checked once per start: a refused patch is not offered again before the next.
            return RunSelfUpdate() == PatchOutcome::Refused ? CTelvio_App::SelfUpdateOutcome::UpToDate
                                                             : CTelvio_App::SelfUpdateOutcome::Accepted;
        default: return CTelvio_App::SelfUpdateOutcome::Declined;
    }
}
