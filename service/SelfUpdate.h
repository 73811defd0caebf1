#pragma once
#include <cstdint>
#include <string>

#include "frame/CTelvio_App.h"
#include "service/PatchDownload.h"

struct AppContext;

// Asks the update server whether a newer program exists and, when it does, asks the
// user to update. 1: up to date, go on; 0: the user agreed (run `RunSelfUpdate`, then
// end start-up); -1: the user refused and the program has been told to end.
// The server's answer is waited for `kStartCheckWaitMs` at most; without one in time
// the program goes on as up to date.
int CheckSelfUpdate();
inline constexpr int kStartCheckWaitMs = 1000;

// Downloads the patch program and its detached signature (showing the download's progress
// once a window host runs), checks the signature against the release key and starts the
// patch. A patch that fails any step is deleted and never started.
enum class PatchOutcome {
    Started,  // the patch runs; the program has been told to end
    Stopped,  // the user stopped the download; the program has been told to end
    Refused,  // not fetched or not checked: the user was told, the program goes on
};
PatchOutcome RunSelfUpdate();
inline constexpr const char* kPatchRefusedMessage = "업데이트 파일을 확인할 수 없어 현재 버전으로 실행합니다.";

// The start-up hook of the application object: the check, and the patch when agreed.
CTelvio_App::SelfUpdateOutcome SelfUpdateAtStart();

// Takes "id", "major_version" and "download_url" from the downloader-version answer into
// the context; members that are absent, null, of another type or out of range are left
// alone; a text that is not a JSON object changes nothing.
void ReadDownloaderAnswer(const std::string& answer, AppContext& context);

// The host (with the port the URL names) and the path of the patch.
struct PatchLocation {
    std::string server;
    std::string path;
};
PatchLocation PatchLocationOf(const std::string& url);


// The public key a patch must be signed with: "KESTRA/release-key.pem" among the
// program's read-only resources unless a test names another file.
std::string ReleaseKeyFile();
void SetReleaseKeyFileForTest(const std::string& file);
