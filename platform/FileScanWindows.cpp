#include "platform/FileScan.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/CopyData.h"
#include "platform/LastError.h"
#include "platform/UniqueHandle.h"
#include "platform/WideText.h"

namespace platform {
namespace {

// A folder is opened too (with the backup flag), so that it is refused as on Linux: by
// the size query, not by the open.
UniqueHandle OpenForScan(const std::string& path, DWORD flags) {
    return UniqueHandle(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
}

// The open file's size, or an error code: only a file on a disk has one.
int SizeOf(HANDLE file, std::uint64_t& size) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return kScanBadLength;
    size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return 0;
}

// Reads up to `size` bytes, retrying short reads; false on a read error.
bool ReadFully(HANDLE file, unsigned char* buffer, std::size_t size, std::size_t& done) {
    done = 0;
    while (done < size) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        if (!ReadFile(file, buffer + done, want, &got, nullptr)) return false;
        if (got == 0) break;
        done += got;
    }
    return true;
}

std::size_t AllocationGranularity() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwAllocationGranularity;
}

}  // namespace

std::optional<FileStamp> StampOf(const std::string& path) {
    if (path.empty()) return std::nullopt;
    // Opened for its attributes only (links followed, as stat does); a folder needs the
    // backup flag to be opened at all and is then refused by its attributes.
    UniqueHandle file(CreateFileW(Widen(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.valid() || !GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
    FileStamp stamp;
    stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.modifiedNs = UnixNsOfTicks(ticks);
    return stamp;
}

int ScanFileBlocks(const std::string& path, std::size_t blockBytes, const ScanConsumer& consume) {
    UniqueHandle file = OpenForScan(path, FILE_FLAG_SEQUENTIAL_SCAN);
    if (!file.valid()) return ErrnoOfLastError();
    std::uint64_t size = 0;
    if (int error = SizeOf(file.get(), size)) return error;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[blockBytes]);
    std::uint64_t offset = 0;
    while (offset < size) {
        std::size_t n = 0;
        if (!ReadFully(file.get(), buffer.get(), blockBytes, n)) return ErrnoOfLastError();
        // The file shrank while it was read: what was read is no state the file had.
        if (n == 0) return ENODATA;
        consume(buffer.get(), n);
        offset += n;
    }
    return 0;
}

int ScanFileViews(const std::string& path, std::size_t viewBytes, const ScanConsumer& consume) {
    UniqueHandle file = OpenForScan(path, 0);
    if (!file.valid()) return ErrnoOfLastError();
    std::uint64_t size = 0;
    if (int error = SizeOf(file.get(), size)) return error;
    if (size == 0) return 0;  // an empty file cannot be mapped
    UniqueHandle mapping(CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping.valid()) return ErrnoOfLastError();
    // A view starts on the allocation granularity (64 KiB), which a page-sized step need
    // not be: map from the boundary below and hand on the part asked for.
    const std::uint64_t granularity = AllocationGranularity();
    std::uint64_t offset = 0;
    while (offset < size) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size - offset, viewBytes));
        const std::uint64_t base = offset - offset % granularity;
        const std::size_t lead = static_cast<std::size_t>(offset - base);
        void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, static_cast<DWORD>(base >> 32),
                                   static_cast<DWORD>(base & 0xFFFFFFFF), lead + chunk);
        if (!view) return ErrnoOfLastError();
        consume(static_cast<const unsigned char*>(view) + lead, chunk);
        UnmapViewOfFile(view);
        offset += chunk;
    }
    return 0;
}

int ScanFileUntilEnd(const std::string& path, std::size_t blockBytes, const ScanConsumer& consume) {
    UniqueHandle file = OpenForScan(path, FILE_FLAG_SEQUENTIAL_SCAN);
    if (!file.valid()) return ErrnoOfLastError();
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[blockBytes]);
    for (;;) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(blockBytes, 1u << 30));
        // A failed read ends the scan quietly, like the end of the file.
        if (!ReadFile(file.get(), buffer.get(), want, &got, nullptr) || got == 0) return 0;
        consume(buffer.get(), got);
    }
}

}  // namespace platform
