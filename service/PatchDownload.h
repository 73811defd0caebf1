#pragma once
#include <cstdint>
#include <string>

// Fetching the patch program and its detached signature, each from the start into a
// freshly created private file (a file left from an earlier update never passes).

// Failures of our own steps, logged where a system error code would stand.
inline constexpr int kTargetNotReplaced = -1;
inline constexpr int kTooLarge = -2;
inline constexpr int kFetchStopped = -5;  // the user stopped the download

// The largest patch and signature accepted, in bytes.
inline constexpr std::uint64_t kMaxPatchBytes = 256ull * 1024 * 1024;
inline constexpr std::uint64_t kMaxSignatureBytes = 4096;

struct PatchFiles {
    std::string server;         // host, with the port the address names
    std::string path;           // the patch's path; the signature's adds ".sig"
    std::string target;         // where the patch goes
    std::string signatureFile;  // where its signature goes
};

struct PatchFetch {
    int code = 0;        // 0 when both arrived whole, else the failing step's code
    std::string reason;  // what failed, for the log
    bool Stopped() const { return code == kFetchStopped; }
};

// Fetches the patch (a download past its size cap is stopped), then its signature. On the
// UI thread of a window host this runs on a worker of its own while the UI thread shows
// the patch's bytes and percent in a panel (ProgressPanel, with `caption`); Escape, the
// panel's button or its close stop the download within a tenth of a second. Without a
// window host the files are fetched on the calling thread.
PatchFetch FetchPatch(const PatchFiles& files, const char* caption);

inline constexpr const char* kPatchDownloadTitle = "업데이트 파일을 내려받는 중입니다.";
