#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "service/DownloadControl.h"

class CurlEasy;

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
// where it stopped. Blocks the calling thread; reports through its control's event sink
// (40 at the start and per block, 81 on resume, 41 progress, 70 after a failure message),
// ends a transfer or a log-in at once on its control's stop and pauses between blocks.
class UI_HTTP_Downloader {
public:
    explicit UI_HTTP_Downloader(DownloadControl control = {});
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
    // When the server no longer knows the session (401), the downloader logs in again
    // once with the same client identifier, keeps the new token for its later downloads,
    // hands it to `SetSessionRenewedHandler`'s function and asks again from where the
    // file stands.
    int Download(const char* path, const char* localFile, std::uint32_t sizeLow, std::uint32_t sizeHigh, int reserved,
                 int resume);

    // The session token sent with every request (empty until set).
    void SetSessionToken(const std::string& token) { token_ = token; }
    // Runs on the downloading thread with each renewed token.
    void SetSessionRenewedHandler(std::function<void(const std::string&)> handler) { onRenewed_ = std::move(handler); }

    char m_server[512];
    std::int32_t m_noResume;
    // Non-zero: the expected size is the file's exact size even when it is 0, so that an
    // empty file of a list takes no byte (more ends with kDownloadTooLongResult).
    std::int32_t m_exactSize;

private:
    // One request from `offset` on, writing nothing beyond `limit` (the expected size,
    // when known); sets `sessionRefused` (and returns nothing else of use) when the
    // server answered that it does not know the session.
    int Fetch(const std::string& url, const char* localFile, std::uint64_t offset, std::optional<std::uint64_t> limit,
              bool& sessionRefused);

    const DownloadControl control_;
    // One handle for all the downloads, so they share one connection while the server
    // keeps it open.
    std::unique_ptr<CurlEasy> curl_;
    std::string token_;
    std::function<void(const std::string&)> onRenewed_;
};
