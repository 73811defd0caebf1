/*
 * Maps a whole file on Windows: CreateFileW opens it, a file mapping object backs the view, and
 * both handles are kept so Close can release them after unmapping.
 */
#include "platform/MappedRegion.h"

#include <windows.h>

#include "platform/WideText.h"

namespace platform {

MappedRegion::Failure MappedRegion::Open(const std::string& path, bool writable) {
    Close();
    HANDLE file = CreateFileW(Widen(path).c_str(), writable ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                              FILE_SHARE_READ | (writable ? 0 : FILE_SHARE_WRITE), nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Failure::Open;
    file_ = file;
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        Close();
        return Failure::Open;
    }
    size_ = static_cast<std::size_t>(size.QuadPart);
    if (size_ == 0) {
        base_ = emptyView_;
        mappedEmpty_ = true;
        return Failure::None;
    }
    // A read-only view is copy-on-write, as the private mapping on Linux: the program may
    // change its copy without touching the file.
    mapping_ = CreateFileMappingW(file, nullptr, writable ? PAGE_READWRITE : PAGE_WRITECOPY, 0, 0, nullptr);
    void* view = mapping_ ? MapViewOfFile(mapping_, writable ? FILE_MAP_WRITE : FILE_MAP_COPY, 0, 0, 0) : nullptr;
    if (!view) {
        Close();
        return Failure::Map;
    }
    base_ = static_cast<unsigned char*>(view);
    return Failure::None;
}

void MappedRegion::Close() {
    if (base_ && !mappedEmpty_) {
        // Dirty pages are flushed before unmapping, then FlushFileBuffers pushes the file's own
        // buffers to disk.
        FlushViewOfFile(base_, 0);
        UnmapViewOfFile(base_);
        if (file_) FlushFileBuffers(static_cast<HANDLE>(file_));
    }
    base_ = nullptr;
    mappedEmpty_ = false;
    size_ = 0;
    // The mapping handle closes before the file handle, the reverse of their creation.
    if (mapping_) CloseHandle(static_cast<HANDLE>(mapping_));
    if (file_) CloseHandle(static_cast<HANDLE>(file_));
    mapping_ = nullptr;
    file_ = nullptr;
}

}  // namespace platform
