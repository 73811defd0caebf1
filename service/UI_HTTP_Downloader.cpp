#include "service/UI_HTTP_Downloader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "frame/AppContext.h"
#include "frame/Log.h"
#include "platform/DownloadFile.h"
#include "platform/Files.h"
#include "platform/UniqueFile.h"
#include "service/CurlEasy.h"
#include "service/DownloadBlocks.h"
#include "service/DownloadEvents.h"
#include "service/ServerApi.h"
#include "service/ServiceMessage.h"
#include "service/SessionRenewal.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kNetworkMessage = "서버 연결이 원활치 않습니다.\n\n잠시후 다시 시도해 주십시오.";
// libcurl's receive buffer. With the blocks written in 80 KiB (DownloadBlocks), the data
// of one receive is copied, checked, put into the CRC and written while it is still in
// the processor's cache; 512 KiB buffers and writes measured 0.8 to 1.1 x the curl tool,
// 64 KiB 1.1 to 1.8 x in the same runs (service_download_bench).
constexpr long kReceiveBuffer = 64 * 1024;
// Escapes the bytes that cannot stand in a URL as they are (blanks, controls, non-ASCII
// and a few delimiters). "%", "#", "&", "?" and "=" are left alone: a caller that means
// them as data escapes them itself (`MakeFileDownloadPath`).
std::string EscapeUnsafeUrlBytes(std::string_view path) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c)) {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// One transfer: the answer's status decides whether its body is the file's data from
// the requested offset; accepted data goes to the file through `DownloadBlocks`.
class Transfer {
public:
    // `limit` is the expected size (nothing when unknown): no byte beyond it is written.
    Transfer(const DownloadControl& control, std::string localPath, std::string fileName, std::uint64_t offset,
             std::optional<std::uint64_t> limit)
        : control_(control),
          localPath_(std::move(localPath)), fileName_(std::move(fileName)), offset_(offset), limit_(limit) {}
    ~Transfer() { CloseFile(); }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Created when missing; an existing file is emptied only once an answer is accepted.
    // A partial file is cut back to the offset, dropping a piece of a block and any room
    // an interrupted run had reserved beyond its end.
    bool OpenFile() {
        file_ = platform::OpenDownloadTarget(localPath_);
        if (!file_) {
            const char* why = std::strerror(errno);
            TraceLog("[Download][ERR] open %s : %s\n", localPath_.c_str(), why);
            DebugLog("[Download][ERR] open %s : %s[%d]", localPath_.c_str(), why, __LINE__);
            return false;
        }
        std::setvbuf(file_.get(), nullptr, _IONBF, 0);
        if (offset_ > 0 && platform::FileLength(file_.get()).value_or(0) < offset_) offset_ = 0;  // gone meanwhile
        if (offset_ > 0) platform::ResizeFile(file_.get(), offset_);
        return true;
    }

    std::uint64_t offset() const { return offset_; }

    void Attach(const CurlEasy& easy) {
        curl_ = &easy;
        CURL* curl = easy.get();
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    }

    // Writes what is left of the last block once the data has ended.
    void Finish() {
        if (blocks_) blocks_->Finish();
    }
    // Acts on a stop that ended the transfer between two pieces of data.
    void Settle() {
        if (blocks_) blocks_->Poll();
    }
    // A partial file that the server would not continue is emptied, so the next
    // attempt asks for the whole file instead of the same range again.
    void ForgetPartialFile() {
        if (offset_ == 0 || !file_) return;
        platform::ResizeFile(file_.get(), 0);
    }

    bool accepted() const { return blocks_.has_value(); }
    std::optional<int> result() const { return blocks_ ? blocks_->result() : std::nullopt; }
    long rejectedStatus() const { return rejectedStatus_; }
    // A 416 answer that names the file's full size as the offset: nothing is missing.
    bool AlreadyComplete() const {
        return rejectedStatus_ == 416 && offset_ > 0 && contentRange_.find("*/" + std::to_string(offset_)) != std::string::npos;
    }
    void CloseFile() {
        if (file_ && blocks_) platform::ReleaseReservedSpace(file_.get());
        file_.reset();
    }

private:
    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        std::string_view line(data, size * count);
        if (StartsWithNoCase(line, "HTTP/")) {
            size_t space = line.find(' ');
            self->status_ = space == std::string_view::npos ? 0 : std::atol(std::string(line.substr(space + 1, 3)).c_str());
            self->contentRange_.clear();
            self->contentLength_ = 0;
        } else if (StartsWithNoCase(line, "Content-Range:")) {
            self->contentRange_ = std::string(line.substr(14));
        } else if (StartsWithNoCase(line, "Content-Length:")) {
            self->contentLength_ = std::strtoull(std::string(line.substr(15)).c_str(), nullptr, 10);
        } else if ((line == "\r\n" || line == "\n") && self->status_ >= 200) {
            self->Decide();
        }
        return size * count;
    }

    void Decide() {
        if (IsRedirect()) return;  // the next answer decides
        unsigned long long rangeStart = 0;
        const bool hasRange = std::sscanf(contentRange_.c_str(), " bytes %llu-", &rangeStart) == 1;
        if (status_ == 206 && hasRange && rangeStart == offset_) {
            Accept();
        } else if (status_ == 200 || (status_ == 206 && hasRange && rangeStart == 0)) {
            // The whole file: it is written from the start, whatever was asked for.
            offset_ = 0;
            Accept();
        } else {
            rejectedStatus_ = status_;
        }
    }

    bool IsRedirect() const { return status_ >= 300 && status_ < 400; }

    void Accept() {
        platform::ResizeFile(file_.get(), offset_);  // drops whatever lay beyond the offset
        platform::SeekFile(file_.get(), offset_);
        // Reserving the room up front makes the writes cheaper; the file's size still
        // grows only with what is written, so a resume after a failure stays exact. No
        // more than the expected size is reserved, whatever the answer announces.
        end_ = offset_;
        std::uint64_t reserve = contentLength_;
        if (limit_) reserve = std::min(reserve, Room());
        platform::ReserveFileSpace(file_.get(), offset_, reserve);
        if (control_.dataStarts) control_.dataStarts(offset_);
        if (control_.announcedSize) control_.announcedSize(offset_ + contentLength_);
        blocks_.emplace(control_, file_.get(), localPath_, fileName_, offset_);
        if (offset_ != 0)
            control_.Send(kEventResumeOffset, static_cast<std::uint32_t>(offset_), static_cast<std::uint32_t>(offset_ >> 32), nullptr);
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        size_t n = size * count;
        if (!self->blocks_) return self->IsRedirect() ? n : 0;  // a rejected answer ends the transfer
        if (self->blocks_->result()) return 0;
        const size_t take = !self->limit_ ? n : static_cast<size_t>(std::min<std::uint64_t>(n, self->Room()));
        self->end_ += take;
        self->blocks_->Take(data, take);
        if (take < n && !self->blocks_->result()) self->blocks_->Overflow();
        return self->blocks_->result() ? 0 : n;
    }

    // Bytes the expected size still leaves for the answer's data.
    std::uint64_t Room() const { return limit_ && *limit_ > end_ ? *limit_ - end_ : 0; }

    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* self = static_cast<Transfer*>(user);
        if (self->blocks_) self->blocks_->Poll();
        return (self->blocks_ && self->blocks_->result()) || self->curl_->Stopped() ? 1 : 0;
    }

    const DownloadControl& control_;
    const CurlEasy* curl_ = nullptr;
    std::string localPath_;
    std::string fileName_;
    std::uint64_t offset_;
    std::optional<std::uint64_t> limit_;
    std::uint64_t end_ = 0;  // where the accepted data has reached in the file
    platform::UniqueFile file_;
    std::optional<DownloadBlocks> blocks_;
    long status_ = 0;
    std::string contentRange_;
    std::uint64_t contentLength_ = 0;
    long rejectedStatus_ = 0;
};

