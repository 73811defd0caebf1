/*
 * Windows copy helpers. CopyFileData moves a file's data from one handle to another in 4 MiB
 * blocks, one block per step of RunCopyBlocks. OpenSourceFile opens the source as a disk file that
 * is not a folder. It records the source's size, access and write times, volume and index.
 * UnixNsOfTicks turns those FILETIME counts into Unix nanoseconds. DiscardOnClose marks a handle's
 * file for deletion.
 */
#include "platform/CopyData.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "platform/CopyBlocks.h"
#include "platform/WideText.h"

namespace platform {
namespace {

// The same block as on Linux: the per-block cost vanishes beside the data, and a stop
// request is answered within a fraction of a second on a card.
constexpr DWORD kBlockSize = 4 * 1024 * 1024;

// WriteFile may write fewer bytes than asked, so it loops until every byte is out. A success that
// wrote zero bytes counts as failure so the loop cannot spin forever.
bool WriteAll(HANDLE file, const char* data, DWORD size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(file, data, size, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

// FILETIME splits one 64-bit count of 100 ns ticks into two 32-bit halves; the high half is
// shifted above the low one.
std::uint64_t TicksOf(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

// Each step reads at most one block, writes all of it and adds its length to the caller's done. A
// read of zero bytes ends the copy; a failed read or write ends it with an error.
CopyOutcome CopyFileData(void* in, void* out, std::uint64_t total, const CopyProgress& progress, std::uint64_t& done) {
    auto buffer = std::make_unique<char[]>(kBlockSize);
    return RunCopyBlocks(total, progress, done, [&] {
        DWORD got = 0;
        if (!ReadFile(static_cast<HANDLE>(in), buffer.get(), kBlockSize, &got, nullptr)) return CopyStep::Error;
        if (got == 0) return CopyStep::End;
        if (!WriteAll(static_cast<HANDLE>(out), buffer.get(), got)) return CopyStep::Error;
        done += got;
        return CopyStep::More;
    });
}

// Sharing read, write and delete leaves others free to use the file while it is read. On success
// source.handle owns the open handle and nothing here closes it; on refusal it is closed before
// returning false.
bool OpenSourceFile(const std::string& path, SourceFile& source) {
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(file);
        return false;
    }
    source.handle = file;
    source.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    source.accessTime = TicksOf(info.ftLastAccessTime);
    source.writeTime = TicksOf(info.ftLastWriteTime);
    // The volume serial and file index together identify the file, so a destination can be checked
    // for being the same file.
    source.volume = info.dwVolumeSerialNumber;
    source.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

std::int64_t UnixNsOfTicks(std::uint64_t ticks) {
    // FILETIME counts 100 ns since 1601; 1970 is 11644473600 s later.
    constexpr std::int64_t kEpochTicks = 116444736000000000LL;
    // For example, ticks of kEpochTicks plus 10,000,000 (one second) give 1,000,000,000 ns; times
    // before 1970 come out negative.
    return (static_cast<std::int64_t>(ticks) - kEpochTicks) * 100;
}

// The file goes away once every handle to it is closed, so the name is never needed.
void DiscardOnClose(void* handle) {
    FILE_DISPOSITION_INFO discard{};
    discard.DeleteFile = TRUE;
    SetFileInformationByHandle(static_cast<HANDLE>(handle), FileDispositionInfo, &discard, sizeof discard);
}

}  // namespace platform
