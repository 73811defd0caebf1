#include "platform/FileCopy.h"

#include <windows.h>

#include "platform/CopyData.h"
#include "platform/UniqueHandle.h"
#include "platform/WideText.h"

namespace platform {
namespace {

constexpr std::size_t kReadBlockSize = 1024 * 1024;
constexpr DWORD kDefaultSectorSize = 4096;

// Opens dst for writing without following a link, and makes sure it is a regular file
// other than the source before cutting it to nothing. DELETE access lets a failed copy
// remove exactly this file.
UniqueHandle OpenDestination(const std::string& dst, const SourceFile& source) {
    UniqueHandle file(CreateFileW(Widen(dst).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) return file;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return UniqueHandle();
    const std::uint64_t index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    if (info.dwVolumeSerialNumber == source.volume && index == source.index) return UniqueHandle();
    FILE_END_OF_FILE_INFO empty{};
    if (!SetFileInformationByHandle(file.get(), FileEndOfFileInfo, &empty, sizeof empty)) return UniqueHandle();
    return file;
}

// The sector size of the volume that holds `path`: reads past the cache come in whole
// sectors into buffers aligned to them.
DWORD SectorSizeOf(const std::wstring& path) {
    wchar_t root[MAX_PATH + 1] = {};
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    if (!GetVolumePathNameW(path.c_str(), root, MAX_PATH) ||
        !GetDiskFreeSpaceW(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters) || bytesPerSector == 0 ||
        (bytesPerSector & (bytesPerSector - 1)) != 0)
        return kDefaultSectorSize;
    return bytesPerSector;
}

// A buffer on its own pages (page-aligned, and so aligned to any sector of up to 4 KiB;
// VirtualAlloc's 64 KiB granularity covers larger ones).
struct AlignedBuffer {
    explicit AlignedBuffer(std::size_t size) : data(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {}
    ~AlignedBuffer() {
        if (data) VirtualFree(data, 0, MEM_RELEASE);
    }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    void* data;
};

// Writes out what the cache still holds of the file. A file that cannot be opened for
// writing (a read-only one) has nothing of ours waiting.
bool FlushCached(const std::wstring& path, DWORD linkFlag) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, linkFlag, nullptr));
    return !file.valid() || FlushFileBuffers(file.get());
}

}  // namespace

CopyOutcome CopyFileWithProgress(const std::string& src, const std::string& dst, const CopyProgress& progress) {
    SourceFile source;
    if (!OpenSourceFile(src, source)) return CopyOutcome::Failed;
    UniqueHandle in(source.handle);
    UniqueHandle out = OpenDestination(dst, source);
    if (!out.valid()) return CopyOutcome::Failed;
    std::uint64_t done = 0;
    CopyOutcome outcome = CopyFileData(in.get(), out.get(), source.size, progress, done);
    if (outcome == CopyOutcome::Copied && FlushFileBuffers(out.get()) && CloseHandle(out.release())) return outcome;
    // Only the file this call opened and cut is removed: the handle names it, not the path.
    if (out.valid()) DiscardOnClose(out.get());
    return outcome == CopyOutcome::Copied ? CopyOutcome::Failed : outcome;
}

bool SyncFolder(const std::string& folder) {
    const std::wstring path = Widen(folder);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    UniqueHandle handle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid()) return false;
    if (FlushFileBuffers(handle.get())) return true;
    // A file system that keeps no folder data to flush says so.
    const DWORD error = GetLastError();
    return error == ERROR_INVALID_FUNCTION || error == ERROR_INVALID_PARAMETER || error == ERROR_ACCESS_DENIED;
}

bool ReadUncached(const std::string& path, const std::function<bool(const void* data, std::size_t size)>& block) {
    return ReadPastCache(Widen(path), true, block);
}

bool ReadPastCache(const std::wstring& path, bool followLink, const std::function<bool(const void*, std::size_t)>& block) {
    const DWORD linkFlag = followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT;
    // Dirty cached pages first go to the medium; the read below then bypasses the cache,
    // so every block comes from the medium itself.
    if (!FlushCached(path, linkFlag)) return false;
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN | linkFlag,
                                  nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    // Every read asks for whole sectors; the last one answers the file's remainder.
    const DWORD sector = SectorSizeOf(path);
    const DWORD size = static_cast<DWORD>((kReadBlockSize + sector - 1) / sector * sector);
    AlignedBuffer buffer(size);
    if (!buffer.data) return false;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer.data, size, &got, nullptr)) return false;
        if (got == 0) break;
        if (block && !block(buffer.data, got)) return false;
    }
    return true;
}

}  // namespace platform
