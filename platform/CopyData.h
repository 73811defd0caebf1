#pragma once
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#ifndef _WIN32
#include <sys/types.h>
#endif

#include "platform/FileCopy.h"

// The data loop the file copies share (platform/ only).
namespace platform {

#ifdef _WIN32
// Copies the data of the file handle `in` (`total` bytes by its size) to the handle `out`
// in large blocks, `progress` after each block as on Linux. The system's lazy writer
// takes the data to the medium as it comes; the flush waits for it. `done` gets the
// bytes copied.
CopyOutcome CopyFileData(void* in, void* out, std::uint64_t total, const CopyProgress& progress, std::uint64_t& done);

// What a copy needs to know of its source.
struct SourceFile {
    void* handle = nullptr;        // open for reading; the caller closes it
    std::uint64_t size = 0;
    std::uint64_t accessTime = 0;  // FILETIME ticks
    std::uint64_t writeTime = 0;
    std::uint32_t volume = 0;      // with `index`, the file's identity
    std::uint64_t index = 0;
};
// Opens a regular file to copy from (links followed); false for a folder, a device or a
// missing file.
bool OpenSourceFile(const std::string& path, SourceFile& source);
// FILETIME ticks (100 ns since 1601) as nanoseconds since 1970.
std::int64_t UnixNsOfTicks(std::uint64_t ticks);
// Marks the open file (opened with DELETE access) to be removed when the handle closes:
// exactly the file this handle names goes, whatever is at its path by then.
void DiscardOnClose(void* handle);
// Reads the file at `path` past the system's cache (FILE_FLAG_NO_BUFFERING, aligned
// blocks of whole sectors), handing each block to `block`. Its data is flushed first.
// With `followLink` false a link at the last component is refused.
bool ReadPastCache(const std::wstring& path, bool followLink, const std::function<bool(const void*, std::size_t)>& block);
#else
// A read or write that a signal interrupted is simply tried again.
template <typename Call>
ssize_t Retrying(Call call) {
    ssize_t n;
    do n = call();
    while (n < 0 && errno == EINTR);
    return n;
}

// Copies the data of `in` (`total` bytes by its size) to `out`: copy_file_range in large
// blocks, read/write where the kernel cannot copy between the two, `progress` after each
// block (a file without data gets one call with 0, 0). A file of 1 MiB or more starts its
// writeback block by block, so a large file is on its way to the medium while it is
// still copied; smaller ones are left to one flush of many. `done` gets the bytes copied.
CopyOutcome CopyFileData(int in, int out, std::uint64_t total, const CopyProgress& progress, std::uint64_t& done);
#endif

}  // namespace platform
