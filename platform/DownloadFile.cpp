#include "platform/DownloadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/UniqueFd.h"

namespace platform {

UniqueFile OpenDownloadTarget(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
    if (fd.get() < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return nullptr;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return nullptr;
    }
    // Opened without waiting; the writes that follow may block like any file write.
    int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return nullptr;
    std::FILE* file = ::fdopen(fd.get(), "r+b");
    if (!file) return nullptr;
    fd.release();
    return UniqueFile(file);
}

std::optional<std::uint64_t> FileLength(std::FILE* file) {
    struct stat st {};
    if (std::fflush(file) != 0 || ::fstat(fileno(file), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

void ReleaseReservedSpace(std::FILE* file) {
    struct stat st {};
    if (std::fflush(file) != 0 || ::fstat(fileno(file), &st) != 0) return;
    // Cutting a file to its own length frees the blocks allocated past its end; a file
    // system that cannot keeps them, which costs room but no data.
    [[maybe_unused]] int cut = ::ftruncate(fileno(file), st.st_size);
}

}  // namespace platform
