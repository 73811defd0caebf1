#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// What identifies one state of a file's content without reading it.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;  // last modification, nanoseconds since 1970
    bool operator==(const FileStamp&) const = default;
};

// The stamp of a regular file (links followed); nothing for a folder or a missing file.
std::optional<FileStamp> StampOf(const std::string& path);

// Error codes of the scans (besides errno values of open, read and map).
inline constexpr int kScanBadLength = 24;  // the size could not be queried

// Hands every byte of a file, in order, to `consume`. Returns 0 or an error code;
// `consume` may already have seen part of the file when a later read fails.
using ScanConsumer = std::function<void(const unsigned char* data, std::size_t size)>;
// Reads blocks of `blockBytes` into one buffer, with the kernel told to read ahead;
// ENODATA when the file ends before the size it had when opened.
int ScanFileBlocks(const std::string& path, std::size_t blockBytes, const ScanConsumer& consume);
// Maps successive read-only views of at most `viewBytes` (a multiple of the page size).
int ScanFileViews(const std::string& path, std::size_t viewBytes, const ScanConsumer& consume);
// Reads blocks of `blockBytes` until a read returns nothing: no size query first.
int ScanFileUntilEnd(const std::string& path, std::size_t blockBytes, const ScanConsumer& consume);

}  // namespace platform
