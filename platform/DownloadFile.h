#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/UniqueFile.h"

namespace platform {

// Opens a download's target for reading and writing, creating it (mode 0644) when it is
// missing and leaving an existing file's content alone. A symbolic link at the last
// component, a FIFO, a device or a folder is refused (errno says why: ELOOP for a link,
// EINVAL for anything but a regular file); a FIFO never makes the call wait.
UniqueFile OpenDownloadTarget(const std::string& path);

// The length of an open file, or nothing when it cannot be told.
std::optional<std::uint64_t> FileLength(std::FILE* file);

// Gives back the disk room reserved beyond the file's end (ReserveFileSpace), so a
// download that stops early occupies only what it wrote.
void ReleaseReservedSpace(std::FILE* file);

}  // namespace platform
