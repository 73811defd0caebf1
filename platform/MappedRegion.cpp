/*
 * Maps a whole regular file with mmap: read-only opens get a private copy-on-write view, writable
 * ones a shared view written back to the file, and empty files point at a static byte. Open calls
 * Close first, so a region can be reopened.
 */
#include "platform/MappedRegion.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

MappedRegion::Failure MappedRegion::Open(const std::string& path, bool writable) {
    Close();
    fd_ = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd_ < 0) return Failure::Open;
    struct stat st {};
    // Devices, pipes and folders are refused, since their size does not describe mappable bytes.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return Failure::Open;
    }
    size_ = static_cast<std::size_t>(st.st_size);
    if (size_ == 0) {
        base_ = emptyView_;
        mappedEmpty_ = true;
        return Failure::None;
    }
    void* view = ::mmap(nullptr, size_, writable ? PROT_READ | PROT_WRITE : PROT_READ,
                        writable ? MAP_SHARED : MAP_PRIVATE, fd_, 0);
    if (view == MAP_FAILED) {
        Close();
        return Failure::Map;
    }
    base_ = static_cast<unsigned char*>(view);
    return Failure::None;
}

void MappedRegion::Close() {
    if (base_ && !mappedEmpty_) {
        ::msync(base_, size_, MS_SYNC);
        ::munmap(base_, size_);
    }
    base_ = nullptr;
    mappedEmpty_ = false;
    size_ = 0;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace platform
