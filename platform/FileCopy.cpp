#include "platform/FileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/UniqueFd.h"

namespace platform {
namespace {

// Large enough that the per-block cost (a progress call) vanishes beside the data,
// small enough that a stop request is answered within a fraction of a second on a card.
constexpr std::size_t kBlockSize = 4 * 1024 * 1024;
constexpr std::size_t kReadBlockSize = 1024 * 1024;

// A read or write that a signal interrupted is simply tried again.
template <typename Call>
ssize_t Retrying(Call call) {
    ssize_t n;
    do n = call();
    while (n < 0 && errno == EINTR);
    return n;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = Retrying([&] { return ::write(fd, data, size); });
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Opens dst for writing without following a link and without blocking on a FIFO, and
// makes sure it is a regular file other than `source` before truncating it.
UniqueFd OpenDestination(const std::string& dst, const struct stat& source) {
    UniqueFd fd(::open(dst.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (fd.get() < 0) return fd;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_dev == source.st_dev && st.st_ino == source.st_ino))
        return UniqueFd();
    int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0 || ::ftruncate(fd.get(), 0) != 0)
        return UniqueFd();
    return fd;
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

// The block loop: the kernel copy while it works, else read/write through a buffer.
CopyOutcome CopyData(int in, int out, std::uint64_t total, const CopyProgress& progress) {
    std::unique_ptr<char[]> buffer;
    std::uint64_t done = 0;
    bool quiet = false;
    bool called = false;
    for (;;) {
        const std::uint64_t start = done;
        Step step = buffer ? BufferBlock(in, out, buffer.get(), done) : KernelBlock(in, out, done);
        // Start writing each block to the disk at once, so the card is busy while the next
        // block is read and the final fsync waits for little more than the last block.
        if (done > start)
            ::sync_file_range(out, static_cast<off_t>(start), static_cast<off_t>(done - start), SYNC_FILE_RANGE_WRITE);
        if (step == Step::Unsupported) {
            buffer = std::make_unique<char[]>(kBlockSize);
            continue;
        }
        if (step == Step::Error) return CopyOutcome::Failed;
        // A file that ends exactly on a block was already reported at its last block.
        if (step == Step::End && called) break;
        called = true;
        if (progress && !quiet) {
            CopyAnswer answer = progress(total < done ? done : total, done);
            if (answer == CopyAnswer::Stop) return CopyOutcome::Stopped;
            quiet = answer == CopyAnswer::Quiet;
        }
        if (step == Step::End) break;
    }
    return CopyOutcome::Copied;
}

}  // namespace

CopyOutcome CopyFileWithProgress(const std::string& src, const std::string& dst, const CopyProgress& progress,
                                 UnflushedFile* unflushed) {
    UniqueFd in(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat source {};
    if (in.get() < 0 || ::fstat(in.get(), &source) != 0 || !S_ISREG(source.st_mode)) return CopyOutcome::Failed;
    UniqueFd out = OpenDestination(dst, source);
    if (out.get() < 0) return CopyOutcome::Failed;
    ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    const CopyOutcome outcome = CopyData(in.get(), out.get(), static_cast<std::uint64_t>(source.st_size), progress);
    if (outcome == CopyOutcome::Copied) {
        UnflushedFile copied(std::move(out), dst);
        if (!unflushed) return copied.Flush() ? outcome : CopyOutcome::Failed;
        *unflushed = std::move(copied);
        return outcome;
    }
    // Only the file this call opened and truncated is removed: dst is no link.
    out.close();
    ::unlink(dst.c_str());
    return outcome;
}

bool UnflushedFile::Flush(bool volumeSynced) {
    if (fd_.get() < 0) return false;
    if (Finish(volumeSynced) && fd_.close()) return true;
    // Only the file the copy opened and truncated is removed: its path is no link.
    fd_.close();
    ::unlink(path_.c_str());
    return false;
}

bool UnflushedFile::Finish(bool volumeSynced) {
    if (!volumeSynced) return ::fsync(fd_.get()) == 0;
    // The volume's sync wrote the data and the metadata already; waiting on the file's own
    // range collects the write errors it met, as fsync would report them.
    return ::sync_file_range(fd_.get(), 0, 0,
                             SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) == 0;
}

FlushQueue::FlushQueue(std::function<void(int tag)> failed, std::size_t open)
    : failed_(std::move(failed)), open_(open == 0 ? 1 : open) {}

void FlushQueue::Add(UnflushedFile file, int tag) {
    if (due_.size() >= open_) FlushAll();
    due_.emplace_back(std::move(file), tag);
}

bool FlushQueue::FlushAll(const std::function<bool()>& stop) {
    // One sync of the whole volume first: it takes every due file in one stream and
    // commits the metadata once, where a flush per file waits for the medium each time.
    // When it reports a problem, each file gets its own full flush, which tells which
    // one failed.
    const bool volumeSynced = !due_.empty() && ::syncfs(due_.front().first.fd_.get()) == 0;
    while (!due_.empty()) {
        if (stop && stop()) return false;
        auto [file, tag] = std::move(due_.front());
        due_.pop_front();
        if (!file.Flush(volumeSynced) && failed_) failed_(tag);
    }
    return true;
}

bool SyncFolder(const std::string& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    // A file system that keeps no folder data to flush says so with EINVAL.
    return ::fsync(fd.get()) == 0 || errno == EINVAL;
}

bool ReadUncached(const std::string& path, const std::function<bool(const void* data, std::size_t size)>& block) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Only clean pages leave the cache: write out what is dirty first, then drop them, so
    // every block below comes from the medium itself. (Making the data durable is the
    // flush's job, before this; here it only has to be on the medium.)
    if (::sync_file_range(fd.get(), 0, 0,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0)
        return false;
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED);
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    auto buffer = std::make_unique<char[]>(kReadBlockSize);
    for (;;) {
        ssize_t n = Retrying([&] { return ::read(fd.get(), buffer.get(), kReadBlockSize); });
        if (n < 0) return false;
        if (n == 0) break;
        if (block && !block(buffer.get(), static_cast<std::size_t>(n))) return false;
    }
    // Leave no copy of the card's data behind in the cache either.
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED);
    return true;
}

}  // namespace platform
