#include "platform/CopyData.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "platform/CopyBlocks.h"

namespace platform {
namespace {

// Large enough that the per-block cost (a progress call) vanishes beside the data,
// small enough that a stop request is answered within a fraction of a second on a card.
constexpr std::size_t kBlockSize = 4 * 1024 * 1024;
// A smaller file is left in the cache for the flush that takes many files at once: the
// medium then gets them in one stream, and the copy saves a call per file.
constexpr std::uint64_t kWritebackFrom = 1024 * 1024;

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = Retrying([&] { return ::write(fd, data, size); });
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

enum class Step { More, End, Error, Unsupported };

// One block through the kernel; Unsupported when this pair of files cannot use it.
Step KernelBlock(int in, int out, std::uint64_t& done) {
    ssize_t n = Retrying([&] { return ::copy_file_range(in, nullptr, out, nullptr, kBlockSize, 0); });
    if (n > 0) {
        done += static_cast<std::uint64_t>(n);
        return Step::More;
    }
    if (n == 0) return Step::End;
    if (done == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                      errno == EPERM || errno == ETXTBSY))
        return Step::Unsupported;
    return Step::Error;
}

Step BufferBlock(int in, int out, char* buffer, std::uint64_t& done) {
    ssize_t n = Retrying([&] { return ::read(in, buffer, kBlockSize); });
    if (n < 0) return Step::Error;
    if (n == 0) return Step::End;
    if (!WriteAll(out, buffer, static_cast<std::size_t>(n))) return Step::Error;
    done += static_cast<std::uint64_t>(n);
    return Step::More;
}

}  // namespace

CopyOutcome CopyFileData(int in, int out, std::uint64_t total, const CopyProgress& progress, std::uint64_t& done) {
    std::unique_ptr<char[]> buffer;
    std::uint64_t written = 0;  // bytes whose writeback has started
    return RunCopyBlocks(total, progress, done, [&] {
        Step step = buffer ? BufferBlock(in, out, buffer.get(), done) : KernelBlock(in, out, done);
        if (step == Step::Unsupported) {
            buffer = std::make_unique<char[]>(kBlockSize);
            step = BufferBlock(in, out, buffer.get(), done);
        }
        if (done >= kWritebackFrom && done > written) {
            ::sync_file_range(out, static_cast<off_t>(written), static_cast<off_t>(done - written), SYNC_FILE_RANGE_WRITE);
            written = done;
        }
        return step == Step::More ? CopyStep::More : step == Step::End ? CopyStep::End : CopyStep::Error;
    });
}

}  // namespace platform