std::string FileNamePart(const char* localFile) {
    std::string name = localFile;
    for (char& c : name)
        if (c == '/') c = '\\';
    size_t slash = name.rfind('\\');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

int NetworkFailure(const DownloadControl& control, int code) {
    TraceLog("[Download][ERR] InternetException : [%d]\n", code);
    DebugLog("[Download][ERR] InternetException : [%d][%d]", code, __LINE__);
    ServiceMessageBox(kNetworkMessage, nullptr, 0);
    control.Send(kEventPause, 0, 0, nullptr);
    return kDownloadNetworkError;
}

}  // namespace

UI_HTTP_Downloader::UI_HTTP_Downloader(DownloadControl control)
    : m_server{}, m_noResume(0), m_exactSize(0), control_(std::move(control)) {}

UI_HTTP_Downloader::~UI_HTTP_Downloader() = default;

void UI_HTTP_Downloader::SetServer(const char* server) {
    std::snprintf(m_server, sizeof m_server, "%s", server ? server : "");
}

int UI_HTTP_Downloader::Download(const char* path, const char* localFile, std::uint32_t sizeLow, std::uint32_t sizeHigh,
                                 int /*reserved*/, int resume) {
    std::string url = std::string(ServerScheme()) + "://" + m_server + "/" + EscapeUnsafeUrlBytes(path ? path : "");
    TraceLog("UI_HTTP_Downloader::Download() : %s \n", url.c_str());
    DebugLog("UI_HTTP_Downloader::Download() : %s[%d]", url.c_str(), __LINE__);

    std::uint64_t expected = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
    const bool sizeKnown = expected != 0 || m_exactSize != 0;
    std::uint64_t offset = 0;
    std::error_code ec;
    std::uint64_t present = resume && !m_noResume ? fs::file_size(localFile, ec) : 0;
    if (resume && !m_noResume && !ec && present != expected) {
        if (sizeKnown && present > expected) {
            // Longer than the list says: the file is not a part of this one; start again.
            TraceLog("%s 파일 크기 초과, 처음부터 다시 받기. (%llu/%llu)\n", localFile, static_cast<unsigned long long>(present),
                     static_cast<unsigned long long>(expected));
            DebugLog("%s 파일 크기 초과, 처음부터 다시 받기. (%llu/%llu)[%d]", localFile,
                     static_cast<unsigned long long>(present), static_cast<unsigned long long>(expected), __LINE__);
        } else {
            // Only whole blocks count: a run killed in the middle of a write may have left
            // a piece of one.
            offset = present - present % kDownloadBlockSize;
            TraceLog("%s 파일 이어받기 시작. (%llu/%llu)\n", localFile, static_cast<unsigned long long>(offset),
                     static_cast<unsigned long long>(expected));
            DebugLog("%s 파일 이어받기 시작. (%llu/%llu)[%d]", localFile, static_cast<unsigned long long>(offset),
                     static_cast<unsigned long long>(expected), __LINE__);
        }
    }

    bool sessionRefused = false;
    const std::optional<std::uint64_t> limit = sizeKnown ? std::optional(expected) : std::nullopt;
    int result = Fetch(url, localFile, offset, limit, sessionRefused);
    if (!sessionRefused) return result;
    std::string renewed = RenewSession();
    if (!renewed.empty()) {
        token_ = std::move(renewed);
        if (onRenewed_) onRenewed_(token_);
        // The refused answer wrote nothing: the file stands where the first request found it.
        result = Fetch(url, localFile, offset, limit, sessionRefused);
        if (!sessionRefused) return result;
    } else if (control_.stop.StopRequested()) {
        // The log-in was cut off by a stop or the closing program: no message.
        return kDownloadStoppedResult;
    }
    return NetworkFailure(control_, static_cast<int>(kSessionUnknownStatus));
}

