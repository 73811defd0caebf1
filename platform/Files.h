#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace platform {

// True when the path names an existing file or folder.
bool PathExists(const std::string& path);

// Creates one folder; an existing folder is no error.
bool CreateFolder(const std::string& path);

// Creates a folder and every missing parent.
bool CreateFolders(const std::string& path);

bool RemoveFile(const std::string& path);

// Removes a folder only when it is empty; false when it is not, or is missing.
bool RemoveEmptyFolder(const std::string& path);

// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// At most `limit` bytes from the start of a regular file, or nothing when it cannot be
// read. Never waits: a FIFO or device at the path is refused instead of read.
std::optional<std::string> ReadFileStart(const std::string& path, std::size_t limit);

// Writes the content to a temporary file beside `path`, flushes it to disk and
// renames it over `path`, so readers see either the old or the new file. The new file
// keeps the permission bits of the one it replaces. Without `flush` the file is
// replaced the same way but left to the system's writeback: after a crash it may be the
// old one, the new one or, on some file systems, the new one cut short.
bool WriteFileAtomically(const std::string& path, const std::string& content, bool flush = true);

// Removes the temporary files that WriteFileAtomically of processes no longer running
// left beside `path` (killed in the middle of a write).
void RemoveStaleTemporaries(const std::string& path);

// The file a chain of symbolic links at `path` ends at (the links' targets need not
// exist); `path` itself when it is no link, nothing for a loop or an unreadable link.
std::optional<std::string> FollowLinks(const std::string& path);

// Operations on an open stdio file (its buffer is flushed first). False on failure.
// Sets the file's length, dropping or zero-filling its end.
bool ResizeFile(std::FILE* file, std::uint64_t size);
// Moves the position to `offset` from the start.
bool SeekFile(std::FILE* file, std::uint64_t offset);
// Reserves disk room for `length` bytes from `offset` without changing the file's
// size, so later writes there are cheaper; a file system without it is no error.
void ReserveFileSpace(std::FILE* file, std::uint64_t offset, std::uint64_t length);
// Writes the file's data through to the disk.
bool SyncFile(std::FILE* file);
// The size of the file at `path`, or nothing when it does not exist.
std::optional<std::uint64_t> FileSize(const std::string& path);

}  // namespace platform

namespace platform {

// Sets a file's last access and last modification times to `unixNs` (nanoseconds since
// 1970); links are followed. False when the file cannot be changed.
bool SetFileTimes(const std::string& path, std::int64_t unixNs);

}  // namespace platform
