#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#ifndef _WIN32
#include "platform/UniqueFd.h"
#endif

namespace platform {

// The progress routine's answers: go on, stop the copy (the partial file is removed),
// or go on without further calls for this file.
enum class CopyAnswer { Continue, Stop, Quiet };
using CopyProgress = std::function<CopyAnswer(std::uint64_t total, std::uint64_t done)>;
enum class CopyOutcome { Copied, Failed, Stopped };  // Stopped: the progress answered Stop

// Copies src over dst (created or truncated; mode 0644), the data with copy_file_range,
// falling back to large read/write blocks; calls `progress` after each block (a file
// without data gets one call with 0, 0), so the last call has done == total. dst is
// fsynced before the answer Copied. Never follows a symbolic link at dst and never writes
// to anything but a regular file; src and dst being the same file is refused. A copy that
// fails or is stopped leaves no partial dst behind. (The card road copies through
// CardWriter, which also reaches the folders without links and flushes once.)
CopyOutcome CopyFileWithProgress(const std::string& src, const std::string& dst, const CopyProgress& progress);

// fsync of a folder (after files were created or renamed in it); false on failure.
bool SyncFolder(const std::string& folder);

// Reads a whole file from the medium, not from the page cache (its data is flushed and
// dropped from the cache before reading), handing each block to `block`; false on a
// read error or when `block` answers false.
bool ReadUncached(const std::string& path, const std::function<bool(const void* data, std::size_t size)>& block);
#ifndef _WIN32
// The same for a file already open (read-only; false when it is not a regular file).
bool ReadUncached(UniqueFd file, const std::function<bool(const void* data, std::size_t size)>& block);
#endif

}  // namespace platform
