#pragma once
#include <cstdint>
#include <functional>

#include "platform/FileCopy.h"

// The progress rules every file copy shares, on both systems (platform/ only).
namespace platform {

enum class CopyStep { More, End, Error };

// Calls `block` until the data ends: each call moves one block and adds its bytes to
// `done` (More), or finds the end (End) or fails (Error). `progress` is called after
// each block (a file without data gets one call with 0, 0), and the size read at the
// start ends the copy without one more call that answers 0; a file that shrank
// meanwhile ends at its end, one that grew reports its larger size.
CopyOutcome RunCopyBlocks(std::uint64_t total, const CopyProgress& progress, std::uint64_t& done,
                          const std::function<CopyStep()>& block);

}  // namespace platform
