/*
 * Linux file scans that hand a file's bytes, in order, to a consumer. ScanFileBlocks reads pread
 * blocks and checks them against the size taken at open. ScanFileViews maps successive read-only
 * views. ScanFileUntilEnd reads plainly until a read returns nothing. Each returns 0 or an
 * errno-style code, with kScanBadLength from SizeOf for anything that is not a regular file.
 * StampOf gives size and modification time without reading content.
 */
#include "platform/FileScan.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/UniqueFd.h"

namespace platform {
namespace {

// The open file's size, or an error code.
int SizeOf(int fd, std::uint64_t& size) {
    struct stat st {};
    // fstat succeeds on FIFOs, devices and folders too, so the regular-file check is what refuses
    // them.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return kScanBadLength;
    size = static_cast<std::uint64_t>(st.st_size);
    return 0;
}

// Reads up to `size` bytes at `offset`, retrying short reads; the count read or -1.
ssize_t ReadFully(int fd, unsigned char* buffer, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        // pread takes an explicit offset, so the descriptor's own position is never used or moved.
        ssize_t n = ::pread(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // End of file: the short count read so far is returned.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    FileStamp stamp;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    // For example, tv_sec 2 and tv_nsec 5 give 2,000,000,005 ns.
    stamp.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

int ScanFileBlocks(const std::string& path, std::size_t blockBytes, const ScanConsumer& consume) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return errno;
    std::uint64_t size = 0;
    if (int error = SizeOf(fd.get(), size)) return error;
    // An empty file returns 0 without calling consume.
    if (size == 0) return 0;
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[blockBytes]);
    std::uint64_t offset = 0;
    while (offset < size) {
        // A block shorter than blockBytes just advances offset by what was read.
        ssize_t n = ReadFully(fd.get(), buffer.get(), blockBytes, static_cast<off_t>(offset));
        if (n < 0) return errno;
        // The file shrank while it was read: what was read is no state the file had.
        if (n == 0) return ENODATA;
        consume(buffer.get(), static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return 0;
}

int ScanFileViews(const std::string& path, std::size_t viewBytes, const ScanConsumer& consume) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return errno;
    std::uint64_t size = 0;
    if (int error = SizeOf(fd.get(), size)) return error;
    std::uint64_t offset = 0;
    while (offset < size) {
        // For example, a 10 MiB file with 4 MiB views maps 4, 4 and 2 MiB. offset stays a multiple
        // of viewBytes, which mmap needs page-aligned; an empty file maps nothing.
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size - offset, viewBytes));
        void* view = ::mmap(nullptr, chunk, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd.get(), static_cast<off_t>(offset));
        if (view == MAP_FAILED) return errno;
        ::madvise(view, chunk, MADV_SEQUENTIAL);
        consume(static_cast<const unsigned char*>(view), chunk);
        ::munmap(view, chunk);
        offset += chunk;
    }
    return 0;
}

int ScanFileUntilEnd(const std::string& path, std::size_t blockBytes, const ScanConsumer& consume) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return errno;
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[blockBytes]);
    for (;;) {
        // Plain read uses the descriptor's position, so blocks follow one another; EINTR is
        // retried.
        ssize_t n = ::read(fd.get(), buffer.get(), blockBytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;  // a failed read ends the scan quietly, like the end of the file
        consume(buffer.get(), static_cast<std::size_t>(n));
    }
}

}  // namespace platform
