#include "service/DownloadBlocks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "frame/Log.h"
#include "platform/Files.h"
#include "service/DownloadEvents.h"
#include "service/NotFoundPage.h"
#include "service/ServiceMessage.h"
#include "service/UI_HTTP_Downloader.h"

namespace {

constexpr const char* kDiskFullMessage = "디스크가 가득 찼습니다. 디스크를 정리 후 다운로드를 시도하세요.";
constexpr auto kLongestHold = std::chrono::milliseconds(100);

// The write failed for want of room: the disk, the user's quota (a system without quotas
// has no number for it) or the largest file allowed.
bool IsDiskFull(int error) {
#ifdef EDQUOT
    if (error == EDQUOT) return true;
#endif
    return error == ENOSPC || error == EFBIG;
}

}  // namespace

DownloadBlocks::DownloadBlocks(const DownloadControl& control, std::FILE* file, std::string path, std::string fileName,
                               std::uint64_t offset)
    : control_(control),
      file_(file), path_(std::move(path)), fileName_(std::move(fileName)), total_(offset), fileEnd_(offset) {
    held_.reserve(kHeldBlocks * kDownloadBlockSize);
}

void DownloadBlocks::Take(const char* data, size_t size) {
    while (size > 0 && !result_) {
        size_t filling = held_.size() - checked_;
        size_t take = std::min<size_t>(size, kDownloadBlockSize - filling);
        held_.insert(held_.end(), data, data + take);
        data += take;
        size -= take;
        if (filling + take == kDownloadBlockSize) CompleteBlock(kDownloadBlockSize);
    }
    Poll();
}

void DownloadBlocks::Poll() {
    if (result_) return;
    if (StopWanted() || PauseWanted()) {
        WriteHeld(true);
        if (!result_) StopWanted() ? Stop() : Pause();
    } else if (checked_ > 0 && std::chrono::steady_clock::now() - heldSince_ >= kLongestHold) {
        WriteHeld(false);
    }
}

void DownloadBlocks::Finish() {
    if (!result_ && held_.size() > checked_) CompleteBlock(held_.size() - checked_);
    if (!result_) WriteHeld(false);
}

void DownloadBlocks::Overflow() {
    Finish();
    if (result_) return;
    TraceLog("[Download][ERR] %s : more data than the expected %llu bytes\n", path_.c_str(),
             static_cast<unsigned long long>(total_));
    DebugLog("[Download][ERR] %s : more data than the expected %llu bytes[%d]", path_.c_str(),
             static_cast<unsigned long long>(total_), __LINE__);
    result_ = kDownloadTooLongResult;
}

// The checks a block passes before it may be written, in their order.
void DownloadBlocks::CompleteBlock(size_t size) {
    bool stop = StopWanted(), pause = !stop && PauseWanted();
    bool notFound = !stop && !pause && HasNotFoundMarker({held_.data() + checked_, size});
    if (stop || pause || notFound) {
        held_.resize(checked_);  // this block is never written
        WriteHeld(true);
        if (result_) return;
        if (stop) return Stop();
        if (pause) return Pause();
        result_ = kDownloadNotFound;
        return;
    }
    if (checked_ == 0) heldSince_ = std::chrono::steady_clock::now();
    checked_ += size;
    sizes_.push_back(static_cast<std::uint32_t>(size));
    if (sizes_.size() == kHeldBlocks) WriteHeld(false);
}

// Writes the checked blocks in one call, then sends their events one by one. When a
// stop or pause was asked for before this call, every held block still counts (it was
// complete before the request); otherwise a request made while events are sent takes
// effect after the block whose events raised it.
void DownloadBlocks::WriteHeld(bool requestBefore) {
    if (checked_ == 0) return;
    errno = 0;
    size_t written = std::fwrite(held_.data(), 1, checked_, file_);
    int error = errno;
    fileEnd_ += written;
    std::uint64_t start = total_;
    for (size_t i = 0; i < sizes_.size(); ++i) {
        if (total_ + sizes_[i] > start + written) return WriteFailed(error);
        if (control_.blockKept) control_.blockKept(held_.data() + (total_ - start), sizes_[i]);
        SendBlockEvents(sizes_[i]);
        if (requestBefore) continue;
        if (StopWanted()) return Stop();
        if (i + 1 < sizes_.size() && PauseWanted()) return Pause();
    }
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(checked_));
    sizes_.clear();
    checked_ = 0;
}

void DownloadBlocks::SendBlockEvents(std::uint32_t size) {
    total_ += size;
    control_.Send(kEventBytes, size, 0, nullptr);
    control_.Send(kEventFileProgress, static_cast<std::uint32_t>(total_), static_cast<std::uint32_t>(total_ >> 32), fileName_.c_str());
}

// Leaves in the file only the blocks whose events were sent.
void DownloadBlocks::CutFile() {
    if (fileEnd_ <= total_) return;
    if (platform::ResizeFile(file_, total_)) fileEnd_ = total_;
    platform::SeekFile(file_, total_);
}

void DownloadBlocks::Stop() {
    result_ = kDownloadStoppedResult;
    CutFile();
}

void DownloadBlocks::Pause() {
    result_ = kDownloadPausedResult;
    CutFile();
}

void DownloadBlocks::WriteFailed(int error) {
    TraceLog("[Download][ERR] write %s : %s\n", path_.c_str(), std::strerror(error));
    DebugLog("[Download][ERR] write %s : %s[%d]", path_.c_str(), std::strerror(error), __LINE__);
    if (IsDiskFull(error)) ServiceMessageBox(kDiskFullMessage, nullptr, 0);
    control_.Send(kEventPause, 0, 0, nullptr);
    Pause();
}
