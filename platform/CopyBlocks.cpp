/*
 * Runs the block loop that every file copy shares, deciding when progress is reported and how the
 * copy ends.
 */
#include "platform/CopyBlocks.h"

namespace platform {

CopyOutcome RunCopyBlocks(std::uint64_t total, const CopyProgress& progress, std::uint64_t& done,
                          const std::function<CopyStep()>& block) {
    done = 0;
    bool quiet = false;
    bool called = false;
    for (;;) {
        const std::uint64_t start = done;
        CopyStep step = block();
        // Reaching the size read at the start ends the loop without another block; a copy of 8 MiB
        // ends once done reaches 8 MiB.
        if (step == CopyStep::More && done >= total) step = CopyStep::End;
        if (step == CopyStep::Error) return CopyOutcome::Failed;
        // A file that ends exactly on a block was already reported at its last block.
        if (step == CopyStep::End && called && done == start) break;
        called = true;
        if (progress && !quiet) {
            // A file that grew past total reports done as its size.
            CopyAnswer answer = progress(total < done ? done : total, done);
            if (answer == CopyAnswer::Stop) return CopyOutcome::Stopped;
            // Quiet silences progress for the rest of the copy, while the copy itself goes on.
            quiet = answer == CopyAnswer::Quiet;
        }
        if (step == CopyStep::End) break;
    }
    return CopyOutcome::Copied;
}

}  // namespace platform
