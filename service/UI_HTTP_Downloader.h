#pragma once
#include <cstdint>

// Result codes of `UI_HTTP_Downloader::Download`.
inline constexpr int kDownloadDone = 0;
inline constexpr int kDownloadStoppedResult = -31001;
inline constexpr int kDownloadPausedResult = -31003;
inline constexpr int kDownloadNotFound = -404;
inline constexpr int kDownloadNetworkError = 31004;
// The server sent more than the expected size; the file holds exactly the expected size.
inline constexpr int kDownloadTooLongResult = -31005;

// Size of the blocks the file is written in; pause and stop take effect between blocks.
inline constexpr std::uint32_t kDownloadBlockSize = 20480;

// Fetches one file from the update server into a local file, continuing a partial file
// where it stopped. Blocks the calling thread; reports through `g_pfnDownloadEvent`
// (40 at the start and per block, 81 on resume, 41 progress, 70 after a failure message)
// and watches `g_downloadState` and `g_isQuitting` between blocks.
class UI_HTTP_Downloader {
public:
    UI_HTTP_Downloader();
    virtual ~UI_HTTP_Downloader();
    UI_HTTP_Downloader(const UI_HTTP_Downloader&) = delete;
    UI_HTTP_Downloader& operator=(const UI_HTTP_Downloader&) = delete;

    // Host, optionally with ":port"; at most 511 characters are kept.
    void SetServer(const char* server);

    // `path` follows the server address in the URL (no leading "/"); `localFile` is the
    // target; the expected size (0 when unknown) is given in two 32-bit halves;
    // `reserved` is 0; a non-zero `resume` continues an existing shorter file from its
    // last whole block. With an expected size, data beyond it ends the download with
    // `kDownloadTooLongResult`.
    int Download(const char* path, const char* localFile, std::uint32_t sizeLow, std::uint32_t sizeHigh, int reserved,
                 int resume);

    char m_server[512];
    std::int32_t m_noResume;
    // Non-zero: the expected size is the file's exact size even when it is 0, so that an
    // empty file of a list takes no byte (more ends with kDownloadTooLongResult).
    std::int32_t m_exactSize;
};
