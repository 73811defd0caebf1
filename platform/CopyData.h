#pragma once
#include <cerrno>
#include <cstdint>

#include <sys/types.h>

#include "platform/FileCopy.h"

// The data loop the file copies share (platform/ only).
namespace platform {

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

}  // namespace platform