int UI_HTTP_Downloader::Fetch(const std::string& url, const char* localFile, std::uint64_t offset,
                              std::optional<std::uint64_t> limit, bool& sessionRefused) {
    sessionRefused = false;
    if (!curl_ || !*curl_) curl_ = std::make_unique<CurlEasy>("VX_UPDATER", control_.stop);
    CurlEasy& curl = *curl_;
    if (!curl) return kDownloadNotFound;
    curl.StartNewRequest();
    Transfer transfer(control_, localFile, FileNamePart(localFile), offset, limit);
    control_.Send(kEventBytes, 0, 0, nullptr);
    if (!transfer.OpenFile()) {
        // The caller's size check finds the file missing or short.
        return kDownloadDone;
    }

    curl.SetUrl(url);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
    char range[64];
    std::snprintf(range, sizeof range, "Range: bytes=%llu-", static_cast<unsigned long long>(transfer.offset()));
    curl.SetHeaderLines({"Accept-Ranges: bytes", "User-Agent: HttpDownload", range},
                        {"x-access-token: " + token_});
    transfer.Attach(curl);

    CURLcode code = curl.Perform();
    if (!transfer.result() && curl.Stopped()) {
        // The worker was told to stop, or the program is closing: no message.
        transfer.Settle();
        transfer.CloseFile();
        return kDownloadStoppedResult;
    }
    if (transfer.result()) {
        // Ended by a stop, a pause, a not-found page or a full disk.
    } else if (!transfer.accepted()) {
        if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL) {
            transfer.CloseFile();
            return NetworkFailure(control_, code);
        }
        if (transfer.rejectedStatus() == 404 || transfer.rejectedStatus() == 410) {
            transfer.CloseFile();
            return kDownloadNotFound;
        }
        if (SessionWasRefused(transfer.rejectedStatus(), token_)) {
            transfer.CloseFile();
            sessionRefused = true;
            return kDownloadNetworkError;
        }
        if (transfer.AlreadyComplete()) {
            transfer.CloseFile();
            return kDownloadDone;
        }
        // A range the server answers at another place (or cannot serve) would be asked
        // for again and again; a server error or a refused login leaves the file usable.
        if (transfer.rejectedStatus() == 206 || transfer.rejectedStatus() == 416) transfer.ForgetPartialFile();
        transfer.CloseFile();
        return NetworkFailure(control_, code != CURLE_OK ? code : static_cast<int>(transfer.rejectedStatus()));
    } else if (code != CURLE_OK) {
        transfer.Finish();  // what arrived is the file's own data; keep it for the next resume
        transfer.CloseFile();
        return NetworkFailure(control_, code);
    } else {
        transfer.Finish();
    }
    int result = transfer.result().value_or(kDownloadDone);
    transfer.CloseFile();
    return result;
}
