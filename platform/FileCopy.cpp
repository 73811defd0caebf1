#include "platform/FileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/CopyData.h"
#include "platform/UniqueFd.h"

namespace platform {
namespace {

constexpr std::size_t kReadBlockSize = 1024 * 1024;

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

}  // namespace

CopyOutcome CopyFileWithProgress(const std::string& src, const std::string& dst, const CopyProgress& progress) {
    UniqueFd in(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat source {};
    if (in.get() < 0 || ::fstat(in.get(), &source) != 0 || !S_ISREG(source.st_mode)) return CopyOutcome::Failed;
    UniqueFd out = OpenDestination(dst, source);
    if (out.get() < 0) return CopyOutcome::Failed;
    ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    std::uint64_t done = 0;
    CopyOutcome outcome = CopyFileData(in.get(), out.get(), static_cast<std::uint64_t>(source.st_size), progress, done);
    if (outcome == CopyOutcome::Copied && ::fsync(out.get()) == 0 && out.close()) return outcome;
    // Only the file this call opened and truncated is removed: dst is no link.
    out.close();
    ::unlink(dst.c_str());
    return outcome == CopyOutcome::Copied ? CopyOutcome::Failed : outcome;
}

bool SyncFolder(const std::string& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    // A file system that keeps no folder data to flush says so with EINVAL.
    return ::fsync(fd.get()) == 0 || errno == EINVAL;
}

bool ReadUncached(const std::string& path, const std::function<bool(const void* data, std::size_t size)>& block) {
    return ReadUncached(UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), block);
}

bool ReadUncached(UniqueFd fd, const std::function<bool(const void* data, std::size_t size)>& block) {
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
